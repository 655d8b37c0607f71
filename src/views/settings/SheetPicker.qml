import QtQuick
import QtQuick.Controls
import Qiro.Components

// A pop-up picker of the sheets in their light or dark style. It shows
// `currentIndex` as the owner binds it and writes nothing itself: the owner
// stores the choice in onActivated, and the binding follows the service.
ComboBox {
    id: picker

    property bool light: false

    implicitHeight: 26
    font: Theme.systemFont(12, Font.Normal)
    leftPadding: 10
    rightPadding: 24

    contentItem: Text {
        text: picker.displayText
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: Theme.primaryStyle(picker.light)
        font: picker.font
    }
    indicator: Text {
        x: picker.width - width - 9
        anchors.verticalCenter: picker.verticalCenter
        text: "▾"
        color: Theme.secondaryStyle(picker.light)
        font: Theme.systemFont(11, Font.Normal)
    }
    background: Rectangle {
        radius: 6
        color: Theme.controlFill(picker.light)
        border.color: Theme.groupStroke(picker.light)
    }

    PointingHand {}
}
