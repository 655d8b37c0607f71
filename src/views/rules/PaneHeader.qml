import QtQuick
import QtQuick.Layouts
import Qiro.Components

// The header row of a picker pane: the title and its count capsule, then
// the pane's buttons (its children) at the right. Where the pane is too
// narrow for one row (a sheet at its smallest), the buttons go to a second
// row below the title, wrapping again when they still do not fit.
GridLayout {
    id: header

    required property string title
    required property string countText
    property string countName: ""
    property real titleSize: 13
    default property alias buttons: buttonFlow.data

    // What the visible buttons need side by side.
    readonly property real buttonsWidth: {
        let width = 0
        let count = 0
        for (let i = 0; i < buttonFlow.children.length; ++i) {
            const button = buttonFlow.children[i]
            if (button.visible) {
                width += button.implicitWidth
                ++count
            }
        }
        return width + Math.max(0, count - 1) * buttonFlow.spacing
    }
    readonly property bool stacked: width < titleRow.implicitWidth + columnSpacing + buttonsWidth

    columns: stacked ? 1 : 2
    columnSpacing: 8
    rowSpacing: 7

    RowLayout {
        id: titleRow
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: header.title
            textFormat: Text.PlainText
            color: Theme.white
            font: Theme.systemFont(header.titleSize, Font.DemiBold)
        }
        Rectangle {
            implicitWidth: count.implicitWidth + 16
            implicitHeight: count.implicitHeight + 5
            radius: height / 2
            color: Theme.tint(Theme.mint, 0.14)
            Text {
                id: count
                objectName: header.countName
                anchors.centerIn: parent
                text: header.countText
                textFormat: Text.PlainText
                color: Theme.mint
                font: Theme.monoFont(11, Font.DemiBold)
            }
        }
        Item { Layout.fillWidth: true }
    }
    Flow {
        id: buttonFlow
        objectName: "paneButtons"
        Layout.fillWidth: header.stacked
        Layout.preferredWidth: header.stacked ? -1 : header.buttonsWidth
        spacing: 8
    }
}
