pragma ComponentBehavior: Bound
import QtQuick
import Qiro.Components
import Qiro.Gallery

// The bar at the bottom of the gallery while a desktop preview runs: an
// orange dot, the previewed wallpaper's name and a line on what was loaded,
// then Exit Preview (Restore) and the confirm button. The texts and the
// confirm button's state come from the PreviewBarModel.
Rectangle {
    id: bar

    required property PreviewBarModel barModel

    implicitHeight: Math.max(caption.implicitHeight, confirm.implicitHeight) + 24
    radius: 16
    color: Theme.materialFill
    border.color: Theme.tint(Theme.orange, 0.45)
    border.width: 1.2

    // The shadow beneath: black at 55 %, about 24 pt soft, 10 pt down.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            z: -1
            anchors.fill: parent
            anchors.margins: -(index * 5)
            anchors.topMargin: 10 - index * 5
            anchors.bottomMargin: -10 - index * 5
            radius: 16 + index * 5
            color: Theme.tint(Theme.black, 0.55 / (4 + index * 3))
        }
    }

    Row {
        id: caption
        anchors { left: parent.left; leftMargin: 18; verticalCenter: parent.verticalCenter }
        width: parent.width - 36 - buttons.width - 14
        spacing: 8

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Theme.orange
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 16
            spacing: 1
            Text {
                objectName: "previewBarTitle"
                width: parent.width
                text: bar.barModel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.white
                font: Theme.systemFont(13, Font.DemiBold)
            }
            Text {
                width: parent.width
                text: bar.barModel.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.tint(Theme.white, 0.68)
                font: Theme.systemFont(11, Font.Normal)
            }
        }
    }

    Row {
        id: buttons
        anchors { right: parent.right; rightMargin: 18; verticalCenter: parent.verticalCenter }
        spacing: 14

        CapsuleButton {
            objectName: "previewBarExit"
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            radius: 9
            leftPadding: 14
            rightPadding: 14
            topPadding: 8
            bottomPadding: 8
            text: L10n.localized("结束预览（恢复原壁纸）", "Exit Preview (Restore)")
            textFont: Theme.systemFont(12.5, Font.DemiBold)
            fill: Theme.tint(Theme.white, 0.12)
            stroke: Theme.tint(Theme.white, 0.2)
            strokeWidth: 1
            onClicked: bar.barModel.exitPreview()
        }

        InteractiveButton {
            id: confirm
            objectName: "previewBarConfirm"
            readonly property var state: bar.barModel.confirmButton
            enabled: state.enabled
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            leftPadding: 16
            rightPadding: 16
            topPadding: 8
            bottomPadding: 8
            opacity: enabled ? 1 : 0.55
            text: state.text

            contentItem: Row {
                spacing: 6
                Spinner {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: confirm.state.spinner
                    size: 12
                    color: Theme.black
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !confirm.state.spinner
                    name: confirm.state.symbol
                    size: 13
                    color: Theme.black
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: confirm.text
                    textFormat: Text.PlainText
                    color: Theme.black
                    font: Theme.systemFont(12.5, Font.Bold)
                }
            }
            background: Rectangle {
                radius: 9
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.applyGradientStart }
                    GradientStop { position: 1; color: Theme.applyGradientEnd }
                }
            }
            onClicked: bar.barModel.confirmPreview()
        }
    }
}
