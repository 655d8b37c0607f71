import QtQuick
import Qiro.Components
import Qiro.Rules

// A wallpaper of the custom album's picker: its picture with the selection
// mark, and its caption; a click adds it to the album or takes it out.
InteractiveButton {
    id: card

    required property RulesSheetModel rules
    required property string wallpaperID
    required property string plainTitle
    required property string location
    required property string thumbURL
    required property bool isImported
    required property string vol
    required property bool inAlbum

    hoverScale: 1
    pressScale: 1
    hoverBrightness: 0
    padding: 7
    onClicked: card.rules.toggleAlbum(card.wallpaperID)

    contentItem: Column {
        spacing: 7
        Item {
            width: parent.width
            height: 114
            CachedAsyncImage {
                anchors.fill: parent
                radius: 9
                urlString: card.thumbURL
                bundledThumbID: card.wallpaperID
            }
            LocalImportBadge {
                visible: card.isImported
                x: 7
                y: 7
                isEnglish: card.rules.isEnglish
            }
            // In the album: the mint check on a dark disc; else an empty ring.
            Item {
                objectName: "selectionMark"
                anchors { right: parent.right; top: parent.top; margins: 7 }
                width: 24
                height: 24
                Rectangle {
                    anchors.fill: parent
                    visible: card.inAlbum
                    radius: width / 2
                    color: Theme.tint(Theme.black, 0.58)
                    Symbol {
                        anchors.centerIn: parent
                        name: "checkmark.circle.fill"
                        size: 18
                        color: Theme.mint
                    }
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: !card.inAlbum
                    width: 20
                    height: 20
                    radius: 10
                    color: Theme.tint(Theme.black, 0.2)
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: !card.inAlbum
                    width: 18
                    height: 18
                    radius: 9
                    color: "transparent"
                    border.width: 1.4
                    border.color: Theme.tint(Theme.white, 0.55)
                }
            }
        }
        CardCaption {
            x: 3
            width: parent.width - 6
            bottomPadding: 2
            spacing: 2
            rowSpacing: 5
            numberSize: 10.5
            titleSize: 12.5
            vol: card.vol
            title: card.plainTitle
            location: card.location
            isImported: card.isImported
            highlighted: card.inAlbum
        }
    }
    background: Rectangle {
        radius: 12
        color: card.inAlbum ? Theme.tint(Theme.mint, 0.14) : Theme.tint(Theme.white, 0.045)
        border.width: card.inAlbum ? 1.5 : 1
        border.color: card.inAlbum ? Theme.tint(Theme.mint, 0.7) : Theme.tint(Theme.white, 0.09)
    }
}
