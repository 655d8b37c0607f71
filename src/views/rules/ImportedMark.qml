import QtQuick
import Qiro.Components

// The mark of a picture imported from disk on the picker cards: a folder
// and "Local" on a dark capsule.
Rectangle {
    id: mark

    required property bool isEnglish

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Theme.tint(Theme.black, 0.52)
    border.color: Theme.tint(Theme.white, 0.24)
    border.width: 0.7

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3.5

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "folder.fill"
            size: 10
            color: Theme.tint(Theme.white, 0.94)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: mark.isEnglish ? "Local" : "本地"
            textFormat: Text.PlainText
            color: Theme.tint(Theme.white, 0.94)
            font: Theme.systemFont(10, Font.DemiBold)
        }
    }
}
