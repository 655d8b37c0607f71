import QtQuick
import Qiro.Components
import Qiro.Gallery

// One card of the grid: the wallpaper's picture, the status row on top and,
// while hovered, a dark gradient, the footer with the title and the quick
// actions, and the stage slide show. The card is light: its hover state is
// the grid's one CardHoverController (hoveredID, stageIndex), its flags are
// the list's roles, its menu is the grid's, and the footer, the stage chip
// and the status pills and buttons are built only while they show.
Item {
    id: card

    required property GalleryViewModel model
    required property string wallpaperID
    required property string title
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

    // Opens the grid's context menu for this card.
    signal menuRequested()

    readonly property CardHoverController hover: model.hover
    readonly property bool isHovered: wallpaperID.length > 0 && hover.hoveredID === wallpaperID
    readonly property int hoverStage: isHovered ? hover.stageIndex : 0
    readonly property bool isSelected: model.activeItem.id === wallpaperID
    readonly property int status: model.cardStatus(isActive, isPreviewing, isCached, isDownloading, isApplying,
                                                   isHovered)
    readonly property color strokeColor: isPreviewing ? Theme.tint(Theme.orange, 0.85)
                                         : isSelected ? Theme.tint(Theme.mint, 0.8)
                                         : Theme.tint(Theme.white, 0.06 + 0.18 * hoverAmount)

    // 0 to 1 with the hover state: on in 0.2 s, off in 0.16 s, ease-out.
    property real hoverAmount: isHovered ? 1 : 0
    Behavior on hoverAmount {
        NumberAnimation {
            duration: card.isHovered ? 200 : 160
            // qmllint disable
            easing.type: Easing.OutQuad
            // qmllint enable
        }
    }

    Component.onDestruction: hover.forget(wallpaperID)

    // The shadow: layered rounded rectangles that deepen with the hover,
    // left out beneath the picture once it covers the card.
    CardShadow {
        anchors.fill: parent
        radius: Theme.cardRadius
        amount: card.hoverAmount
        hollow: picture.coversFrame
    }

    // The picture and the hover shade round their own corners. The picture
    // (placeholder, spinner, fade) is one C++ item: a new row of cards makes
    // no bindings for it.
    CardPicture {
        id: picture
        objectName: "cardPicture"
        anchors.fill: parent
        radius: Theme.cardRadius
        urlString: card.isHovered && card.model.hoverPictureURL.length > 0 ? card.model.hoverPictureURL
                                                                         : card.thumbURL
        bundledThumbID: card.wallpaperID
        crossfadeDuration: 0.55
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        visible: card.hoverAmount > 0
        opacity: card.hoverAmount
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.cardShadeTop }
            GradientStop { position: 0.45; color: "transparent" }
            GradientStop { position: 1; color: Theme.cardShadeBottom }
        }
    }
    // The frame. The software scene graph draws a Rectangle's border sides
    // as tall translucent fills, which cost it a hand-off to its threads per
    // side and card each frame; CardBorder draws the same pixels as blits.
    readonly property bool softwareGraphics: GraphicsInfo.api === GraphicsInfo.Software
    readonly property real strokeWidth: isPreviewing || isSelected ? 1.5 : 1
    Rectangle {
        anchors.fill: parent
        visible: !card.softwareGraphics
        radius: Theme.cardRadius
        color: "transparent"
        border.color: card.strokeColor
        border.width: card.strokeWidth
    }
    CardBorder {
        anchors.fill: parent
        visible: card.softwareGraphics
        radius: Theme.cardRadius
        color: card.strokeColor
        borderWidth: card.strokeWidth
    }

    // The status row, built only while it shows something: most cards of a
    // new row show nothing there, and make none of its items.
    readonly property bool showsStatusRow: isImported || isFavorite || isHovered || status !== StatusElement.None
                                           || statusFading
    // Whether the row's download button is still fading out.
    property bool statusFading: false
    Loader {
        id: statusRow
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
        height: 24
        active: card.showsStatusRow
        // qmllint disable unqualified
        sourceComponent: Item {
            Row {
                anchors { left: parent.left; verticalCenter: parent.verticalCenter }
                spacing: 5

                LocalImportBadge {
                    objectName: "importBadge"
                    visible: card.isImported
                }
                // The hovered stage (built while it shows).
                Loader {
                    readonly property int icon: card.isHovered ? card.model.hoverChipIcon : 0
                    active: icon !== 0
                    sourceComponent: Rectangle {
                        id: stageChip
                        objectName: "stageChip"
                        readonly property int icon: card.isHovered ? card.model.hoverChipIcon : 0
                        width: chipContent.width + 16
                        height: chipContent.height + 7
                        radius: height / 2
                        color: Theme.tint(Theme.black, 0.55)
                        opacity: card.hoverAmount

                        Row {
                            id: chipContent
                            anchors.centerIn: parent
                            spacing: 4
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: stageChip.icon === 1
                                width: 5
                                height: 5
                                radius: 2.5
                                color: Theme.mint
                            }
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: stageChip.icon >= 2
                                name: stageChip.icon === 2 ? "sun.max.fill" : "moon.stars.fill"
                                size: 10
                                color: stageChip.icon === 2 ? Theme.yellow : Theme.moonBlue
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.isHovered ? card.model.hoverChipText : ""
                                textFormat: Text.PlainText
                                color: Theme.white
                                font: stageChip.icon === 1 ? Theme.monoFont(10, Font.DemiBold)
                                                               : Theme.systemFont(10, Font.DemiBold)
                            }
                        }
                    }
                }
            }

            Row {
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                spacing: 5

                // The favourite's heart while not hovered (the footer has it then).
                Rectangle {
                    objectName: "statusHeart"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.isFavorite && !card.isHovered
                    width: 22
                    height: 22
                    radius: 11
                    color: Theme.tint(Theme.black, 0.45)
                    Symbol {
                        anchors.centerIn: parent
                        name: "heart.fill"
                        size: 11
                        color: Theme.favoriteRed
                    }
                }
                // The states below are built only while they show, so a new row
                // of cards makes few items.
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    active: card.status === StatusElement.Downloading
                    sourceComponent: CircularDownloadRing {
                        objectName: "downloadRing"
                        progress: card.progress
                        size: 24
                    }
                }
                // Applying.
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    active: card.status === StatusElement.Applying
                    sourceComponent: Rectangle {
                        width: applyingRow.width + 14
                        height: applyingRow.height + 6
                        radius: height / 2
                        color: Theme.tint(Theme.black, 0.68)
                        border.color: Theme.tint(Theme.mint, 0.55)
                        border.width: 0.8
                        Row {
                            id: applyingRow
                            anchors.centerIn: parent
                            spacing: 4
                            Spinner {
                                anchors.verticalCenter: parent.verticalCenter
                                size: 10
                                color: Theme.mint
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: L10n.localized("切换中", "Applying")
                                textFormat: Text.PlainText
                                color: Theme.white
                                font: Theme.systemFont(10, Font.Bold)
                            }
                        }
                    }
                }
                // Previewing, or the applied wallpaper.
                Loader {
                    anchors.verticalCenter: parent.verticalCenter
                    active: card.status === StatusElement.Previewing || card.status === StatusElement.Current
                    sourceComponent: Rectangle {
                        objectName: "statusPill"
                        width: pillText.width + 14
                        height: pillText.height + 6
                        radius: height / 2
                        color: card.status === StatusElement.Previewing ? Theme.orange : Theme.mint
                        Text {
                            id: pillText
                            anchors.centerIn: parent
                            text: card.status === StatusElement.Previewing ? L10n.localized("预览中", "Preview")
                                                                        : L10n.localized("使用中", "Active")
                            textFormat: Text.PlainText
                            color: Theme.black
                            font: Theme.systemFont(10, Font.Bold)
                        }
                    }
                }
                // The download, while hovered and not in the cache; it fades in
                // and out, and goes once faded out.
                Loader {
                    id: download
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property bool shown: card.status === StatusElement.DownloadButton
                    // Whether the button is still fading out.
                    property bool fading: false
                    active: shown || fading
                    sourceComponent: RoundIconButton {
                        objectName: "downloadButton"
                        visible: opacity > 0
                        // From 0, so the first showing fades in too.
                        opacity: 0
                        Component.onCompleted: opacity = Qt.binding(() => download.shown ? 1 : 0)
                        onOpacityChanged: {
                            download.fading = opacity > 0
                            card.statusFading = download.fading
                        }
                        // One download at a time: the store keeps one download id.
                        enabled: !card.model.isBusy
                        hoverScale: Theme.iconHoverScale
                        pressScale: Theme.pressScale
                        hoverBrightness: Theme.hoverBrightness
                        padding: 4
                        symbol: "arrow.down.circle"
                        symbolSize: 16
                        symbolColor: Theme.tint(Theme.white, 0.92)
                        fill: Theme.tint(Theme.black, 0.52)
                        stroke: Theme.tint(Theme.white, 0.28)
                        help: card.isHovered ? card.model.hoverDownloadHelp : ""
                        onClicked: card.model.download(card.wallpaperID)
                        Behavior on opacity {
                            NumberAnimation {
                                duration: 200
                                // qmllint disable
                                easing.type: Easing.OutQuad
                                // qmllint enable
                            }
                        }
                    }
                }
            }
        }
        // qmllint enable unqualified
    }

    // The footer, built while hovered; it slides up from the bottom edge.
    Loader {
        id: footer
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        anchors { leftMargin: 10; rightMargin: 10; bottomMargin: 10 - (1 - card.hoverAmount) * 16 }
        active: card.isHovered || card.hoverAmount > 0
        opacity: card.hoverAmount
        // The footer reads the card around it (qmllint of Qt 6.4 takes that
        // for unqualified access).
        // qmllint disable unqualified
        sourceComponent: Column {
            spacing: 7

            Item {
                width: footer.width
                height: Math.max(titles.height, heart.height)

                Column {
                    id: titles
                    anchors { left: parent.left; right: heart.left; rightMargin: 4; bottom: parent.bottom }
                    spacing: 1.5
                    Text {
                        objectName: "cardTitle"
                        width: parent.width
                        text: card.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.white
                        font: Theme.systemFont(13.5, Font.DemiBold)
                    }
                    Text {
                        width: parent.width
                        text: card.model.hoverSummary
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.tint(Theme.white, 0.72)
                        font: Theme.systemFont(10.5, Font.Normal)
                    }
                }
                RoundIconButton {
                    id: heart
                    objectName: "favoriteButton"
                    anchors { right: parent.right; bottom: parent.bottom }
                    hoverScale: Theme.iconHoverScale
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    padding: 7
                    symbol: card.isFavorite ? "heart.fill" : "heart"
                    symbolSize: 12
                    symbolColor: card.isFavorite ? Theme.favoriteRed : Theme.tint(Theme.white, 0.88)
                    fill: Theme.tint(Theme.black, 0.48)
                    stroke: card.isFavorite ? Theme.tint(Theme.favoriteRed, 0.55) : Theme.tint(Theme.white, 0.24)
                    strokeWidth: 0.7
                    help: card.isFavorite ? L10n.localized("取消收藏", "Remove from Favorites")
                                          : L10n.localized("收藏", "Add to Favorites")
                    // The heart's spring answers a click here only, not the menu.
                    transform: Scale {
                        id: heartScale
                        origin.x: heart.width / 2
                        origin.y: heart.height / 2
                    }
                    SequentialAnimation {
                        id: heartPop
                        NumberAnimation {
                            target: heartScale
                            properties: "xScale,yScale"
                            to: 1.25
                            duration: 80
                        }
                        SpringAnimation {
                            target: heartScale
                            properties: "xScale,yScale"
                            to: 1
                            spring: Theme.favoriteSpring
                            damping: Theme.favoriteDamping
                        }
                    }
                    onClicked: {
                        heartPop.restart()
                        card.model.toggleFavorite(card.wallpaperID)
                    }
                }
            }

            Row {
                spacing: 6

                CapsuleButton {
                    objectName: "previewButton"
                    hoverScale: Theme.labelHoverScale
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    leftPadding: 10
                    rightPadding: 10
                    spacing: 4
                    symbol: "eye.fill"
                    symbolSize: 11
                    text: L10n.localized("预览", "Preview")
                    textFont: Theme.systemFont(11, Font.DemiBold)
                    fill: Theme.tint(Theme.black, 0.58)
                    stroke: Theme.tint(Theme.white, 0.28)
                    onClicked: card.model.preview(card.wallpaperID, card.hoverStage)
                }
                CapsuleButton {
                    objectName: "applyButton"
                    readonly property bool working: card.isDownloading || card.isApplying
                    enabled: !card.model.isBusy
                    hoverScale: Theme.labelHoverScale
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    leftPadding: 10
                    rightPadding: 10
                    spacing: 4
                    symbol: working ? "" : "display"
                    symbolSize: 11
                    leading: working ? applySpinner : null
                    text: card.model.applyText(card.isDownloading, card.isApplying, card.progress, L10n.isEnglish)
                    textColor: Theme.black
                    textFont: Theme.systemFont(11, Font.Bold)
                    fill: Theme.mint
                    stroke: "transparent"
                    onClicked: card.model.apply(card.wallpaperID)

                    Component {
                        id: applySpinner
                        Spinner { size: 10; color: Theme.black }
                    }
                }
            }
        }
        // qmllint enable unqualified
    }

    // The whole card: its hover (passive, so its buttons keep it hovered),
    // a click selects, a right click opens the menu.
    PointingHand {
        onHoveredChanged: hovered ? card.hover.enter(card.wallpaperID) : card.hover.leave(card.wallpaperID)
    }
    TapHandler {
        onTapped: card.model.selectWallpaper(card.wallpaperID)
    }
    TapHandler {
        // qmllint disable type property
        acceptedButtons: Qt.RightButton
        // qmllint enable type property
        onTapped: card.menuRequested()
    }
}
