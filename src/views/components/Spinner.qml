pragma ComponentBehavior: Bound
import QtQuick
import Qiro.Components

// The small spinner of the views: eight spokes, each brighter than the one
// before, turning once a second while shown.
Item {
    id: spinner

    property real size: 18
    property color color: Theme.white

    implicitWidth: size
    implicitHeight: size

    Item {
        id: wheel
        anchors.centerIn: parent
        width: 18
        height: 18
        scale: spinner.size / 18

        // The spokes are made when the spinner shows and go when it hides:
        // a window carries many spinners (one per picture still loading,
        // one per button that may become busy) and shows few of them.
        Repeater {
            model: spinner.visible ? 8 : 0
            Rectangle {
                id: spoke
                required property int index
                x: 8
                width: 2
                height: 5
                radius: 1
                color: spinner.color
                opacity: (spoke.index + 1) / 8
                transform: Rotation {
                    origin.x: 1
                    origin.y: 9
                    angle: spoke.index * 45
                }
            }
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
