import QtQuick
import QtQuick.Shapes
import Qiro.Components

// Shown while files are dragged over the window: a dark veil and a card
// saying that dropping imports them. It takes no pointer events.
Item {
    id: overlay

    Rectangle {
        anchors.fill: parent
        color: Theme.tint(Theme.black, 0.55)
    }

    Item {
        id: card
        anchors.centerIn: parent
        width: column.implicitWidth + 72
        height: column.implicitHeight + 56

        Rectangle {
            anchors.fill: parent
            radius: Theme.overlayRadius
            color: Theme.materialFill
        }

        // A dashed mint outline (8 on, 6 off, 2 wide).
        Shape {
            anchors.fill: parent
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: Theme.tint(Theme.mint, 0.7)
                strokeWidth: 2
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 3]
                fillColor: "transparent"
                startX: Theme.overlayRadius
                startY: 1
                PathLine { x: card.width - Theme.overlayRadius; y: 1 }
                PathArc {
                    x: card.width - 1; y: Theme.overlayRadius
                    radiusX: Theme.overlayRadius - 1; radiusY: Theme.overlayRadius - 1
                }
                PathLine { x: card.width - 1; y: card.height - Theme.overlayRadius }
                PathArc {
                    x: card.width - Theme.overlayRadius; y: card.height - 1
                    radiusX: Theme.overlayRadius - 1; radiusY: Theme.overlayRadius - 1
                }
                PathLine { x: Theme.overlayRadius; y: card.height - 1 }
                PathArc {
                    x: 1; y: card.height - Theme.overlayRadius
                    radiusX: Theme.overlayRadius - 1; radiusY: Theme.overlayRadius - 1
                }
                PathLine { x: 1; y: Theme.overlayRadius }
                PathArc {
                    x: Theme.overlayRadius; y: 1
                    radiusX: Theme.overlayRadius - 1; radiusY: Theme.overlayRadius - 1
                }
            }
        }

        Column {
            id: column
            anchors.centerIn: parent
            spacing: 12

            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "photo.badge.plus"
                size: 46
                color: Theme.mint
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.localized("松开以导入本地壁纸图片", "Drop to Import Local Wallpapers")
                textFormat: Text.PlainText
                color: Theme.white
                font: Theme.systemFont(16, Font.Bold)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.localized("支持 JPG / PNG / WebP / HEIC 及动态 .heic",
                                     "Supports JPG, PNG, WebP, HEIC & Dynamic .heic")
                textFormat: Text.PlainText
                color: Theme.tint(Theme.white, 0.72)
                font: Theme.systemFont(12.5, Font.Normal)
            }
        }
    }
}
