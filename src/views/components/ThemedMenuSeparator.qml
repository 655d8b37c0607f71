import QtQuick
import QtQuick.Controls
import Qiro.Components

// The line between groups of a ThemedMenu; a hidden one takes no room.
MenuSeparator {
    height: visible ? implicitHeight : 0
    topPadding: 4
    bottomPadding: 4
    leftPadding: 8
    rightPadding: 8
    contentItem: Rectangle {
        implicitWidth: 180
        implicitHeight: 1
        color: Theme.separator
    }
}
