import QtQuick
import Qiro.Components

// A text button of the settings and social sheets in their light or dark
// style: plain (a soft fill), prominent (the accent) or destructive (red
// text). Disabled, every style is a dimmed plain button in grey text, so a
// prominent one no longer looks like the action to take.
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
    textFont: Theme.systemFont(12, Font.Medium)
    textColor: !enabled ? Theme.tertiaryStyle(light)
                        : prominent ? Theme.white
                        : destructive ? Qt.rgba(1, 0.27, 0.23, 1) : Theme.primaryStyle(light)
    fill: prominent && enabled ? Theme.accentFor(light) : Theme.controlFill(light)
    stroke: prominent && enabled ? "transparent" : Theme.groupStroke(light)
}
