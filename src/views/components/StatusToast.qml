pragma ComponentBehavior: Bound
import QtQuick
import Qiro.Components

// The store's status message: a capsule 14 below the top edge with a mint
// check, or an orange warning mark when the message tells of a failure. It
// comes in from the top with a fade and leaves the same way (spring).
Item {
    id: toast

    // The message ("" while none is shown) and whether it tells of a failure.
    required property string text
    required property bool isError

    // What the capsule shows; kept while it leaves.
    property string shownText: ""
    property bool shownIsError: false
    readonly property bool showing: text.length > 0

    onTextChanged: if (text.length > 0) { shownText = text; shownIsError = isError }
    onIsErrorChanged: if (text.length > 0) shownIsError = isError

    implicitHeight: capsule.height + 14

    // How far in: 1 shown, 0 gone.
    property real presence: showing ? 1 : 0
    Behavior on presence { SpringAnimation { spring: Theme.toastSpring; damping: Theme.toastDamping } }

    Item {
        id: capsule
        objectName: "toastCapsule"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 14 - (1 - toast.presence) * (height + 14)
        width: row.implicitWidth + 32
        height: row.height + 18
        visible: toast.presence > 0.01
        opacity: Math.max(0, Math.min(1, toast.presence))

        // The shadow: black at 45 %, 6 down, soft edges from layered rounds.
        Repeater {
            model: 4
            Rectangle {
                id: shade
                required property int index
                x: -(shade.index + 1) * 2
                y: 6 - (shade.index + 1) * 2 + 2
                width: capsule.width + (shade.index + 1) * 4
                height: capsule.height + (shade.index + 1) * 4
                radius: Math.min(height / 2, 19 + (shade.index + 1) * 2)
                color: Theme.tint(Theme.black, Theme.shadowOpacity / 6)
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: Math.min(height / 2, 19)
            color: Theme.materialFill
            border.color: Theme.tint(Theme.white, 0.18)
            border.width: 1
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            Symbol {
                objectName: "toastMark"
                anchors.verticalCenter: parent.verticalCenter
                name: toast.shownIsError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                size: 14
                color: toast.shownIsError ? Theme.orange : Theme.mint
            }
            Text {
                objectName: "toastText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, toast.width - 120)
                text: toast.shownText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.white
                font: Theme.systemFont(12.5, Font.Medium)
            }
        }
    }
}
