import QtQuick
import QtQuick.Layouts
import Qiro.Components

// The per-display list of the settings sheet: its heading, then one row per
// display with the display's name and its wallpaper's title (or the
// unassigned text). `rows` are maps of name, wallpaper and isAssigned.
Column {
    id: list

    property bool light: false
    property var rows: []

    topPadding: 2
    bottomPadding: 2
    spacing: 4

    Text {
        text: L10n.localized("当前多显示器独立壁纸：", "Per-display wallpaper assignments:")
        textFormat: Text.PlainText
        color: Theme.secondaryStyle(list.light)
        font: Theme.systemFont(11, Font.Medium)
    }
    Repeater {
        model: list.rows
        // The rows read the list around them (qmllint of Qt 6.4 takes that
        // for unqualified access).
        // qmllint disable unqualified
        delegate: RowLayout {
            id: displayRow
            required property var modelData
            width: list.width

            Text {
                Layout.fillWidth: true
                text: displayRow.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryStyle(list.light)
                font: Theme.systemFont(11.5, Font.Normal)
            }
            Text {
                text: displayRow.modelData.wallpaper
                textFormat: Text.PlainText
                color: Theme.secondaryStyle(list.light)
                font: Theme.systemFont(11, Font.Normal)
            }
        }
        // qmllint enable unqualified
    }
}
