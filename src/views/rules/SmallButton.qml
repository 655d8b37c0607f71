import QtQuick
import Qiro.Components

// A bordered button at the small size: an optional symbol and a text on a
// rounded rectangle; dimmed while disabled.
CapsuleButton {
    hoverScale: Theme.labelHoverScaleSmall
    pressScale: Theme.pressScale
    hoverBrightness: Theme.hoverBrightness
    radius: 5
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    symbolSize: 10
    textFont: Theme.systemFont(11, Font.Medium)
    textColor: Theme.white
    fill: Theme.tint(Theme.white, 0.1)
    stroke: Theme.tint(Theme.white, 0.14)
    opacity: enabled ? 1 : 0.4
}
