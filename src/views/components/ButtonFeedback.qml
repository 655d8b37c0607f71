import QtQuick
import Qiro.Components

// The moving part of a button's feedback (InteractiveButton): the springs
// its scale and brightness follow, and its tool tip. The button makes it on
// its first hover or press, so a window of buttons at rest carries none;
// the values start at rest (scale 1, no press, no brightness) and move from
// there once the button binds them to their targets.
Item {
    id: feedback

    property string help: ""
    property bool helpShown: false

    property real hoverFactor: 1
    property real pressShare: 0
    property real brightness: 0
    Behavior on hoverFactor { SpringAnimation { spring: Theme.hoverSpring; damping: Theme.hoverDamping } }
    Behavior on brightness { SpringAnimation { spring: Theme.hoverSpring; damping: Theme.hoverDamping } }
    Behavior on pressShare { SpringAnimation { spring: Theme.pressSpring; damping: Theme.pressDamping } }

    // The tip belongs to the button, the parent.
    TipLoader {
        target: feedback.parent
        text: feedback.help
        shown: feedback.helpShown
    }
}
