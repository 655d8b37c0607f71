import QtQuick
import Qiro.Components

// A section of the grouped form: its title over a rounded frame that holds
// the section's rows in a column.
Column {
    id: section

    property string title: ""
    property bool light: false
    default property alias rows: body.data

    spacing: 6

    Text {
        leftPadding: 4
        text: section.title
        textFormat: Text.PlainText
        color: Theme.secondaryStyle(section.light)
        font: Theme.systemFont(11.5, Font.DemiBold)
    }
    Rectangle {
        width: section.width
        height: body.implicitHeight + 20
        radius: 9
        color: Theme.groupFill(section.light)
        border.color: Theme.groupStroke(section.light)

        Column {
            id: body
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 10
        }
    }
}
