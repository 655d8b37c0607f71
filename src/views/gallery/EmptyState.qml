import QtQuick
import Qiro.Components
import Qiro.Gallery

// No wallpaper for the hero and no catalog load running: why (the catalog's
// failure text, or that there are no wallpapers), a reload and the
// preferences.
Item {
    id: empty

    required property GalleryViewModel model

    Column {
        anchors.centerIn: parent
        spacing: 12

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "photo.on.rectangle.angled"
            size: 44
            color: Theme.tint(Theme.white, 0.35)
        }
        Text {
            objectName: "emptyMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, empty.width - 80)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: empty.model.emptyMessage
            textFormat: Text.PlainText
            color: Theme.tint(Theme.white, 0.7)
            font: Theme.systemFont(14, Font.Normal)
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            CapsuleButton {
                objectName: "reloadButton"
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                radius: 6
                leftPadding: 12
                rightPadding: 12
                text: L10n.localized("重新加载", "Reload")
                textFont: Theme.systemFont(13, Font.Normal)
                fill: Theme.tint(Theme.white, 0.12)
                stroke: Theme.tint(Theme.white, 0.16)
                onClicked: empty.model.reload()
            }
            CapsuleButton {
                objectName: "preferencesButton"
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                radius: 6
                leftPadding: 12
                rightPadding: 12
                text: L10n.localized("打开设置", "Open Preferences")
                textFont: Theme.systemFont(13, Font.Normal)
                fill: Theme.tint(Theme.white, 0.12)
                stroke: Theme.tint(Theme.white, 0.16)
                onClicked: empty.model.showSettings = true
            }
        }
    }
}
