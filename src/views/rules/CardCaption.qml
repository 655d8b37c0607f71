import QtQuick
import Qiro.Components

// A picker card's caption: the number (not for imports) and the title,
// then the location; highlighted in mint and semibold.
Column {
    id: caption

    required property string vol
    required property string title
    required property string location
    required property bool isImported
    property bool highlighted: false
    property real rowSpacing: 4
    property real numberSize: 10
    property real titleSize: 12

    Row {
        width: caption.width
        spacing: caption.rowSpacing
        Text {
            id: number
            visible: !caption.isImported
            anchors.verticalCenter: parent.verticalCenter
            text: caption.vol
            textFormat: Text.PlainText
            color: caption.highlighted ? Theme.mint : Theme.tint(Theme.white, 0.5)
            font: Theme.monoFont(caption.numberSize, Font.DemiBold)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: caption.width - (number.visible ? number.width + caption.rowSpacing : 0)
            text: caption.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.white
            font: Theme.systemFont(caption.titleSize, caption.highlighted ? Font.DemiBold : Font.Medium)
        }
    }
    Text {
        width: caption.width
        text: caption.location
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.tint(Theme.white, 0.48)
        font: Theme.systemFont(caption.numberSize, Font.Normal)
    }
}
