import QtQuick
import Qiro.Components

// The RedNote logo: the resources' picture, filling the square (cropped) and
// clipped to a rounded square; without that picture a red rounded square
// with "红" in white.
Item {
    id: logo

    property real size: 14

    implicitWidth: size
    implicitHeight: size

    CachedAsyncImage {
        anchors.fill: parent
        radius: logo.size * 0.24
        visible: BrandLogos.hasRednoteLogo
        color: "transparent"
        urlString: String(BrandLogos.rednoteLogo)
        contentMode: PictureLayer.Fill
    }
    Rectangle {
        anchors.fill: parent
        visible: !BrandLogos.hasRednoteLogo
        radius: logo.size * 0.24
        color: Qt.rgba(1, 0.14, 0.26, 1)

        Text {
            anchors.centerIn: parent
            text: "红"
            color: Theme.white
            font: Theme.systemFont(logo.size * 0.52, Font.Bold)
        }
    }
}
