// The inline Component needs QtQuick's import when the file loads; qmllint
// takes the import for unused.
// qmllint disable unused-imports
import QtQuick
// qmllint enable unused-imports
import QtQuick.Controls
import Qiro.Components

// The per-display menu: "Apply to All Displays", a separator, then "Only on
// <name>" for each connected display. `entries` are the view model's
// display entries ({text, target}); the menu tells which was chosen. The
// display entries are made anew whenever `entries` changes (items made
// outside a menu join it only through its insert and remove calls).
Menu {
    id: menu

    property var entries: []

    signal allDisplaysChosen()
    signal displayChosen(var target)

    onEntriesChanged: rebuild()
    Component.onCompleted: rebuild()

    function rebuild() {
        while (menu.count > 2)
            menu.takeItem(2).destroy()
        for (let i = 0; i < menu.entries.length; ++i) {
            const target = menu.entries[i].target
            const item = displayEntry.createObject(null, { text: menu.entries[i].text }) as MenuItem
            item.triggered.connect(() => menu.displayChosen(target))
            menu.addItem(item)
        }
    }

    MenuItem {
        objectName: "allDisplays"
        text: L10n.localized("应用到全部显示器", "Apply to All Displays")
        icon.source: "image://symbol/rectangle.on.rectangle/000000"
        onTriggered: menu.allDisplaysChosen()
    }
    MenuSeparator {}

    Component {
        id: displayEntry
        MenuItem {
            icon.source: "image://symbol/display/000000"
        }
    }
}
