// Instantiator comes with QtQuick's import; qmllint, which does not check
// it, takes the import for unused.
// qmllint disable unused-imports
import QtQuick
// qmllint enable unused-imports
import Qiro.Components

// The per-display menu: "Apply to All Displays", a separator, then "Only on
// <name>" for each connected display. `entries` are the view model's
// display entries ({text, target}); the menu tells which was chosen. The
// entries change only when the displays or the language change, and only
// the entries that changed are made anew, so a hero that moves on while
// the menu is open leaves the entries (and a click on one) alone.
ThemedMenu {
    id: menu

    property var entries: []

    signal allDisplaysChosen()
    signal displayChosen(var target)

    ThemedMenuItem {
        objectName: "allDisplays"
        text: L10n.localized("应用到全部显示器", "Apply to All Displays")
        symbol: "rectangle.on.rectangle"
        onTriggered: menu.allDisplaysChosen()
    }
    ThemedMenuSeparator {}

    // (Instantiator's module is unknown to the linter of Qt 6.4.)
    // qmllint disable
    Instantiator {
        model: menu.entries
        delegate: ThemedMenuItem {
            required property var modelData
            objectName: "displayEntry"
            text: modelData.text
            symbol: "display"
            onTriggered: menu.displayChosen(modelData.target)
        }
        onObjectAdded: (index, object) => menu.insertItem(index + 2, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
    // qmllint enable
}
