pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import QtQuick.Window
import Qiro.Components
import Qiro.Rules

// The weekly plan workbench: the header with the count and its buttons,
// the seven weekday slots, the picking banner with the search field, the
// region strip and the grid of wallpapers; a click on a card plans it for
// the weekday in focus.
Rectangle {
    id: pane

    required property RulesSheetModel rules
    // The sheet window, which the import panel is modal to.
    required property Window sheetWindow
    // Shown: its grid holds the picker's cards.
    property bool active: true

    radius: 14
    color: Theme.tint(Theme.black, 0.26)
    border.width: 1
    border.color: Theme.tint(Theme.white, 0.09)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 11

        // Header.
        PaneHeader {
            Layout.fillWidth: true
            title: L10n.localized("每周排班", "Weekly Plan")
            titleSize: 13.5
            countText: pane.rules.weeklyCountText
            countName: "weeklyCount"
            SmallButton {
                objectName: "weekImport"
                symbol: "plus"
                text: L10n.localized("导入图片", "Import")
                onClicked: pane.rules.importIntoWeek(pane.sheetWindow)
            }
            SmallButton {
                objectName: "autoFill"
                symbol: "sparkles"
                text: pane.rules.autoFillText
                enabled: pane.rules.canAutoFill
                onClicked: pane.rules.autoFill()
            }
            SmallButton {
                objectName: "clearWeek"
                text: L10n.localized("清空", "Clear")
                enabled: pane.rules.canClearWeek
                onClicked: pane.rules.clearWeek()
            }
        }

        // The seven weekday slots, Monday first.
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: 7
                Rectangle {
                    id: slotCard
                    required property int index
                    readonly property var slot: pane.rules.weekdaySlots[slotCard.index]
                    readonly property bool editing: slotCard.slot.isEditing
                    objectName: "weekdaySlot" + slotCard.index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 10
                    implicitHeight: slotColumn.implicitHeight + 12
                    radius: 9
                    color: editing ? Theme.tint(Theme.mint, 0.14) : Theme.tint(Theme.white, 0.045)
                    border.width: editing ? 1.6 : 1
                    border.color: editing ? Theme.tint(Theme.mint, 0.85) : Theme.tint(Theme.white, 0.09)

                    TapHandler { onTapped: pane.rules.selectWeekday(slotCard.slot.day) }
                    PointingHand {}

                    Column {
                        id: slotColumn
                        x: 6
                        y: 6
                        width: parent.width - 12
                        spacing: 5

                        Item {
                            width: parent.width
                            height: dayLabel.implicitHeight
                            Text {
                                id: dayLabel
                                text: slotCard.slot.label
                                textFormat: Text.PlainText
                                color: slotCard.editing ? Theme.mint : Theme.tint(Theme.white, 0.88)
                                font: Theme.systemFont(11.5, slotCard.editing ? Font.Bold : Font.DemiBold)
                            }
                            // Today's badge; in a slot too narrow for it
                            // beside the day, a mint dot.
                            Rectangle {
                                readonly property bool roomy: parent.width >= dayLabel.implicitWidth + nowText.implicitWidth + 12
                                objectName: "todayBadge"
                                visible: slotCard.slot.isToday
                                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                width: roomy ? nowText.implicitWidth + 9 : 6
                                height: roomy ? nowText.implicitHeight + 2 : 6
                                radius: height / 2
                                color: Theme.mint
                                Text {
                                    id: nowText
                                    visible: parent.roomy
                                    anchors.centerIn: parent
                                    text: L10n.localized("今", "Now")
                                    textFormat: Text.PlainText
                                    color: Theme.black
                                    font: Theme.systemFont(8.5, Font.Bold)
                                }
                            }
                        }
                        // The planned wallpaper with its clear button, or
                        // the dashed empty slot.
                        Item {
                            width: parent.width
                            height: 44
                            CachedAsyncImage {
                                anchors.fill: parent
                                visible: slotCard.slot.hasWallpaper
                                radius: 6
                                urlString: slotCard.slot.thumbURL
                                bundledThumbID: slotCard.slot.wallpaperID
                            }
                            InteractiveButton {
                                objectName: "clearDay"
                                visible: slotCard.slot.hasWallpaper
                                anchors { top: parent.top; right: parent.right; margins: 3 }
                                hoverScale: Theme.iconHoverScaleSmall
                                pressScale: Theme.pressScale
                                hoverBrightness: Theme.hoverBrightness
                                help: L10n.localized("清除当天排班", "Clear day")
                                contentItem: Item {
                                    implicitWidth: 15
                                    implicitHeight: 15
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 7.5
                                        color: Theme.tint(Theme.black, 0.68)
                                        border.width: 0.6
                                        border.color: Theme.tint(Theme.white, 0.22)
                                    }
                                    Symbol {
                                        anchors.centerIn: parent
                                        name: "xmark"
                                        size: 8
                                        color: Theme.tint(Theme.white, 0.92)
                                    }
                                }
                                onClicked: pane.rules.clearDay(slotCard.slot.day)
                            }
                            Item {
                                anchors.fill: parent
                                visible: !slotCard.slot.hasWallpaper
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 6
                                    color: Theme.tint(Theme.white, 0.03)
                                }
                                Shape {
                                    anchors.fill: parent
                                    layer.enabled: true
                                    layer.samples: 4
                                    ShapePath {
                                        strokeWidth: 1
                                        strokeColor: slotCard.editing ? Theme.tint(Theme.mint, 0.55) : Theme.tint(Theme.white, 0.14)
                                        fillColor: "transparent"
                                        strokeStyle: ShapePath.DashLine
                                        dashPattern: [4, 3]
                                        startX: 6.5; startY: 0.5
                                        PathLine { x: slotCard.width - 12 - 6.5; y: 0.5 }
                                        PathArc { x: slotCard.width - 12 - 0.5; y: 6.5; radiusX: 6; radiusY: 6 }
                                        PathLine { x: slotCard.width - 12 - 0.5; y: 44 - 6.5 }
                                        PathArc { x: slotCard.width - 12 - 6.5; y: 43.5; radiusX: 6; radiusY: 6 }
                                        PathLine { x: 6.5; y: 43.5 }
                                        PathArc { x: 0.5; y: 44 - 6.5; radiusX: 6; radiusY: 6 }
                                        PathLine { x: 0.5; y: 6.5 }
                                        PathArc { x: 6.5; y: 0.5; radiusX: 6; radiusY: 6 }
                                    }
                                }
                                Symbol {
                                    anchors.centerIn: parent
                                    name: "plus"
                                    size: 12
                                    color: slotCard.editing ? Theme.mint : Theme.tint(Theme.white, 0.35)
                                }
                            }
                        }
                        // In a narrow slot the caption takes the slot's
                        // padding too and shrinks to fit ("Not set" and
                        // "待指定" whole at the sheet's smallest size); a
                        // title longer still is elided.
                        Item {
                            width: parent.width
                            height: caption.height
                            Text {
                                id: caption
                                readonly property bool narrow: implicitWidth > parent.width
                                objectName: "weekdayCaption" + slotCard.index
                                x: narrow ? -4 : 0
                                width: narrow ? parent.width + 8 : parent.width
                                text: slotCard.slot.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                fontSizeMode: Text.HorizontalFit
                                minimumPixelSize: 8
                                color: Theme.tint(Theme.white, slotCard.slot.hasWallpaper ? 0.86 : 0.38)
                                font: Theme.systemFont(10, slotCard.slot.hasWallpaper ? Font.Medium : Font.Normal)
                            }
                        }
                    }
                }
            }
        }

        // The picking banner and the search field; in a narrow pane the
        // field goes below the banner.
        GridLayout {
            id: bannerRow
            readonly property bool stacked: width < bannerLine.implicitWidth + columnSpacing + search.implicitWidth
            Layout.fillWidth: true
            columns: stacked ? 1 : 3
            columnSpacing: 8
            rowSpacing: 8
            RowLayout {
                id: bannerLine
                spacing: 5
                Rectangle {
                    implicitWidth: 6
                    implicitHeight: 6
                    radius: 3
                    color: Theme.mint
                }
                Text {
                    objectName: "pickingBanner"
                    Layout.fillWidth: true
                    text: pane.rules.bannerText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.mint
                    font: Theme.systemFont(11.5, Font.Medium)
                }
            }
            Item {
                visible: !bannerRow.stacked
                Layout.fillWidth: true
            }
            PickerSearchField {
                id: search
                rules: pane.rules
            }
        }

        RegionStrip {
            Layout.fillWidth: true
            rules: pane.rules
        }

        PickerGrid {
            id: grid
            objectName: "weeklyGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: -gap
            rules: pane.rules
            active: pane.active
            minimumCell: 168
            maximumCell: 225
            gap: 10
            topMargin: 3
            bottomMargin: 3
            cellHeight: 160 + gap
            delegate: WeeklyPickerCard {
                width: grid.cardWidth
                rules: pane.rules
            }
        }
    }
}
