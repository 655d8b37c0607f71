pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Qiro.Components
import Qiro.Rules

// The custom album pane: the header with the selected count and its
// buttons, the search field, the region strip and the grid of selectable
// cards; a click adds a wallpaper to the album or takes it out.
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
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            PaneHeader {
                Layout.fillWidth: true
                title: L10n.localized("勾选轮换壁纸", "Select Wallpapers")
                countText: pane.rules.albumCountText
                countName: "albumCount"
                SmallButton {
                    objectName: "albumImport"
                    symbol: "plus"
                    text: L10n.localized("导入图片", "Import")
                    onClicked: pane.rules.importIntoAlbum(pane.sheetWindow)
                }
                SmallButton {
                    objectName: "selectShown"
                    text: pane.rules.selectText
                    onClicked: pane.rules.selectShown()
                }
                SmallButton {
                    objectName: "addFavorites"
                    visible: pane.rules.showsFavs
                    text: L10n.localized("导入收藏", "Favs")
                    onClicked: pane.rules.addFavorites()
                }
                SmallButton {
                    objectName: "clearAlbum"
                    text: L10n.localized("清空", "Clear")
                    enabled: pane.rules.canClearAlbum
                    onClicked: pane.rules.clearAlbum()
                }
            }
            PickerSearchField {
                Layout.fillWidth: true
                rules: pane.rules
                albumVariant: true
            }
            RegionStrip {
                Layout.fillWidth: true
                rules: pane.rules
            }
        }

        PickerGrid {
            id: grid
            objectName: "albumGrid"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.rightMargin: -gap
            rules: pane.rules
            active: pane.active
            minimumCell: 185
            maximumCell: 245
            gap: 12
            topMargin: 4
            bottomMargin: 4
            cellHeight: 176 + gap
            delegate: AlbumCard {
                width: grid.cardWidth
                rules: pane.rules
            }
        }
    }
}
