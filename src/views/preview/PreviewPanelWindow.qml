import QtQuick
import QtQuick.Window
import Qiro.Components
import Qiro.Preview

// The floating panel of a desktop preview (PreviewOverlayController shows
// and places it): the previewed wallpaper and its place in the list, the
// previous and next buttons, Exit and Apply, on a dark capsule.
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

    Rectangle {
        id: capsule
        anchors.centerIn: parent
        width: row.implicitWidth + 32
        height: row.implicitHeight + 22
        radius: height / 2
        color: Theme.tint(Theme.hudFill, 0.9)
        border.color: Theme.tint(Theme.white, 0.2)
        border.width: 1

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 12

            // Orange while a wallpaper is on show, mint while the next one loads.
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: panel.model.isSwitching ? Theme.mint : Theme.orange
            }

            Item {
                anchors.verticalCenter: parent.verticalCenter
                width: 280
                height: Math.max(titleText.implicitHeight, position.height)

                Text {
                    id: titleText
                    objectName: "title"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - (position.visible ? position.width + 6 : 0))
                    text: panel.model.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.white
                    font: Theme.systemFont(13, Font.DemiBold)
                }

                Rectangle {
                    id: position
                    anchors.left: titleText.right
                    anchors.leftMargin: 6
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

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 24
                color: Theme.tint(Theme.white, 0.16)
            }

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                visible: panel.model.canCycle

                InteractiveButton {
                    objectName: "previous"
                    width: 28
                    height: 28
                    hoverScale: 1.08
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    enabled: !panel.model.isSwitching
                    contentItem: Text {
                        text: "‹"
                        bottomPadding: 3
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.tint(Theme.white, panel.model.isSwitching ? 0.35 : 0.92)
                        font: Theme.systemFont(22, Font.DemiBold)
                    }
                    background: Rectangle {
                        radius: 14
                        color: Theme.tint(Theme.white, 0.12)
                        border.color: Theme.tint(Theme.white, 0.18)
                        border.width: 0.7
                    }
                    onClicked: panel.model.previous()
                }

                InteractiveButton {
                    objectName: "next"
                    width: 28
                    height: 28
                    hoverScale: 1.08
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    enabled: !panel.model.isSwitching
                    contentItem: Text {
                        text: "›"
                        bottomPadding: 3
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: Theme.tint(Theme.white, panel.model.isSwitching ? 0.35 : 0.92)
                        font: Theme.systemFont(22, Font.DemiBold)
                    }
                    background: Rectangle {
                        radius: 14
                        color: Theme.tint(Theme.white, 0.12)
                        border.color: Theme.tint(Theme.white, 0.18)
                        border.width: 0.7
                    }
                    onClicked: panel.model.next()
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
                hoverScale: 1.035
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
                hoverScale: 1.035
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                enabled: !panel.model.isSwitching
                opacity: enabled ? 1 : 0.55
                leftPadding: 15
                rightPadding: 15
                topPadding: 7.5
                bottomPadding: 7.5
                contentItem: Row {
                    spacing: 5
                    Text {
                        text: "✓"
                        color: Theme.black
                        font: Theme.systemFont(12.5, Font.Bold)
                    }
                    Text {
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
