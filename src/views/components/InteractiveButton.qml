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

    hoverEnabled: true
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    // The hover part of the scale and the share of the press in it, and
    // the brightness: at rest until the first hover or press makes the
    // springs (ButtonFeedback) and the tool tip, then following them.
    property real hoverFactor: 1
    property real pressShare: 0
    property real brightness: 0
    property Item feedback: null

    scale: hoverFactor + (pressScale - hoverFactor) * pressShare

    function makeFeedback() {
        if (control.feedback !== null)
            return
        const made = Qt.createComponent("ButtonFeedback.qml").createObject(control) as ButtonFeedback
        if (made === null)
            return
        // Bound once made, so the springs move from rest to the targets.
        made.hoverFactor = Qt.binding(() => control.enabled && control.isHovered ? control.hoverScale : 1)
        made.brightness = Qt.binding(() => control.enabled && control.isHovered ? control.hoverBrightness : 0)
        made.pressShare = Qt.binding(() => control.enabled && control.pressed ? 1 : 0)
        control.hoverFactor = Qt.binding(() => made.hoverFactor)
        control.brightness = Qt.binding(() => made.brightness)
        control.pressShare = Qt.binding(() => made.pressShare)
        // The tool tip is made while the pointer rests on a button with help,
        // so a grid of cards does not carry one per button.
        made.help = Qt.binding(() => control.help)
        made.helpShown = Qt.binding(() => control.help.length > 0 && control.isHovered)
        control.feedback = made
    }
    onIsHoveredChanged: if (isHovered) makeFeedback()
    onPressedChanged: if (pressed) makeFeedback()

    // The hover state and the pointing hand, also while disabled, so
    // isHovered is always current.
    ButtonPointer {
        id: pointer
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
