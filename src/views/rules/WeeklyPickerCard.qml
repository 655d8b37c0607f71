import QtQuick
import Qiro.Components
import Qiro.Rules

// A wallpaper of the weekly plan's picker: its picture with the weekdays it
// is planned on, and its caption; a click plans it for the weekday in focus.
InteractiveButton {
    id: card

    required property RulesSheetModel rules
    required property string wallpaperID
    required property string plainTitle
    required property string location
    required property string thumbURL
    required property bool isImported
    required property string vol
    required property string dayList
    required property bool onFocusDay

    readonly property bool planned: dayList.length > 0

    hoverScale: 1
    pressScale: 1
    hoverBrightness: 0
    padding: 6
    onClicked: card.rules.planForFocus(card.wallpaperID)

    contentItem: Column {
        spacing: 6
        Item {
            width: parent.width
            height: 102
            CachedAsyncImage {
                anchors.fill: parent
                radius: 8
                urlString: card.thumbURL
                bundledThumbID: card.wallpaperID
            }
            LocalImportBadge {
                visible: card.isImported
                x: 6
                y: 6
                isEnglish: card.rules.isEnglish
            }
            Text {
                objectName: "dayBadge"
                visible: card.planned
                anchors { right: parent.right; top: parent.top; margins: 6 }
                leftPadding: 7
                rightPadding: 7
                topPadding: 2.5
                bottomPadding: 2.5
                text: card.dayList
                textFormat: Text.PlainText
                color: card.onFocusDay ? Theme.black : Theme.mint
                font: Theme.systemFont(10, Font.Bold)
                Rectangle {
                    anchors.fill: parent
                    z: -1
                    radius: height / 2
                    color: card.onFocusDay ? Theme.mint : Theme.tint(Theme.black, 0.72)
                    border.width: card.onFocusDay ? 0 : 0.8
                    border.color: Theme.tint(Theme.mint, 0.45)
                }
            }
        }
        CardCaption {
            x: 2
            width: parent.width - 4
            bottomPadding: 1
            spacing: 1.5
            vol: card.vol
            title: card.plainTitle
            location: card.location
            isImported: card.isImported
            highlighted: card.onFocusDay
        }
    }
    background: Rectangle {
        radius: 11
        color: card.onFocusDay ? Theme.tint(Theme.mint, 0.15) : card.planned ? Theme.tint(Theme.mint, 0.06)
                                                                              : Theme.tint(Theme.white, 0.045)
        border.width: card.onFocusDay ? 1.5 : 1
        border.color: card.onFocusDay ? Theme.tint(Theme.mint, 0.8) : card.planned ? Theme.tint(Theme.mint, 0.32)
                                                                                    : Theme.tint(Theme.white, 0.09)
    }
}
