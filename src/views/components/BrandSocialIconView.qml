import QtQuick
import Qiro.Components

// The icon of the maker's primary social network (X in English, RedNote in
// Chinese). For now a plain rounded square of the icon's size stands in its
// place.
Rectangle {
    property real size: 14

    implicitWidth: size
    implicitHeight: size
    radius: size * 0.24
    color: Theme.tint(Theme.white, 0.22)
    border.color: Theme.tint(Theme.white, 0.22)
    border.width: Math.max(size * 0.03, 0.6)
}
