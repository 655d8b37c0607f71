import QtQuick
import QtQuick.Templates as T
import Qiro.Components

// A chip or pill that keeps its own look: a text on a filled capsule (or
// rounded rectangle with `radius`), selected in mint; the pointing hand.
T.AbstractButton {
    id: chip

    property bool selected: false
    property bool monospaced: false
    property real fontSize: 11
    property color selectedText: Theme.mint
    property color plainText: Theme.tint(Theme.white, 0.68)
    property color selectedFill: Theme.tint(Theme.mint, 0.16)
    property color plainFill: Theme.tint(Theme.white, 0.06)
    // Corner radius; below 0: a capsule.
    property real radius: -1
    property int textAlignment: Text.AlignHCenter

    leftPadding: 9
    rightPadding: 9
    topPadding: 4
    bottomPadding: 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Text {
        text: chip.text
        textFormat: Text.PlainText
        horizontalAlignment: chip.textAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: chip.selected ? chip.selectedText : chip.plainText
        font: chip.monospaced ? Theme.monoFont(chip.fontSize, chip.selected ? Font.DemiBold : Font.Normal)
                              : Theme.systemFont(chip.fontSize, chip.selected ? Font.DemiBold : Font.Normal)
    }
    background: Rectangle {
        radius: chip.radius < 0 ? height / 2 : chip.radius
        color: chip.selected ? chip.selectedFill : chip.plainFill
        border.color: chip.visualFocus ? Theme.tint(Theme.mint, 0.75) : "transparent"
        border.width: chip.visualFocus ? 1.2 : 0
    }
    PointingHand {}
}
