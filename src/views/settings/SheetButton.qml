import QtQuick
import Qiro.Components

// A text button of the settings and social sheets in their light or dark
// style: plain (a soft fill), prominent (the accent) or destructive (red
// text).
CapsuleButton {
    id: button

    property bool light: false
    property bool prominent: false
    property bool destructive: false

    hoverScale: Theme.labelHoverScaleSmall
    pressScale: Theme.pressScale
    hoverBrightness: Theme.hoverBrightness
    radius: 6
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    opacity: enabled ? 1 : 0.45
    textFont: Theme.systemFont(12, Font.Medium)
    textColor: prominent ? Theme.white
                         : destructive ? Qt.rgba(1, 0.27, 0.23, 1) : Theme.primaryStyle(light)
    fill: prominent ? Theme.accentFor(light) : Theme.controlFill(light)
    stroke: prominent ? "transparent" : Theme.groupStroke(light)
}
