import QtQuick
import Qiro.Components

// The small spinner of the views: eight spokes, each brighter than the one
// before, turning once a second while shown. The spokes are one picture
// (symbols/spinner.svg, 18 points across), so a view that may show a spinner
// makes one item for it, not one per spoke.
Symbol {
    id: spinner

    name: "spinner"
    size: 18

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: spinner.visible
    }
}
