import QtQuick
import QtQuick.Layouts
import Qiro.Components

// A row of the form: a title over an optional subtitle, then its buttons
// (the row's children) on the trailing side.
RowLayout {
    id: row

    property bool light: false
    property string title: ""
    property font titleFont: Theme.systemFont(12.5, Font.Normal)
    property string subtitle: ""
    property color subtitleColor: Theme.secondaryStyle(light)
    property font subtitleFont: Theme.systemFont(11, Font.Normal)
    property int subtitleElide: Text.ElideRight
    default property alias buttons: trailing.data

    spacing: 10

    Column {
        Layout.fillWidth: true
        spacing: 2

        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.primaryStyle(row.light)
            font: row.titleFont
        }
        Text {
            width: parent.width
            visible: row.subtitle.length > 0
            text: row.subtitle
            textFormat: Text.PlainText
            maximumLineCount: row.subtitleElide === Text.ElideMiddle ? 1 : 3
            wrapMode: row.subtitleElide === Text.ElideMiddle ? Text.NoWrap : Text.WordWrap
            elide: row.subtitleElide
            color: row.subtitleColor
            font: row.subtitleFont
        }
    }
    Row {
        id: trailing
        spacing: 6
    }
}
