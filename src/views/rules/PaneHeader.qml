import QtQuick
import Qiro.Components

// The header row of a picker pane: the title and its count capsule, then
// the pane's buttons (its children) at the right. Where the pane is too
// narrow for one row (a sheet at its smallest), the buttons go to a second
// row below the title, wrapping again when they still do not fit.
Item {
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
    readonly property real gap: 8
    readonly property bool stacked: width < titleRow.implicitWidth + gap + buttonsWidth

    // No width of its own to ask for: it takes the pane's.
    implicitHeight: stacked ? titleRow.implicitHeight + 7 + buttonFlow.implicitHeight
                            : Math.max(titleRow.implicitHeight, buttonFlow.implicitHeight)

    Row {
        id: titleRow
        y: header.stacked ? 0 : (header.height - height) / 2
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            textFormat: Text.PlainText
            color: Theme.white
            font: Theme.systemFont(header.titleSize, Font.DemiBold)
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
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
    }
    Flow {
        id: buttonFlow
        objectName: "paneButtons"
        // Beside the title at the right, or the whole width below it.
        width: header.stacked ? header.width : header.buttonsWidth
        x: header.stacked ? 0 : header.width - width
        y: header.stacked ? titleRow.implicitHeight + 7 : (header.height - height) / 2
        spacing: 8
    }
}
