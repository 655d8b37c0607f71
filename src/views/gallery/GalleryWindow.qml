import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Qiro

// The gallery window: one window, id "gallery", titled "Qiro".
Window {
    id: window
    objectName: "gallery"
    title: "Qiro"
    width: 1140
    height: 760
    minimumWidth: 960
    minimumHeight: 680
    color: "#15171c"

    GalleryShellModel { id: gallery }

    onVisibleChanged: if (visible) gallery.viewShown()

    Text {
        id: heading
        anchors { left: parent.left; top: parent.top; margins: 28 }
        text: "Qiro"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 26
        font.weight: Font.DemiBold
    }

    Text {
        anchors.centerIn: parent
        width: parent.width * 0.6
        visible: gallery.wallpapers.length === 0 && gallery.errorMessage.length > 0
        text: gallery.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: "#c8ccd4"
        font.pixelSize: 15
    }

    GridView {
        id: grid
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; margins: 24 }
        clip: true
        cellWidth: Math.floor(width / Math.max(1, Math.floor(width / 340)))
        cellHeight: cellWidth * 0.62 + 58
        model: gallery.wallpapers

        delegate: Item {
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                id: card
                anchors { fill: parent; margins: 8 }
                radius: 12
                color: "#20232b"
                clip: true

                Image {
                    id: thumb
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: width * 0.5625
                    source: modelData.thumbURL
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize.width: 640
                }
                Text {
                    anchors { left: parent.left; right: parent.right; top: thumb.bottom; margins: 10 }
                    text: modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.Medium
                }
                Text {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                    text: modelData.location
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#9aa0ab"
                    font.pixelSize: 12
                }
            }
        }
    }
}
