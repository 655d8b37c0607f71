// Instantiator comes with QtQuick's import; qmllint, which does not check
// it, takes the import for unused.
// qmllint disable unused-imports
import QtQuick
// qmllint enable unused-imports
import Qiro.Components
import Qiro.Gallery

// The gallery cards' one context menu, opened for the card clicked: the
// favourite, the displays (with two or more; not during an apply), the
// removal of an import. The gallery window makes it on its first use.
ThemedMenu {
    id: cardMenu

    required property GalleryViewModel model
    property string wallpaperID
    property var entries: ({})
    readonly property bool showsDisplays: entries.showsDisplays === true
    readonly property bool showsRemove: entries.showsRemove === true

    function openFor(id: string) {
        wallpaperID = id
        entries = cardMenu.model.menuEntries(id)
        popup()
    }

    objectName: "cardMenu"

    ThemedMenuItem {
        objectName: "favoriteEntry"
        text: cardMenu.entries.favoriteText ?? ""
        symbol: cardMenu.entries.favoriteSymbol ?? "heart"
        onTriggered: cardMenu.model.toggleFavorite(cardMenu.wallpaperID)
    }
    ThemedMenuSeparator {
        visible: cardMenu.showsDisplays
    }
    // (Instantiator's module is unknown to the linter of Qt 6.4.)
    // qmllint disable
    Instantiator {
        model: cardMenu.showsDisplays ? cardMenu.model.displayEntries : []
        delegate: ThemedMenuItem {
            required property var modelData
            objectName: "displayEntry"
            text: modelData.text
            symbol: "display"
            enabled: !cardMenu.model.isBusy
            onTriggered: cardMenu.model.applyToDisplay(cardMenu.wallpaperID, modelData.id)
        }
        onObjectAdded: (index, object) => cardMenu.insertItem(index + 2, object)
        onObjectRemoved: (index, object) => cardMenu.removeItem(object)
    }
    // qmllint enable
    ThemedMenuSeparator {
        visible: cardMenu.showsRemove
    }
    ThemedMenuItem {
        objectName: "removeEntry"
        visible: cardMenu.showsRemove
        text: L10n.localized("移除本地壁纸", "Remove Local Wallpaper")
        symbol: "trash"
        tint: "#ff453a"
        onTriggered: cardMenu.model.removeImport(cardMenu.wallpaperID)
    }
}
