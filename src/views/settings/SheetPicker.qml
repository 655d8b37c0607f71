pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Qiro.Components

// A pop-up picker of the sheets in their light or dark style, its list too
// (the sheet's colours, the chosen row in the accent, the row under the
// pointer or the keys highlighted). It shows `currentIndex` as the owner
// binds it and writes nothing itself: the owner stores the choice in
// onActivated, and the binding follows the service.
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

    delegate: ItemDelegate {
        id: row
        required property int index
        required property string modelData
        objectName: "pickerRow" + row.index
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: 26
        leftPadding: 10
        rightPadding: 10
        highlighted: picker.highlightedIndex === row.index
        contentItem: Text {
            text: row.modelData
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: row.highlighted ? Theme.white
                   : row.index === picker.currentIndex ? Theme.accentFor(picker.light)
                   : Theme.primaryStyle(picker.light)
            font: Theme.systemFont(12, row.index === picker.currentIndex ? Font.DemiBold : Font.Normal)
        }
        background: Rectangle {
            radius: 5
            color: row.highlighted ? Theme.accentFor(picker.light) : "transparent"
        }
    }
    // The list keeps its own view of the rows; only its ground is ours.
    popup.padding: 1
    popup.y: picker.height + 3
    popup.background: Rectangle {
        objectName: "pickerListBackground"
        radius: 7
        color: picker.light ? Theme.lightSheetTop : Theme.hudFill
        border.width: 1
        border.color: picker.light ? Qt.rgba(0, 0, 0, 0.14) : Theme.tint(Theme.white, 0.14)
    }

    PointingHand {}
}
