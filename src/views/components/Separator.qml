import QtQuick
import Qiro.Components

// A hairline between groups: horizontal, or vertical with `vertical`.
Rectangle {
    property bool vertical: false

    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: Theme.separator
}
