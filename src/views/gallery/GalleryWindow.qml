import QtQml
import QtQuick
import QtQuick.Window
import Qiro.Components
import Qiro.Gallery

// The gallery window: one window, id "gallery", titled "Qiro", made with a
// new GalleryViewModel each time it opens. Back to front: the gradient, the
// toolbar row, the content (the loading text, the empty state, or the hero
// and the gallery section), the preview bar's place, the status message and,
// while files are dragged over it, the drop overlay.
Window {
    id: window

    required property GalleryViewModel model

    objectName: "gallery"
    title: "Qiro"
    // On a screen too small for these sizes the window fits the screen's
    // free area (less room for the window manager's title bar).
    width: Math.min(1140, fitWidth)
    height: Math.min(760, fitHeight)
    minimumWidth: Math.min(960, fitWidth)
    minimumHeight: Math.min(680, fitHeight)
    // The free area spans every screen; the window's own screen bounds it.
    readonly property int fitWidth: Screen.desktopAvailableWidth > 0
                                    ? Math.min(Screen.width, Screen.desktopAvailableWidth) : 1140
    readonly property int fitHeight: Screen.desktopAvailableHeight > 0
                                     ? Math.min(Screen.height, Screen.desktopAvailableHeight) - 40 : 760
    color: Theme.windowTop

    onVisibleChanged: if (visible) window.model.viewShown()

    // The grid's cards are made once the first frame is out of the way and
    // drawn in the frames after it: the window appears without waiting for
    // them, and no one stretch of the interface's thread makes and draws
    // the whole first screen.
    FirstFrameGate {
        id: firstFrame
        objectName: "firstFrameGate"
        window: window
    }

    // The cards' one context menu (CardMenu.qml), made on its first use.
    property var cardMenu: null
    function openCardMenu(id: string) {
        if (!window.cardMenu)
            window.cardMenu = Qt.createComponent("CardMenu.qml").createObject(body, {model: window.model})
        window.cardMenu.openFor(id)
    }

    // What the window uses later is read on the engine's loader thread when
    // the pointer first comes over the grid or the grid is first scrolled,
    // not with the window: the grid's scroll bar, which shows only while the
    // grid scrolls and is made as soon as its file is read, and the card
    // menu (with the controls module both need, some 2 MB that a window
    // only looked at never loads). (Kept by the window, and gone with it.)
    property Component scrollBarFile: null
    property Component cardMenuFile: null
    property bool scrollBarMade: false
    function makeScrollBar() {
        if (!window.scrollBarMade && window.scrollBarFile?.status === Component.Ready) {
            window.scrollBarMade = true
            window.scrollBarFile.createObject(grid)
        }
    }
    function readAhead() {
        if (window.scrollBarFile)
            return
        window.scrollBarFile = Qt.createComponent("GridScrollBar.qml", Component.Asynchronous, window)
        window.cardMenuFile = Qt.createComponent("CardMenu.qml", Component.Asynchronous, window)
        window.scrollBarFile.statusChanged.connect(window.makeScrollBar)
        window.makeScrollBar()
    }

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

        // The pointer over the content: the scroll bar and the card menu are
        // read ahead.
        HoverHandler {
            enabled: !window.scrollBarFile
            onHoveredChanged: if (hovered) window.readAhead()
        }

        // The content's size: the grid's columns and the sheets read it.
        // First taken from the window's own size, so it is known before the
        // window is shown and lays the body out (a sheet asked for at
        // start-up reads it then).
        onWidthChanged: window.model.measure(width, height)
        onHeightChanged: window.model.measure(width, height)
        Component.onCompleted: window.model.measure(window.width, window.height - toolbar.height)

        // The loading text and the empty state, each made while it shows.
        // qmllint disable unqualified
        Loader {
            objectName: "loading"
            anchors.centerIn: parent
            active: window.model.content === GalleryContent.Loading
            sourceComponent: Column {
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
        }

        Loader {
            objectName: "emptyState"
            anchors.fill: parent
            active: window.model.content === GalleryContent.Empty
            sourceComponent: EmptyState {
                model: window.model
            }
        }
        // qmllint enable unqualified

        // The whole scrolling content: one GridView whose header holds the
        // hero and the gallery section's upper rows; its cells are the
        // tab's cards and the import tile. N columns by the window's width
        // with 16 between them: each cell is 1/N of the content width plus
        // one gap (the card is drawn a gap narrower), so the right margin
        // is a gap short of the left one.
        GridView {
            id: grid
            objectName: "grid"
            readonly property real gap: 16
            readonly property real cardWidth: cellWidth - gap

            anchors.fill: parent
            leftMargin: 20
            rightMargin: 20 - gap
            topMargin: 12
            bottomMargin: window.model.isPreviewing ? 72 : 20
            visible: window.model.content === GalleryContent.Wallpapers
            clip: true
            // Whole points, so the view's own column count (its width over
            // the cell width) is exactly the model's.
            // (Never 0: a view not laid out yet would make cells without end.)
            cellWidth: Math.max(64, Math.floor((width - leftMargin - rightMargin) / window.model.columns))
            cellHeight: Math.round(cardWidth / 1.6) + gap
            model: firstFrame.passed ? window.model.cells : null
            boundsBehavior: Flickable.StopAtBounds
            // The rows below the visible ones are made ahead of a scroll
            // once the frame with the first cards is drawn, not before it.
            cacheBuffer: firstFrame.settled ? 320 : 0

            // When the list under the section gets shorter (another tab, a
            // search) the view keeps its scroll position, counted from the
            // top of the content: room below the cells holds the section's
            // header where it was on screen, so the next click lands where
            // the user aims. The room goes as the user scrolls back up.
            property real keptOffset: -Infinity
            readonly property real cellsHeight: Math.ceil(count / Math.max(1, window.model.columns)) * cellHeight
            readonly property real keptRoom: Math.max(0, keptOffset + height - bottomMargin
                                                          - (headerItem?.height ?? 0) - cellsHeight)
            // Until the header and the cells have settled, the position is
            // put back whenever they move it. (The cells never become an
            // empty list, at which the view would go back to its top: see
            // GridCellsModel.)
            property bool holdsOffset: false
            function keepOffset() {
                if (holdsOffset && contentY - originY !== keptOffset)
                    contentY = originY + keptOffset
            }
            // Scrolled without the pointer over it (a touch screen).
            onMovementStarted: window.readAhead()
            onOriginYChanged: keepOffset()
            onContentHeightChanged: keepOffset()
            onContentYChanged: if (!holdsOffset) keptOffset = Math.min(keptOffset, contentY - originY)
            PauseAnimation {
                id: offsetSettles
                duration: 400
                onFinished: {
                    grid.holdsOffset = false
                    grid.keptOffset = Math.min(grid.keptOffset, grid.contentY - grid.originY)
                }
            }
            function holdOffset() {
                grid.keptOffset = grid.contentY - grid.originY
                grid.holdsOffset = true
                offsetSettles.restart()
            }
            Component.onCompleted: {
                window.model.cells.cellsLeaving.connect(grid.holdOffset)
                window.model.sectionChanging.connect(grid.holdOffset)
            }

            // The header and the cells read the view and the model around
            // them (qmllint of Qt 6.4 takes that for unqualified access, and
            // bound components do not build as its delegates).
            // qmllint disable unqualified
            footer: Item {
                objectName: "keptRoom"
                width: 1
                height: grid.keptRoom
            }
            header: Component {
                Column {
                    width: grid.width - grid.leftMargin - grid.rightMargin - grid.gap
                    spacing: 24
                    bottomPadding: 14
    
                    Hero {
                        objectName: "hero"
                        width: parent.width
                        model: window.model
                    }

                    GallerySection {
                        width: parent.width
                        model: window.model
                    }
                }
            }

            delegate: Item {
                id: cell
                required property string wallpaperID
                required property string name
                required property string thumbURL
                required property string size
                required property bool isImported
                required property bool isCached
                required property bool isFavorite
                required property bool isActive
                required property bool isApplying
                required property bool isPreviewing
                required property bool isDownloading
                required property real progress
                required property bool isImportTile
                required property bool isBlankCell
                width: grid.cellWidth
                height: grid.cellHeight

                Loader {
                    width: grid.cardWidth
                    height: grid.cellHeight - grid.gap
                    active: !cell.isImportTile && !cell.isBlankCell
                    sourceComponent: WallpaperCard {
                        model: window.model
                        wallpaperID: cell.wallpaperID
                        title: cell.name
                        thumbURL: cell.thumbURL
                        size: cell.size
                        isImported: cell.isImported
                        isCached: cell.isCached
                        isFavorite: cell.isFavorite
                        isActive: cell.isActive
                        isApplying: cell.isApplying
                        isPreviewing: cell.isPreviewing
                        isDownloading: cell.isDownloading
                        progress: cell.progress
                        onMenuRequested: window.openCardMenu(cell.wallpaperID)
                    }
                }
                // The import tile: the dashed card that opens the import panel.
                Loader {
                    width: grid.cardWidth
                    height: grid.cellHeight - grid.gap
                    active: cell.isImportTile
                    sourceComponent: ImportWallpaperCard {
                        objectName: "importTile"
                        onClicked: window.model.importFromPanel()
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
            height: previewBarContent.implicitHeight
            visible: presence > 0.01
            opacity: Math.max(0, Math.min(1, presence))
            transform: Translate { y: (1 - previewBar.presence) * (previewBar.height + 20) }

            // Made when a preview starts; it goes once it has slid out.
            Loader {
                id: previewBarContent
                anchors.fill: parent
                active: window.model.isPreviewing || previewBar.presence > 0.01
                // qmllint disable unqualified
                sourceComponent: PreviewBar {
                    barModel: window.model.previewBar
                }
                // qmllint enable unqualified
            }
        }

        StatusToast {
            objectName: "toast"
            anchors { left: parent.left; right: parent.right; top: parent.top }
            text: window.model.statusToast
            isError: window.model.statusToastIsError
        }
    }

    // Made while files are dragged over the window (by its address, so its
    // shapes module loads only then).
    Loader {
        objectName: "dropOverlay"
        anchors.fill: parent
        active: window.model.isDropTargeted
        enabled: false
        source: "DropOverlay.qml"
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
