import QtQuick
import QtQuick.Controls
import Qiro.Components

// A tool tip in the dark windows' own colours: light text on a dark
// rounded panel, shown after the usual rest of the pointer. Long texts wrap
// within 380 points.
ToolTip {
    id: tip

    objectName: "toolTip"
    delay: 600
    width: Math.min(implicitWidth, 380)
    leftPadding: 9
    rightPadding: 9
    topPadding: 5
    bottomPadding: 5

    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.primaryText
        font: Theme.systemFont(12, Font.Normal)
    }

    background: Rectangle {
        radius: 6
        color: Theme.hudFill
        border.color: Theme.tint(Theme.white, 0.16)
        border.width: 1
    }
}
