import QtQuick
import Qiro.Components

// An icon-only button: a symbol on a filled, outlined circle (or rounded
// square with `radius`), with the button feedback (InteractiveButton). A
// fill and stroke of opacity 0 leave the symbol alone (a plain button).
// A disabled button is dimmed.
InteractiveButton {
    id: button

    required property string symbol
    property real symbolSize: 13
    property color symbolColor: Theme.white
    property color fill: Theme.tint(Theme.white, Theme.fieldFillOpacity)
    property color stroke: Theme.tint(Theme.white, Theme.fieldStrokeOpacity)
    property real strokeWidth: 0.8
    // Corner radius; below 0: a circle.
    property real radius: -1

    padding: 6
    opacity: enabled ? 1 : 0.55

    contentItem: Item {
        implicitWidth: button.symbolSize
        implicitHeight: button.symbolSize

        Symbol {
            anchors.centerIn: parent
            name: button.symbol
            size: button.symbolSize
            color: button.symbolColor
        }
    }

    background: Rectangle {
        radius: button.radius < 0 ? Math.min(width, height) / 2 : button.radius
        color: button.fill
        // Keyboard focus shows as a mint outline.
        border.color: button.visualFocus ? Theme.tint(Theme.mint, 0.75) : button.stroke
        border.width: button.visualFocus ? 1.2 : button.stroke.a > 0 ? button.strokeWidth : 0
    }
}
