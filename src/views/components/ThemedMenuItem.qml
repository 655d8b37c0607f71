import QtQuick
import QtQuick.Controls
import Qiro.Components

// An entry of a ThemedMenu: the symbol `symbol` (one of ours, none when
// empty) and the text, light on the menu's dark panel, on a faint light
// highlight while the pointer rests on it. `tint` colours both (a removal
// is red). A hidden entry takes no room.
MenuItem {
    id: entry

    property string symbol: ""
    property color tint: Theme.primaryText

    height: visible ? implicitHeight : 0
    leftPadding: 10
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    opacity: enabled ? 1 : 0.45

    contentItem: Row {
        spacing: 8
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: entry.symbol.length > 0
            name: entry.symbol
            size: 14
            color: entry.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.text
            textFormat: Text.PlainText
            color: entry.tint
            font: Theme.systemFont(13, Font.Normal)
        }
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 28
        radius: 5
        color: entry.highlighted && entry.enabled ? Theme.tint(Theme.white, 0.1) : "transparent"
    }
}
