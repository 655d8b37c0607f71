pragma ComponentBehavior: Bound
import QtQuick
import Qiro.Components

// A running download's progress: a dark disc, a faint track, the green arc
// from 12 o'clock clockwise and a green square in the middle, with a soft
// shadow. The arc shows `progress` within 0.04 to 1 (shownFraction, which is
// also what a value that is not a number shows) and follows it linearly
// over 0.12 s. The hero's pill uses 18 pt with line width 2.2, the card
// 24 pt with 2.6.
Item {
    id: ring

    property real progress: 0
    property real size: 24
    property real lineWidth: 2.6
    readonly property real shownFraction: art.shownFraction

    implicitWidth: size
    implicitHeight: size

    // The shadow: black at 45 %, about 4 pt soft, 1 pt down.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 1
            width: ring.size + 2 + index * 2.5
            height: width
            radius: width / 2
            color: Theme.tint(Theme.black, 0.45 / (3 + index * 2))
        }
    }

    DownloadRingArt {
        id: art
        anchors.fill: parent
        progress: ring.progress
        lineWidth: ring.lineWidth
    }
}
