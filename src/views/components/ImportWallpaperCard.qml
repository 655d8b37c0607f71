import QtQuick
import Qiro.Components

// The dashed tile among the grid's cards that opens the import panel: a
// round icon, a title and a two-line hint on a faint rounded rectangle with
// a dashed outline; hovering turns the icon, fill and outline mint over
// 0.16 s. It takes the width it is given and a height of width / 1.6.
InteractiveButton {
    id: card

    readonly property real hoverProgress: isHovered ? 1 : 0
    property real shownHover: hoverProgress
    // Eased in and out (SmoothedAnimation's curve).
    Behavior on shownHover { SmoothedAnimation { duration: 160; velocity: -1 } }

    hoverScale: Theme.tileHoverScale
    pressScale: Theme.pressScale
    hoverBrightness: Theme.hoverBrightness
    implicitWidth: 260
    implicitHeight: width / 1.6
    padding: 10

    function mix(a: color, b: color, t: real): color {
        return Qt.rgba(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t)
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: 10

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 44
                height: 44
                radius: 22
                color: card.mix(Theme.tint(Theme.white, 0.07), Theme.tint(Theme.mint, 0.18), card.shownHover)
                Symbol {
                    anchors.centerIn: parent
                    name: "photo.badge.plus"
                    size: 22
                    color: card.mix(Theme.tint(Theme.white, 0.78), Theme.mint, card.shownHover)
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.localized("导入本地壁纸", "Import Local Wallpaper")
                    textFormat: Text.PlainText
                    color: Theme.white
                    font: Theme.systemFont(14, Font.DemiBold)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.localized("支持 JPG / PNG / WebP / HEIC\n点击选择或直接拖拽图片到这里",
                                         "Supports JPG / PNG / WebP / HEIC\nClick to choose or drag & drop here")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 16
                    color: Theme.tint(Theme.white, 0.58)
                    font: Theme.systemFont(11.5, Font.Normal)
                }
            }
        }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: card.mix(Theme.tint(Theme.white, 0.025), Theme.tint(Theme.mint, 0.06), card.shownHover)
        }
        DashedOutline {
            anchors.fill: parent
            radius: 14
            lineWidth: 1.2
            dashLength: 6
            gapLength: 5
            color: card.mix(Theme.tint(Theme.white, 0.16), Theme.tint(Theme.mint, 0.6), card.shownHover)
        }
    }
}
