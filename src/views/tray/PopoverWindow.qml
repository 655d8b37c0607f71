pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Qiro.Components
import Qiro.Tray

// The panel under the tray icon: the header, the card of the wallpaper on
// the desktop, the rotation row, the quick switch, the status line and the
// footer, on an opaque surface. It closes when it loses the focus; its
// height follows its content.
Window {
    id: popover
    objectName: "popover"
    // (qmllint of Qt 6.4 knows neither the type of flags nor the Qt enumerations.)
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint // qmllint disable type property
    width: 310
    height: column.implicitHeight + 28
    color: Theme.windowBottom

    required property PopoverModel model

    onActiveChanged: if (!active && visible) popover.hide()
    onVisibleChanged: {
        if (!visible)
            return
        popover.model.viewShown()
        // Once the rows are laid out: the wallpaper being switched, else the
        // active one, in the middle of the list.
        Qt.callLater(list.scrollTo, popover.model.scrollTarget, false)
    }

    // A wallpaper applied from anywhere: the list follows it, animated.
    Component.onCompleted: popover.model.activeWallpaperChanged.connect(id => list.scrollTo(id, true))

    // A plain text button of the footer.
    component FooterButton: InteractiveButton {
        id: footerButton
        focusPolicy: Qt.NoFocus // qmllint disable type property
        hoverScale: Theme.labelHoverScaleSmall
        pressScale: Theme.pressScale
        hoverBrightness: Theme.hoverBrightness
        contentItem: Text {
            text: footerButton.text
            textFormat: Text.PlainText
            color: footerButton.enabled ? Theme.secondaryText : Theme.tertiaryText
            font: Theme.systemFont(12, Font.Normal)
        }
        background: Item {}
    }
    component Dot: Text {
        text: "·"
        color: Theme.tertiaryText
        font: Theme.systemFont(12, Font.Normal)
    }
    // A small pill with a symbol and a text (Fav, Shuffle, Rules).
    component Pill: InteractiveButton {
        id: pill
        property string symbol: ""
        property real symbolSize: 10
        property color symbolColor: Theme.secondaryText
        property color textColor: Theme.secondaryText
        property color fill: Theme.tint(Theme.white, 0.06)
        focusPolicy: Qt.NoFocus // qmllint disable type property
        hoverScale: Theme.labelHoverScaleSmall
        pressScale: Theme.pressScale
        hoverBrightness: Theme.hoverBrightness
        leftPadding: 7
        rightPadding: 7
        topPadding: 2.5
        bottomPadding: 2.5
        contentItem: Row {
            spacing: 3
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.symbol.length > 0
                name: pill.symbol
                size: pill.symbolSize
                color: pill.symbolColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.text
                textFormat: Text.PlainText
                color: pill.textColor
                font: Theme.systemFont(10.5, Font.Medium)
            }
        }
        background: Rectangle {
            radius: height / 2
            color: pill.fill
        }
    }

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12

        // --- Header
        Item {
            width: parent.width
            height: Math.max(headerText.implicitHeight, openButton.implicitHeight)

            Column {
                id: headerText
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Row {
                    spacing: 5
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        sourceSize: Qt.size(40, 40) // qmllint disable type
                        source: "image://symbol/appicon"
                        smooth: true
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Qiro"
                        textFormat: Text.PlainText
                        color: Theme.primaryText
                        font: Theme.systemFont(14, Font.DemiBold)
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: popover.model.isDev
                        width: devText.implicitWidth + 10
                        height: devText.implicitHeight + 2
                        radius: height / 2
                        color: Theme.tint(Theme.orange, 0.16)
                        border.color: Theme.tint(Theme.orange, 0.42)
                        border.width: 0.75
                        Text {
                            id: devText
                            anchors.centerIn: parent
                            text: "DEV"
                            color: Theme.devBadgeText
                            font: Theme.monoFont(8.5, Font.DemiBold)
                        }
                    }
                    InteractiveButton {
                        objectName: "updateButton"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: popover.model.hasUpdate
                        focusPolicy: Qt.NoFocus // qmllint disable type property
                        hoverScale: Theme.iconHoverScaleSmall
                        pressScale: Theme.pressScale
                        hoverBrightness: Theme.hoverBrightness
                        help: popover.model.updateHelp
                        contentItem: Symbol {
                            name: "arrow.up.circle.fill"
                            size: 14
                            color: Theme.updateYellow
                        }
                        background: Item {}
                        onClicked: popover.model.openUpdate()
                    }
                }
                Text {
                    text: popover.model.engineCaption
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font: Theme.systemFont(11, Font.Normal)
                }
            }

            CapsuleButton {
                id: openButton
                objectName: "openGallery"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                focusPolicy: Qt.NoFocus // qmllint disable type property
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                radius: 6
                text: L10n.localized("打开画廊", "Open Gallery")
                textColor: Theme.black
                textFont: Theme.systemFont(11.5, Font.Medium)
                fill: Theme.mint
                stroke: "transparent"
                onClicked: { popover.hide(); popover.model.openGallery() }
            }
        }

        // --- The card
        // The picture and its shade round their own corners.
        Item {
            objectName: "card"
            width: parent.width
            height: 110
            clip: true
            visible: popover.model.hasCard

            CachedAsyncImage {
                anchors.fill: parent
                radius: 10
                urlString: popover.model.cardThumbURL
                crossfadeDuration: 0.55
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                gradient: Gradient {
                    GradientStop { position: 0.3; color: "transparent" }
                    GradientStop { position: 1; color: Theme.tint(Theme.black, 0.76) }
                }
            }

            Rectangle {
                objectName: "switchingPill"
                anchors { top: parent.top; right: parent.right; margins: 8 }
                visible: popover.model.isSwitching
                width: pillRow.implicitWidth + 18
                height: pillRow.implicitHeight + 8
                radius: height / 2
                color: Theme.tint(Theme.black, 0.68)
                border.color: Theme.tint(Theme.mint, 0.55)
                border.width: 0.8
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    Spinner {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 11
                        color: Theme.mint
                    }
                    Text {
                        objectName: "pillText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: popover.model.pillText
                        textFormat: Text.PlainText
                        color: Theme.white
                        font: popover.model.pillIsMonospaced ? Theme.monoFont(10.5, Font.DemiBold)
                                                             : Theme.systemFont(10.5, Font.DemiBold)
                    }
                }
            }

            Item {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 10 }
                height: Math.max(cardText.implicitHeight, 24)

                Column {
                    id: cardText
                    anchors { left: parent.left; right: heart.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    spacing: 2
                    Text {
                        objectName: "cardTitle"
                        width: parent.width
                        text: popover.model.cardTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.white
                        font: Theme.systemFont(12.5, Font.DemiBold)
                    }
                    Text {
                        objectName: "switchingLine"
                        width: parent.width
                        visible: popover.model.isSwitching
                        text: popover.model.switchingLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.mint
                        font: Theme.systemFont(10.5, Font.Medium)
                    }
                    // The kind (on two lines when long) and the rotation
                    // badge, which goes to a line of its own when both do not
                    // fit on one.
                    Flow {
                        width: parent.width
                        visible: !popover.model.isSwitching
                        spacing: 5
                        Text {
                            objectName: "cardCaption"
                            width: Math.min(implicitWidth, parent.width)
                            text: popover.model.cardCaption
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            color: Theme.mint
                            font: Theme.systemFont(10.5, Font.Normal)
                        }
                        Text {
                            width: Math.min(implicitWidth, parent.width)
                            visible: popover.model.rotationBadge.length > 0
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: popover.model.rotationBadge
                            textFormat: Text.PlainText
                            color: Theme.tint(Theme.white, 0.75)
                            font: Theme.systemFont(10, Font.Medium)
                        }
                    }
                }

                InteractiveButton {
                    id: heart
                    objectName: "cardFavorite"
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: 24
                    height: 24
                    focusPolicy: Qt.NoFocus // qmllint disable type property
                    hoverScale: Theme.iconHoverScaleMedium
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    contentItem: Item {
                        Symbol {
                            anchors.centerIn: parent
                            name: popover.model.cardIsFavorite ? "heart.fill" : "heart"
                            size: 12
                            color: popover.model.cardIsFavorite ? Theme.favoriteRed : Theme.tint(Theme.white, 0.78)
                        }
                    }
                    background: Rectangle {
                        radius: 12
                        color: Theme.tint(Theme.black, 0.35)
                    }
                    onClicked: popover.model.toggleCardFavorite()
                }
            }
        }

        // --- Rotation row
        Item {
            id: rotationRow
            width: parent.width - 4
            x: 2
            height: Math.max(rotationText.implicitHeight, rotationSwitch.implicitHeight)

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.triangle.2.circlepath"
                    size: 12
                    color: popover.model.isRotationOn ? Theme.mint : Theme.secondaryText
                }
                Column {
                    id: rotationText
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0.5
                    Text {
                        text: L10n.localized("自动轮换", "Auto-Rotate")
                        color: Theme.primaryText
                        font: Theme.systemFont(11.5, Font.Medium)
                    }
                    Text {
                        objectName: "rotationLine"
                        width: rotationRow.width - 18 - rotationControls.width - 8
                        text: popover.model.rotationLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.secondaryText
                        font: Theme.systemFont(10, Font.Normal)
                    }
                }
            }

            Row {
                id: rotationControls
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Pill {
                    objectName: "rulesPill"
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.localized("规则", "Rules")
                    onClicked: { popover.hide(); popover.model.openRules() }
                }
                Switch {
                    id: rotationSwitch
                    objectName: "rotationSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    // Shows the store's state; a click writes the store.
                    checkable: false
                    checked: popover.model.isRotationOn
                    focusPolicy: Qt.NoFocus // qmllint disable type property
                    padding: 0
                    indicator: Rectangle {
                        implicitWidth: 26
                        implicitHeight: 15
                        radius: height / 2
                        color: rotationSwitch.checked ? Theme.mint : Theme.tint(Theme.white, 0.18)
                        Rectangle {
                            x: rotationSwitch.checked ? parent.width - width - 1.5 : 1.5
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            radius: 6
                            color: Theme.white
                            Behavior on x { NumberAnimation { duration: 120 } }
                        }
                    }
                    onClicked: popover.model.setRotationOn(!popover.model.isRotationOn)
                }
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        // --- Quick switch
        Column {
            width: parent.width
            spacing: 6
            visible: popover.model.hasList

            Item {
                width: parent.width
                height: 20

                Text {
                    objectName: "quickSwitchTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: popover.model.quickSwitchTitle
                    textFormat: Text.PlainText
                    color: Theme.secondaryText
                    font: Theme.systemFont(11, Font.Medium)
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Pill {
                        objectName: "favoritesPill"
                        visible: popover.model.showsFavoritesPill
                        symbol: popover.model.showFavoritesOnly ? "heart.fill" : "heart"
                        symbolSize: 9.5
                        symbolColor: popover.model.showFavoritesOnly ? Theme.favoriteRed : Theme.secondaryText
                        textColor: popover.model.showFavoritesOnly ? Theme.primaryText : Theme.secondaryText
                        fill: popover.model.showFavoritesOnly ? Theme.tint(Theme.favoriteRed, 0.14)
                                                              : Theme.tint(Theme.white, 0.06)
                        leftPadding: 6.5
                        rightPadding: 6.5
                        text: L10n.localized("收藏", "Fav")
                        onClicked: popover.model.toggleFavoritesOnly()
                    }
                    Row {
                        visible: popover.model.isBusy
                        spacing: 4
                        Spinner {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 11
                            color: Theme.secondaryText
                        }
                        Text {
                            objectName: "busyText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: popover.model.busyText
                            textFormat: Text.PlainText
                            color: Theme.secondaryText
                            font: Theme.systemFont(10.5, Font.Medium)
                        }
                    }
                    Pill {
                        objectName: "shuffle"
                        visible: popover.model.showsShuffle
                        symbol: "shuffle"
                        text: L10n.localized("随机换一张", "Shuffle")
                        onClicked: popover.model.shuffle()
                    }
                }
            }

            ListView {
                id: list
                objectName: "quickSwitchList"
                width: parent.width
                height: popover.model.listHeight
                clip: true
                spacing: 2
                topMargin: 2
                bottomMargin: 2
                rightMargin: 4
                boundsBehavior: Flickable.StopAtBounds
                model: popover.model.quickSwitch

                TextMetrics {
                    id: tagMetrics
                    font: Theme.monoFont(11, Font.Normal)
                    text: popover.model.widestVol
                }
                ScrollBar.vertical: ScrollBar { objectName: "quickSwitchBar"; policy: ScrollBar.AsNeeded }

                NumberAnimation {
                    id: scrollAnimation
                    target: list
                    property: "contentY"
                    duration: 200
                    easing.type: Easing.InOutQuad // qmllint disable type property unqualified
                }

                // Puts the row of a wallpaper in the middle; an id not shown
                // leaves the list where it is.
                function scrollTo(id: string, animated: bool) {
                    const row = popover.model.quickSwitch.rowOf(id)
                    if (row < 0)
                        return
                    const from = list.contentY
                    list.positionViewAtIndex(row, ListView.Center)
                    if (!animated)
                        return
                    const to = list.contentY
                    list.contentY = from
                    scrollAnimation.from = from
                    scrollAnimation.to = to
                    scrollAnimation.restart()
                }

                delegate: InteractiveButton {
                    id: row
                    required property string wallpaperID
                    required property string vol
                    required property string name
                    required property bool isImported
                    required property bool isCached
                    required property bool isFavorite
                    required property bool isActive
                    required property bool isApplying
                    required property bool isDownloading
                    required property real progress

                    readonly property var look: popover.model.rowLook(
                        row.isActive, row.isCached, row.isDownloading, row.isApplying, row.progress,
                        popover.model.isBusy, row.isHovered, popover.model.isEnglish)
                    readonly property bool busy: row.isDownloading || row.isApplying

                    objectName: "row_" + row.wallpaperID
                    width: list.width - 4
                    height: 27
                    focusPolicy: Qt.NoFocus // qmllint disable type property
                    hoverScale: 1
                    pressScale: 1
                    hoverBrightness: 0
                    enabled: row.look.clickable
                    opacity: row.look.dimmed ? 0.52 : 1
                    onClicked: popover.model.applyRow(row.wallpaperID)

                    background: Rectangle {
                        radius: 6
                        color: row.look.fill === 0 ? Theme.tint(Theme.mint, 0.12)
                             : row.look.fill === 1 ? Theme.tint(Theme.white, 0.07) : "transparent"
                    }
                    contentItem: Item {}
                    Item {
                        anchors.fill: parent
                        Row {
                            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                            spacing: 8
                            Item {
                                id: tag
                                anchors.verticalCenter: parent.verticalCenter
                                // One width for every row's tag, so all titles
                                // start at one place.
                                width: Math.max(34, Math.ceil(tagMetrics.advanceWidth),
                                                row.isImported ? 0 : volText.implicitWidth)
                                height: 14
                                Symbol {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: row.isImported
                                    name: "folder.fill"
                                    size: 11
                                    color: row.busy ? Theme.mint : Theme.secondaryText
                                }
                                Text {
                                    id: volText
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !row.isImported
                                    text: row.vol
                                    textFormat: Text.PlainText
                                    color: row.busy ? Theme.mint : Theme.secondaryText
                                    font: Theme.monoFont(11, Font.Normal)
                                }
                            }
                            Text {
                                objectName: "rowTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                width: row.width - 16 - 8 - tag.width - trailing.implicitWidth - 16
                                text: row.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Theme.primaryText
                                font: Theme.systemFont(12, row.busy || row.isActive ? Font.Medium : Font.Normal)
                            }
                        }
                        Row {
                            id: trailing
                            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                            spacing: 5
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.isFavorite && !row.busy
                                name: "heart.fill"
                                size: 10
                                color: Theme.tint(Theme.favoriteRed, 0.85)
                            }
                            Spinner {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.busy
                                size: 11
                                color: row.isDownloading ? Theme.mint : Theme.secondaryText
                            }
                            Text {
                                objectName: "rowStatus"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.busy
                                text: row.look.statusText
                                textFormat: Text.PlainText
                                color: row.isDownloading ? Theme.mint : Theme.secondaryText
                                font: row.isDownloading ? Theme.monoFont(11, Font.DemiBold)
                                                        : Theme.systemFont(11, Font.Medium)
                            }
                            Symbol {
                                objectName: "rowCheck"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.look.status === 2
                                name: "checkmark"
                                size: 11
                                color: Theme.mint
                            }
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.look.status === 3
                                name: "icloud.and.arrow.down"
                                size: 12
                                color: Theme.tertiaryText
                            }
                        }
                        // The download's progress.
                        Item {
                            id: bar
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom
                                      leftMargin: 8; rightMargin: 8; bottomMargin: 1 }
                            height: 2
                            visible: row.isDownloading
                            Rectangle {
                                anchors.fill: parent
                                radius: 1
                                color: Theme.tint(Theme.white, 0.08)
                            }
                            Rectangle {
                                height: parent.height
                                radius: 1
                                color: Theme.mint
                                width: popover.model.barFill(bar.width, row.progress)
                                Behavior on width { NumberAnimation { duration: 120 } }
                            }
                        }
                    }
                }
            }
        }

        // --- Status line
        Rectangle {
            width: parent.width
            visible: popover.model.showsStatus
            height: statusText.implicitHeight + 10
            radius: Theme.statusLineRadius
            color: Theme.tint(Theme.white, 0.05)
            Text {
                id: statusText
                objectName: "statusLine"
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                          leftMargin: 8; rightMargin: 8 }
                text: popover.model.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.secondaryText
                font: Theme.systemFont(10.5, Font.Normal)
            }
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        // --- Footer
        Item {
            width: parent.width
            height: footerRow.implicitHeight
            Row {
                id: footerRow
                spacing: 6
                FooterButton {
                    objectName: "refresh"
                    text: L10n.localized("刷新目录", "Refresh")
                    onClicked: popover.model.refresh()
                }
                Dot {}
                FooterButton {
                    objectName: "updates"
                    text: L10n.localized("检查更新", "Updates")
                    enabled: popover.model.canCheckForUpdates
                    onClicked: popover.model.checkForUpdates()
                }
                Dot {}
                FooterButton {
                    objectName: "social"
                    text: popover.model.socialText
                    onClicked: popover.model.openSocial()
                }
            }
            FooterButton {
                objectName: "quit"
                anchors.right: parent.right
                text: L10n.localized("退出 Qiro", "Quit")
                onClicked: popover.model.quit()
            }
        }
    }
}
