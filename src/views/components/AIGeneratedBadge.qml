import QtQuick
import Qiro.Components

// The mark of a wallpaper rendered by AI: a white four-point star (15 pt
// when compact, else 13 pt) with a small shadow, and its help text.
Item {
    id: badge

    property bool compact: false
    readonly property real side: compact ? 15 : 13

    implicitWidth: side
    implicitHeight: side

    // The shadow: black at 55 %, 1 pt down.
    FourPointStarShape {
        x: -0.75
        y: 0.25
        width: badge.side + 1.5
        height: badge.side + 1.5
        color: Theme.tint(Theme.black, 0.3)
    }
    FourPointStarShape {
        y: 1
        width: badge.side
        height: badge.side
        color: Theme.tint(Theme.black, 0.4)
    }
    FourPointStarShape {
        anchors.fill: parent
        color: Theme.tint(Theme.white, 0.92)
    }

    HoverHandler { id: hover }
    // The tool tip is made while the pointer rests on the badge.
    TipLoader {
        text: L10n.localized("AI 原创 4K 渲染壁纸", "Original AI-rendered 4K wallpaper")
        shown: hover.hovered
    }
}
