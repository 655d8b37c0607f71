import QtQuick
import Qiro.Components

// The mark of a picture the user imported: a folder and "Local" on a dark
// capsule with a faint outline and a small shadow. Its language is the one
// its creator passes.
Item {
    id: badge

    property bool isEnglish: L10n.isEnglish

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6

    // The shadow: black at 40 %, 1 pt down.
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        anchors.bottomMargin: -1
        radius: height / 2
        color: Theme.tint(Theme.black, 0.2)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.tint(Theme.black, 0.52)
        border.color: Theme.tint(Theme.white, 0.24)
        border.width: 0.7
    }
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
            text: badge.isEnglish ? "Local" : "本地"
            textFormat: Text.PlainText
            color: Theme.tint(Theme.white, 0.94)
            font: Theme.systemFont(10, Font.DemiBold)
        }
    }
}
