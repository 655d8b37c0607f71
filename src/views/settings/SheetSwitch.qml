import QtQuick
import QtQuick.Templates as T
import Qiro.Components

// A switch row: the label, then the switch. It shows `on` and never flips by
// itself (checkable: false): the owner writes the new value in onClicked and
// `on` follows the service, so a refused change shows as it really is.
T.AbstractButton {
    id: row

    property bool on: false
    property bool light: false

    checkable: false
    implicitWidth: label.implicitWidth + track.width + 12
    implicitHeight: Math.max(label.implicitHeight, track.height) + 8

    Text {
        id: label
        anchors { left: parent.left; right: track.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.primaryStyle(row.light)
        font: Theme.systemFont(12.5, Font.Normal)
    }
    Rectangle {
        id: track
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        width: 32
        height: 18
        radius: 9
        color: row.on ? Theme.accentFor(row.light) : Theme.controlFill(row.light)
        border.color: Theme.groupStroke(row.light)

        Rectangle {
            x: row.on ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: Theme.white
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    PointingHand {}
}
