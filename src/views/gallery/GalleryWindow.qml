import QtQuick
import QtQuick.Window
import Qiro.Components
import Qiro.Gallery

// The gallery window: one window, id "gallery", titled "Qiro", made with a
// new GalleryViewModel each time it opens. Back to front: the gradient, the
// toolbar row, the content (the loading text, the empty state, or the hero
// and the gallery section), the preview bar's place, the status message and,
// while files are dragged over it, the drop overlay.
//
// The hero and the grid here are placeholders until their own views exist:
// the hero shows its wallpaper's picture and title, the grid the filtered
// wallpapers' pictures and titles.
Window {
    id: window

    required property GalleryViewModel model

    objectName: "gallery"
    title: "Qiro"
    width: 1140
    height: 760
    minimumWidth: 960
    minimumHeight: 680
    color: Theme.windowTop

    onVisibleChanged: if (visible) window.model.viewShown()

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.windowTop }
            GradientStop { position: 1; color: Theme.windowBottom }
        }
    }

    GalleryToolbar {
        id: toolbar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        model: window.model
    }

    Item {
        id: body
        objectName: "body"
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: parent.bottom }

        // The content's size: the grid's columns and the sheets read it.
        onWidthChanged: window.model.measure(width, height)
        onHeightChanged: window.model.measure(width, height)

        Column {
            objectName: "loading"
            anchors.centerIn: parent
            visible: window.model.content === GalleryContent.Loading
            spacing: 10

            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 22
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.localized("正在加载 Qiro 壁纸库...", "Loading Qiro Wallpaper Library...")
                textFormat: Text.PlainText
                color: Theme.white
                font: Theme.systemFont(13, Font.Normal)
            }
        }

        EmptyState {
            objectName: "emptyState"
            anchors.fill: parent
            visible: window.model.content === GalleryContent.Empty
            model: window.model
        }

        GridView {
            id: grid
            objectName: "grid"
            readonly property real spacing: 16
            readonly property real cardWidth: cellWidth - spacing

            anchors { fill: parent; leftMargin: 20; rightMargin: 20 - spacing }
            visible: window.model.content === GalleryContent.Wallpapers
            clip: true
            topMargin: 12
            bottomMargin: window.model.isPreviewing ? 72 : 20
            cellWidth: width / window.model.columns
            cellHeight: cardWidth / 1.6 + spacing
            model: window.model.grid

            // The header and the cells read the view and the model around
            // them (qmllint of Qt 6.4 takes that for unqualified access, and
            // bound components do not build as its delegates).
            // qmllint disable unqualified
            header: Component {
                Column {
                    width: grid.width - grid.spacing
                    spacing: 14
                    bottomPadding: 14
    
                    // The hero's place: its wallpaper's picture and title.
                    RoundedClip {
                        objectName: "hero"
                        width: parent.width
                        height: 410
                        radius: 18
    
                        CachedAsyncImage {
                            anchors.fill: parent
                            urlString: window.model.activeItem.thumbURL
                            bundledThumbID: window.model.activeItem.id
                            contentMode: PictureLayer.Fill
                            crossfadeDuration: 0.85
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 160
                            gradient: Gradient {
                                GradientStop { position: 0; color: "transparent" }
                                GradientStop { position: 1; color: Theme.tint(Theme.black, 0.76) }
                            }
                        }
                        Text {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 18 }
                            text: window.model.activeTitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.white
                            font: Theme.systemFont(26, Font.Bold)
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 18
                            color: "transparent"
                            border.color: Theme.tint(Theme.white, 0.14)
                        }
                    }
    
                    // The gallery section's title.
                    Text {
                        objectName: "sectionTitle"
                        text: window.model.headerTitle
                        textFormat: Text.PlainText
                        color: Theme.white
                        font: Theme.systemFont(15, Font.DemiBold)
                    }
                }
            }

            delegate: Item {
                id: cell
                required property string wallpaperID
                required property string title
                required property string thumbURL
                width: grid.cellWidth
                height: grid.cellHeight

                RoundedClip {
                    width: grid.cardWidth
                    height: grid.cellHeight - grid.spacing
                    radius: Theme.cardRadius

                    CachedAsyncImage {
                        anchors.fill: parent
                        urlString: cell.thumbURL
                        bundledThumbID: cell.wallpaperID
                        contentMode: PictureLayer.Fill
                        crossfadeDuration: 0.55
                    }
                    Rectangle {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                        height: parent.height * 0.45
                        gradient: Gradient {
                            GradientStop { position: 0; color: "transparent" }
                            GradientStop { position: 1; color: Theme.tint(Theme.black, 0.7) }
                        }
                    }
                    Text {
                        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                        text: cell.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.white
                        font: Theme.systemFont(13, Font.DemiBold)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: Theme.cardRadius
                        color: "transparent"
                        border.color: Theme.tint(Theme.white, Theme.cardStrokeOpacity)
                    }
                }
            }
            // qmllint enable unqualified
        }

        // The preview bar's place at the bottom while a desktop preview runs.
        Item {
            id: previewBar
            objectName: "previewBarSlot"
            property real presence: window.model.isPreviewing ? 1 : 0
            Behavior on presence { SpringAnimation { spring: Theme.previewBarSpring; damping: Theme.previewBarDamping } }
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            anchors { leftMargin: 24; rightMargin: 24; bottomMargin: 20 }
            height: 64
            visible: presence > 0.01
            opacity: Math.max(0, Math.min(1, presence))
            transform: Translate { y: (1 - previewBar.presence) * (previewBar.height + 20) }
        }

        StatusToast {
            objectName: "toast"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            text: window.model.statusToast
            isError: window.model.statusToastIsError
        }
    }

    DropOverlay {
        objectName: "dropOverlay"
        anchors.fill: parent
        visible: window.model.isDropTargeted
        enabled: false
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: window.model.isDropTargeted = true
        onExited: window.model.isDropTargeted = false
        onDropped: (drop) => {
            if (window.model.acceptDrop(drop.urls))
                drop.acceptProposedAction()
        }
    }
}
