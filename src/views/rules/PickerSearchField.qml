import QtQuick
import QtQuick.Controls
import Qiro.Components
import Qiro.Rules

// The picker's search field, in its weekly variant (a 150-wide field) or
// its album variant (the field takes the row): the magnifying glass, the
// field and, while the text is not empty, its clear button.
Rectangle {
    id: box

    required property RulesSheetModel rules
    property bool albumVariant: false

    implicitWidth: row.implicitWidth + 2 * (albumVariant ? 10 : 8)
    implicitHeight: row.implicitHeight + 2 * (albumVariant ? 5.5 : 4.5)
    radius: albumVariant ? 8 : 7
    color: Theme.tint(Theme.white, 0.06)
    border.color: Theme.tint(Theme.white, 0.08)
    border.width: 0.8

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: box.albumVariant ? 10 : 8
        width: box.albumVariant ? box.width - 20 : implicitWidth
        spacing: box.albumVariant ? 6 : 5

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: box.albumVariant ? 11.5 : 11
            color: Theme.tint(Theme.white, 0.45)
        }
        TextField {
            id: field
            objectName: box.albumVariant ? "albumSearchField" : "weeklySearchField"
            anchors.verticalCenter: parent.verticalCenter
            width: box.albumVariant ? row.width - x - (clear.visible ? clear.width + row.spacing : 0) : 150
            padding: 0
            background: null
            color: Theme.white
            placeholderTextColor: Theme.tint(Theme.white, 0.35)
            selectionColor: Theme.tint(Theme.mint, 0.45)
            font: Theme.systemFont(box.albumVariant ? 12 : 11.5, Font.Normal)
            placeholderText: box.albumVariant ? L10n.localized("搜索壁纸主题或地点...", "Search scenes or places...")
                                              : L10n.localized("搜索主题或地点…", "Search…")
            text: box.rules.searchText
            onTextEdited: box.rules.searchText = text
        }
        InteractiveButton {
            id: clear
            objectName: "clearSearch"
            anchors.verticalCenter: parent.verticalCenter
            visible: box.rules.searchText.length > 0
            hoverScale: Theme.iconHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            contentItem: Symbol {
                name: "xmark.circle.fill"
                size: box.albumVariant ? 12 : 11
                color: Theme.tint(Theme.white, 0.45)
            }
            onClicked: box.rules.clearSearch()
        }
    }
}
