pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Qiro.Components
import Qiro.Preview

// The floating panel of a desktop preview (PreviewOverlayController shows
// and places it): a dark capsule in the middle of a transparent window with
// the status (a spinner while a switch runs, else an orange dot), the
// previewed wallpaper's title, its place in the list and the status line,
// the previous and next buttons, the favourite, Exit and Apply. Dragging the
// capsule moves the window. The buttons never take the keyboard focus (Space
// must reach the windows, not click the last button).
Window {
    id: panel
    objectName: "previewPanel"
    // (qmllint of Qt 6.4 knows neither the type of flags nor the Qt enumerations.)
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint // qmllint disable type property
    width: 800
    height: 126
    color: "transparent"
    title: "Qiro"

    required property PreviewPanelModel model

    // Previous and next: shown when there is a list to step through.
    component StepButton: InteractiveButton {
        id: step
        property string symbol
        width: 28
        height: 28
        focusPolicy: Qt.NoFocus // qmllint disable type property
        hoverScale: Theme.iconHoverScaleSmall
        pressScale: Theme.pressScale
        hoverBrightness: Theme.hoverBrightness
        contentItem: Item {
            Symbol {
                anchors.centerIn: parent
                name: step.symbol
                size: 12
                color: Theme.tint(Theme.white, step.enabled ? 0.92 : 0.35)
            }
        }
        background: Rectangle {
            radius: 14
            color: Theme.tint(Theme.white, 0.12)
            border.color: Theme.tint(Theme.white, 0.18)
            border.width: 0.7
        }
    }

    // Each show fades the content in.
    onVisibleChanged: if (visible) fadeIn.restart()

    // Without a compositing manager the window is cut to its capsule.
    PanelShape {
        id: shape
        objectName: "panelShape"
        window: panel
        capsuleItem: capsule
    }

    Item {
        id: content
        anchors.fill: parent

        NumberAnimation {
            id: fadeIn
            target: content
            property: "opacity"
            from: 0
            to: 1
            duration: 220
        }

        // The shadow: layered capsules, darkest in the middle, 6 below the capsule.
        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property real spread: (index + 1) * 16 / 6
                x: capsule.x - spread
                y: capsule.y + 6 - spread
                width: capsule.width + 2 * spread
                height: capsule.height + 2 * spread
                radius: height / 2
                color: Theme.tint(Theme.black, 0.48 / 6 * (1 - index / 7))
            }
        }

        Rectangle {
            id: capsule
            objectName: "capsule"
            anchors.centerIn: parent
            width: panel.model.capsuleWidth
            height: row.implicitHeight + 22
            radius: height / 2
            color: Theme.tint(Theme.hudFill, 0.9)
            border.color: Theme.tint(Theme.white, 0.2)
            border.width: 1

            // Dragging the bar moves the panel.
            MouseArea {
                anchors.fill: parent
                onPressed: panel.startSystemMove()
            }

            Row {
                id: row
                anchors.centerIn: parent
                spacing: 12

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8

                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        Spinner {
                            objectName: "spinner"
                            anchors.centerIn: parent
                            visible: panel.model.isSwitching
                            size: 12
                            color: Theme.mint
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            visible: !panel.model.isSwitching
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.orange
                        }
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 280
                        spacing: 1.5

                        Item {
                            width: parent.width
                            height: Math.max(titleText.implicitHeight, position.height)

                            Text {
                                id: titleText
                                objectName: "title"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth,
                                                parent.width - (position.visible ? position.width : 0) - 4)
                                visible: panel.model.hasItem
                                text: panel.model.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Theme.white
                                font: Theme.systemFont(13, Font.DemiBold)
                            }

                            Rectangle {
                                id: position
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: panel.model.positionText.length > 0
                                width: positionText.implicitWidth + 12
                                height: positionText.implicitHeight + 3
                                radius: height / 2
                                color: Theme.tint(Theme.mint, 0.15)

                                Text {
                                    id: positionText
                                    objectName: "position"
                                    anchors.centerIn: parent
                                    text: panel.model.positionText
                                    textFormat: Text.PlainText
                                    color: Theme.mint
                                    font: Theme.monoFont(10.5, Font.DemiBold)
                                }
                            }
                        }

                        Text {
                            objectName: "status"
                            width: parent.width
                            text: panel.model.statusText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: panel.model.statusIsActivity ? Theme.mint : Theme.tint(Theme.white, 0.62)
                            font: Theme.systemFont(10.5, panel.model.statusIsActivity ? Font.Medium : Font.Normal)
                        }
                    }
                }

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 24
                    color: Theme.tint(Theme.white, 0.16)
                }

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    StepButton {
                        objectName: "previous"
                        symbol: "chevron.left"
                        visible: panel.model.canCycle
                        enabled: panel.model.canStep
                        help: L10n.localized("上一张 (←)", "Previous (←)")
                        onClicked: panel.model.previous()
                    }
                    StepButton {
                        objectName: "next"
                        symbol: "chevron.right"
                        visible: panel.model.canCycle
                        enabled: panel.model.canStep
                        help: L10n.localized("下一张 (→)", "Next (→)")
                        onClicked: panel.model.next()
                    }

                    InteractiveButton {
                        objectName: "favorite"
                        width: 28
                        height: 28
                        visible: panel.model.hasItem
                        focusPolicy: Qt.NoFocus // qmllint disable type property
                        hoverScale: Theme.iconHoverScaleMedium
                        pressScale: Theme.pressScale
                        hoverBrightness: Theme.hoverBrightness
                        help: panel.model.isFavorite ? L10n.localized("取消收藏", "Remove Favorite")
                                                     : L10n.localized("收藏此壁纸", "Favorite")

                        contentItem: Item {
                            FavoriteHeart {
                                anchors.centerIn: parent
                                isFavorite: panel.model.isFavorite
                                outlineColor: Theme.tint(Theme.white, 0.75)
                                size: 13
                            }
                        }
                        background: Rectangle {
                            radius: 14
                            color: Theme.tint(Theme.white, 0.10)
                            border.color: panel.model.isFavorite ? Theme.tint(Theme.favoriteRed, 0.5)
                                                                 : Theme.tint(Theme.white, 0.16)
                            border.width: 0.7
                        }
                        onClicked: panel.model.toggleFavorite()
                    }
                }

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 24
                    color: Theme.tint(Theme.white, 0.16)
                }

                InteractiveButton {
                    objectName: "exit"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus // qmllint disable type property
                    hoverScale: Theme.labelHoverScaleSmall
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    leftPadding: 13
                    rightPadding: 13
                    topPadding: 7.5
                    bottomPadding: 7.5
                    contentItem: Text {
                        text: L10n.localized("结束预览", "Exit")
                        color: Theme.white
                        font: Theme.systemFont(12.5, Font.DemiBold)
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.tint(Theme.white, 0.14)
                        border.color: Theme.tint(Theme.white, 0.22)
                        border.width: 0.8
                    }
                    onClicked: panel.model.exit()
                }

                InteractiveButton {
                    objectName: "apply"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus // qmllint disable type property
                    hoverScale: Theme.labelHoverScaleSmall
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    enabled: panel.model.canApply
                    opacity: enabled ? 1 : 0.55
                    leftPadding: 15
                    rightPadding: 15
                    topPadding: 7.5
                    bottomPadding: 7.5
                    contentItem: Row {
                        spacing: 5
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "checkmark.circle.fill"
                            size: 13
                            color: Theme.black
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.localized("确认设置为壁纸", "Apply")
                            color: Theme.black
                            font: Theme.systemFont(12.5, Font.Bold)
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Theme.applyGradientStart }
                            GradientStop { position: 1; color: Theme.applyGradientEnd }
                        }
                    }
                    onClicked: panel.model.apply()
                }
            }
        }
    }
}
