import QtQuick
import QtQuick.Templates as T
import Qiro.Components

// The feedback every clickable element gives: while the pointer rests on an
// enabled button its label brightens by hoverBrightness and grows to
// hoverScale, while pressed it shrinks to pressScale (hovered or not), and
// the pointer is a pointing hand. A disabled button neither brightens nor
// scales and shows the ordinary pointer. Every use passes all three values
// (see Theme) and its own contentItem and background; the scale and
// brightness follow springs. `help` is shown as a tool tip while hovered.
T.AbstractButton {
    id: control

    required property real hoverScale
    required property real pressScale
    required property real hoverBrightness
    property string help: ""

    readonly property bool isHovered: pointer.hovered

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    // The hover part of the scale and the share of the press in it, each
    // following its own spring.
    property real hoverFactor: enabled && isHovered ? hoverScale : 1
    property real pressShare: enabled && pressed ? 1 : 0
    property real brightness: enabled && isHovered ? hoverBrightness : 0
    Behavior on hoverFactor { SpringAnimation { spring: Theme.hoverSpring; damping: Theme.hoverDamping } }
    Behavior on brightness { SpringAnimation { spring: Theme.hoverSpring; damping: Theme.hoverDamping } }
    Behavior on pressShare { SpringAnimation { spring: Theme.pressSpring; damping: Theme.pressDamping } }

    scale: hoverFactor + (pressScale - hoverFactor) * pressShare

    // Also while disabled, so isHovered is always current.
    PointingHand {
        id: pointer
        pointing: control.enabled
    }

    // The tool tip is made while the pointer rests on a button with help,
    // so a grid of cards does not carry one per button.
    TipLoader {
        text: control.help
        shown: control.help.length > 0 && control.isHovered
    }

    // The brightness needs a shader, which the software renderer lacks.
    layer.enabled: brightness > 0.001 && GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: ShaderEffect {
        // The layer hands the effect its texture source, whose item is the button.
        property ShaderEffectSource source
        readonly property real brightness: (source?.sourceItem as InteractiveButton)?.brightness ?? 0
        fragmentShader: "qrc:/Qiro/Components/shaders/brightness.frag.qsb"
    }
}
