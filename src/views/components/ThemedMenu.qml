import QtQuick
import QtQuick.Controls
import Qiro.Components

// A menu in the dark windows' own colours: a dark rounded panel with a thin
// light outline. Its entries are ThemedMenuItem and ThemedMenuSeparator.
Menu {
    id: menu

    topPadding: 5
    bottomPadding: 5
    leftPadding: 5
    rightPadding: 5

    background: Rectangle {
        implicitWidth: 220
        implicitHeight: 30
        radius: 8
        color: Theme.hudFill
        border.color: Theme.tint(Theme.white, 0.16)
        border.width: 1

        // A soft shadow beneath.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.margins: -2
            anchors.topMargin: 2
            radius: 10
            color: Theme.tint(Theme.black, 0.3)
        }
    }
}
