import QtQuick
import QtQuick.Window
import Qiro.Components
import Qiro.Gallery

// The gallery window: one window, id "gallery", titled "Qiro".
Window {
    id: window
    objectName: "gallery"
    title: "Qiro"
    width: 1140
    height: 760
    minimumWidth: 960
    minimumHeight: 680
    color: Theme.windowTop

    GalleryShellModel { id: gallery }

    onVisibleChanged: if (visible) gallery.viewShown()

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.windowTop }
            GradientStop { position: 1; color: Theme.windowBottom }
        }
    }

    Text {
        id: heading
        anchors { left: parent.left; top: parent.top; margins: 28 }
        text: "Qiro"
        textFormat: Text.PlainText
        color: Theme.white
        font: Theme.systemFont(26, Font.DemiBold)
    }

    Text {
        anchors.centerIn: parent
        width: parent.width * 0.6
        visible: gallery.wallpapers.count === 0 && gallery.errorMessage.length > 0
        text: gallery.errorMessage
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.tint(Theme.white, Theme.captionOpacity)
        font: Theme.systemFont(15, Font.Normal)
    }

    GridView {
        id: grid
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; margins: 24 }
        clip: true
        cellWidth: Math.floor(width / Math.max(1, Math.floor(width / 340)))
        cellHeight: cellWidth * 0.62 + 58
        model: gallery.wallpapers

        delegate: Item {
            id: cell
            required property string wallpaperID
            required property string title
            required property string location
            required property string thumbURL
            width: (GridView.view as GridView).cellWidth
            height: (GridView.view as GridView).cellHeight

            Rectangle {
                id: card
                anchors { fill: parent; margins: 8 }
                radius: Theme.cardRadius
                color: Theme.tint(Theme.white, Theme.cardStrokeOpacity)
                border.color: Theme.tint(Theme.white, Theme.cardStrokeOpacity)
                clip: true

                CachedAsyncImage {
                    id: thumb
                    anchors { left: parent.left; right: parent.right; top: parent.top }
                    height: width * 0.5625
                    urlString: cell.thumbURL
                    bundledThumbID: cell.wallpaperID
                    contentMode: PictureLayer.Fill
                    crossfadeDuration: 0.55
                }
                Text {
                    anchors { left: parent.left; right: parent.right; top: thumb.bottom; margins: 10 }
                    text: cell.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.white
                    font: Theme.systemFont(14, Font.Medium)
                }
                Text {
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                    text: cell.location
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.tint(Theme.white, Theme.captionOpacity)
                    font: Theme.systemFont(12, Font.Normal)
                }
            }
        }
    }
}
