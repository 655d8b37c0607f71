import QtQuick
import Qiro.Components

// A button with a text label: an optional leading item (`leading`, a
// component such as an icon) or symbol, then the text, in a row on a filled,
// outlined capsule (or rounded rectangle with `radius`), with the button
// feedback (InteractiveButton). While `busy` a spinner stands in for the
// leading item and the symbol. A disabled button is dimmed.
InteractiveButton {
    id: button

    property string symbol: ""
    property real symbolSize: 12
    property color symbolColor: textColor
    property Component leading: null
    property bool busy: false
    property color textColor: Theme.white
    property font textFont: Theme.systemFont(12, Font.Medium)
    property color fill: Theme.tint(Theme.white, Theme.fieldFillOpacity)
    property color stroke: Theme.tint(Theme.white, Theme.fieldStrokeOpacity)
    property real strokeWidth: 0.8
    // Corner radius; below 0: a capsule.
    property real radius: -1
    spacing: 5
    opacity: enabled ? 1 : 0.55

    leftPadding: 9
    rightPadding: 9
    topPadding: 5
    bottomPadding: 5

    contentItem: Row {
        spacing: button.spacing

        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: button.busy
            visible: active
            sourceComponent: Spinner {}
            onLoaded: {
                const spinner = item as Spinner
                spinner.size = Qt.binding(() => button.symbolSize)
                spinner.color = Qt.binding(() => button.textColor)
            }
        }
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: button.leading !== null && !button.busy
            visible: active
            sourceComponent: button.leading
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.symbol.length > 0 && !button.busy
            name: button.symbol
            size: button.symbolSize
            color: button.symbolColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            color: button.textColor
            font: button.textFont
        }
    }

    background: Rectangle {
        radius: button.radius < 0 ? height / 2 : button.radius
        color: button.fill
        // Keyboard focus shows as a mint outline.
        border.color: button.visualFocus ? Theme.tint(Theme.mint, 0.75) : button.stroke
        border.width: button.visualFocus ? 1.2 : button.stroke.a > 0 ? button.strokeWidth : 0
    }
}
