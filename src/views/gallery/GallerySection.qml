import QtQuick
import Qiro.Components
import Qiro.Gallery

// The gallery section's upper rows, in the grid's header under the hero:
// the title, the hint, the tab buttons with their counts and the Import
// button; the chip row of the tab (none on the imported tab); and, when the
// tab's list is empty, its panel in place of the grid.
Column {
    id: section

    required property GalleryViewModel model

    spacing: 14

    // Title and hint, then the tab buttons and the Import button; in a
    // window too narrow to leave the texts their room beside the buttons
    // (an 800 px wide screen), the buttons go below the texts. (A fixed
    // room, so that switching tabs, whose titles and bold labels differ in
    // width, never moves the buttons between the two places.)
    Item {
        id: headerRow
        objectName: "sectionHeader"
        readonly property bool stacked: width - buttons.width - 12 < 300
        width: section.width
        height: stacked ? texts.height + 10 + buttons.height : Math.max(texts.height, buttons.height)

        Column {
            id: texts
            x: 0
            y: headerRow.stacked ? 0 : (headerRow.height - height) / 2
            width: headerRow.stacked ? headerRow.width : headerRow.width - buttons.width - 12
            spacing: 2

            Text {
                objectName: "sectionTitle"
                width: parent.width
                text: section.model.headerTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.white
                font: Theme.systemFont(15, Font.DemiBold)
            }
            // A second line when the tabs with their counts leave too little
            // room for one.
            Text {
                objectName: "sectionHint"
                width: parent.width
                text: section.model.hint
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.tint(Theme.white, 0.5)
                font: Theme.systemFont(11.5, Font.Normal)
            }
        }

        Row {
            id: buttons
            x: headerRow.stacked ? 0 : headerRow.width - width
            y: headerRow.stacked ? texts.height + 10 : (headerRow.height - height) / 2
            spacing: 6

            // The delegates read the section around them (qmllint of Qt 6.4
            // takes that for unqualified access).
            // qmllint disable unqualified
            // By count, so that a new list of the same tabs (a count or the
            // selection changed) keeps the buttons and their colours fade.
            Repeater {
                model: section.model.tabs.length

                CapsuleButton {
                    id: tabButton
                    required property int index
                    readonly property var modelData: section.model.tabs[index]
                    readonly property bool selected: modelData.selected

                    objectName: "tab" + modelData.tab
                    hoverScale: Theme.labelHoverScaleMedium
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    leftPadding: 11
                    rightPadding: 11
                    spacing: 4
                    text: modelData.label
                    symbol: modelData.symbol
                    symbolSize: 11
                    symbolColor: !selected ? Theme.tint(Theme.white, 0.65)
                                 : modelData.tab === GalleryTab.Favorites ? Qt.rgba(1, 0.4, 0.54, 1) : Theme.mint
                    textColor: selected ? Theme.white : Theme.tint(Theme.white, 0.65)
                    textFont: Theme.systemFont(12, selected ? Font.DemiBold : Font.Normal)
                    fill: Theme.tint(Theme.white, selected ? 0.16 : 0.05)
                    stroke: "transparent"
                    Behavior on fill {
                        ColorAnimation { duration: 160 }
                    }
                    onClicked: section.model.filter = modelData.tab
                }
            }
            // qmllint enable unqualified

            CapsuleButton {
                objectName: "importButton"
                hoverScale: Theme.labelHoverScaleMedium
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                leftPadding: 11
                rightPadding: 11
                spacing: 4
                text: L10n.localized("导入图片", "Import")
                symbol: "plus"
                symbolSize: 10.5
                textColor: Theme.mint
                textFont: Theme.systemFont(12, Font.DemiBold)
                fill: Theme.tint(Theme.mint, 0.13)
                stroke: Theme.tint(Theme.mint, 0.38)
                help: L10n.localized("导入本地 JPG/PNG/WebP/HEIC 图片（也可直接拖拽图片到窗口）",
                                     "Import local JPG/PNG/WebP/HEIC images (or drag & drop into window)")
                onClicked: section.model.importFromPanel()
            }
        }
    }

    // The chips of the tab, scrolling sideways without indicators.
    Flickable {
        objectName: "chipRow"
        width: section.width
        height: chipRow.height
        visible: section.model.chipSymbol.length > 0
        contentWidth: chipRow.width
        contentHeight: chipRow.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: chipRow
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: section.model.chipSymbol
                size: 12
                color: Theme.tint(Theme.white, 0.45)
            }
            Item { width: 2; height: 1 }

            // qmllint disable unqualified
            // By count, as the tabs are.
            Repeater {
                model: section.model.chips.length

                Rectangle {
                    id: chip
                    required property int index
                    readonly property var modelData: section.model.chips[index]
                    readonly property bool selected: modelData.selected

                    objectName: "chip" + modelData.value
                    width: chipLabel.width + 20
                    height: chipLabel.height + 8
                    radius: height / 2
                    color: selected ? Theme.mint : Theme.tint(Theme.white, 0.05)
                    Behavior on color {
                        ColorAnimation { duration: 160 }
                    }

                    Row {
                        id: chipLabel
                        anchors.centerIn: parent
                        spacing: 4

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            textFormat: Text.PlainText
                            color: chip.selected ? Theme.black : Theme.tint(Theme.white, 0.72)
                            font: Theme.systemFont(11.5, chip.selected ? Font.DemiBold : Font.Normal)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: chip.modelData.showsCount
                            text: chip.modelData.count
                            textFormat: Text.PlainText
                            color: chip.selected ? Theme.tint(Theme.black, 0.7) : Theme.tint(Theme.white, 0.45)
                            font: Theme.monoFont(10, Font.Medium)
                        }
                    }
                    PointingHand {}
                    TapHandler {
                        onTapped: {
                            if (section.model.filter === GalleryTab.Classic)
                                section.model.classicSeriesFilter = chip.modelData.value
                            else
                                section.model.regionFilter = chip.modelData.value
                        }
                    }
                }
            }
            // qmllint enable unqualified
        }
    }

    // The tab's empty list: its panel.
    Rectangle {
        id: panel
        objectName: "emptyPanel"
        width: section.width
        height: visible ? panelColumn.height + 88 : 0
        visible: section.model.panel !== SectionPanel.None
        radius: 16
        color: Theme.tint(Theme.white, 0.03)
        border.color: Theme.tint(Theme.white, 0.08)

        readonly property int kind: section.model.panel

        Column {
            id: panelColumn
            anchors.centerIn: parent
            width: Math.min(parent.width - 40, 460)
            spacing: 10

            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: panel.kind === SectionPanel.Imported ? "photo.badge.plus"
                      : panel.kind === SectionPanel.Favorites ? "heart" : "magnifyingglass"
                size: panel.kind === SectionPanel.Imported ? 30
                      : panel.kind === SectionPanel.Favorites ? 28 : 26
                color: panel.kind === SectionPanel.Imported ? Theme.tint(Theme.mint, 0.7)
                                                                    : Theme.tint(Theme.white, 0.32)
            }
            Text {
                objectName: "panelTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: panel.kind === SectionPanel.Imported
                      ? L10n.localized("还没有导入本地图片", "No Imported Local Wallpapers Yet")
                      : panel.kind === SectionPanel.Favorites
                        ? L10n.localized("还没有收藏壁纸", "No Favorite Wallpapers Yet")
                        : L10n.localized("未找到匹配的壁纸", "No Matching Wallpapers")
                textFormat: Text.PlainText
                color: Theme.tint(Theme.white, panel.kind === SectionPanel.Imported ? 0.88 : 0.85)
                font: Theme.systemFont(14, Font.DemiBold)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: panel.kind === SectionPanel.Imported
                      ? L10n.localized("支持 JPG、PNG、WebP、HEIC 静态图与动态 .heic，导入后可与 Qiro 壁纸一起收藏和自动轮换（也可直接拖拽图片进窗口）",
                                       "Supports JPG, PNG, WebP, HEIC & dynamic .heic — combine with Qiro scenes in Favorites & Auto-Rotation (or drag & drop here)")
                      : panel.kind === SectionPanel.Favorites
                        ? L10n.localized("点击任意壁纸卡片右下角的爱心即可加入收藏，并可用于每日自动轮换",
                                         "Click the heart icon on any wallpaper card to save favorites for quick access or auto-rotation")
                        : L10n.localized("尝试更换搜索关键词，或重置地区和分类筛选",
                                         "Try another keyword or reset your region and category filters")
                textFormat: Text.PlainText
                color: Theme.tint(Theme.white, 0.55)
                font: Theme.systemFont(12, Font.Normal)
            }
            Item { width: 1; height: panel.kind === SectionPanel.Imported ? 4 : 2 }
            CapsuleButton {
                objectName: "panelButton"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property bool isImport: panel.kind === SectionPanel.Imported
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                radius: 6
                leftPadding: isImport ? 14 : 10
                rightPadding: isImport ? 14 : 10
                topPadding: isImport ? 6 : 4
                bottomPadding: isImport ? 6 : 4
                symbol: isImport ? "plus.circle.fill" : ""
                text: isImport ? L10n.localized("选择本地图片导入", "Choose Local Images")
                      : panel.kind === SectionPanel.Favorites
                        ? L10n.localized("浏览太阳轨迹壁纸", "Browse Solar Wallpapers")
                        : L10n.localized("重置筛选", "Reset Filters")
                textColor: isImport ? Theme.black : Theme.white
                textFont: Theme.systemFont(isImport ? 13 : 11, Font.Normal)
                fill: isImport ? Theme.mint : Theme.tint(Theme.white, 0.12)
                stroke: isImport ? "transparent" : Theme.tint(Theme.white, 0.16)
                onClicked: {
                    if (isImport)
                        section.model.importFromPanel(false)
                    else if (panel.kind === SectionPanel.Favorites)
                        section.model.filter = GalleryTab.Solar
                    else
                        section.model.resetFilters()
                }
            }
        }
    }
}
