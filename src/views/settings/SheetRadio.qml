import QtQuick
import QtQuick.Templates as T
import Qiro.Components

// One row of a radio group: a ring, filled while `selected`, and the label.
// Like SheetSwitch it never changes by itself (checkable: false).
T.AbstractButton {
    id: radio

    property bool selected: false
    property bool light: false

    checkable: false
    implicitWidth: ring.width + 8 + label.implicitWidth
    implicitHeight: Math.max(ring.height, label.implicitHeight) + 6

    Rectangle {
        id: ring
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        radius: 7
        color: radio.selected ? Theme.accentFor(radio.light) : "transparent"
        border.color: radio.selected ? Theme.accentFor(radio.light) : Theme.secondaryStyle(radio.light)
        border.width: 1

        Rectangle {
            anchors.centerIn: parent
            visible: radio.selected
            width: 6
            height: 6
            radius: 3
            color: Theme.white
        }
    }
    Text {
        id: label
        anchors { left: ring.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
        text: radio.text
        textFormat: Text.PlainText
        color: Theme.primaryStyle(radio.light)
        font: Theme.systemFont(12.5, Font.Normal)
    }
    PointingHand {}
}
