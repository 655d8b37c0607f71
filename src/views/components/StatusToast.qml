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
        width: content.implicitWidth + 32
        height: content.implicitHeight + 18
        visible: toast.presence > 0.01
        opacity: Math.max(0, Math.min(1, toast.presence))

        // What the capsule draws, made while a message shows or leaves.
        // The loaded item reads the items around it (qmllint of Qt 6.4 takes
        // that for unqualified access; bound components do not build in a Loader).
        // qmllint disable unqualified
        Loader {
            id: content
            anchors.fill: parent
            active: toast.showing || capsule.visible
            sourceComponent: Item {
                implicitWidth: row.implicitWidth
                implicitHeight: row.height

                // The shadow: black at 45 %, 6 down, soft edges from layered rounds.
                component Shade: Rectangle {
                    required property int step
                    x: -step * 2
                    y: 6 - step * 2 + 2
                    width: capsule.width + step * 4
                    height: capsule.height + step * 4
                    radius: Math.min(height / 2, 19 + step * 2)
                    color: Theme.tint(Theme.black, Theme.shadowOpacity / 6)
                }
                Shade { step: 1 }
                Shade { step: 2 }
                Shade { step: 3 }
                Shade { step: 4 }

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
        // qmllint enable unqualified
    }
}
