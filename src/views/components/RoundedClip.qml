import QtQuick
import Qiro.Components

// Clips its children to a rounded rectangle of `radius` (the cards and the
// hero): the children are drawn into a layer that a small shader cuts to the
// rounded shape. The software renderer, which has no shaders, clips to the
// plain rectangle.
Item {
    id: clip

    property real radius: 14

    clip: true
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: ShaderEffect {
        // The layer hands the effect its texture source.
        property ShaderEffectSource source
        readonly property real itemWidth: width
        readonly property real itemHeight: height
        readonly property real radius: (source?.sourceItem as RoundedClip)?.radius ?? 0
        fragmentShader: "qrc:/Qiro/Components/shaders/roundedmask.frag.qsb"
    }
}
