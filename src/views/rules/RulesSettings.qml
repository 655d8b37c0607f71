pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qiro.Components
import Qiro.Rules

// The settings stack of the rules sheet: the master switch, the pool album
// (section 1) and the schedule (section 2), normal or compact (in the split
// pane's 332-wide column). Sections 1 and 2 dim to 0.78 while rotation is
// off and stay usable.
Column {
    id: stack

    required property RulesSheetModel rules
    property bool compact: false

    spacing: 16

    // --- Master switch -------------------------------------------------------
    Rectangle {
        id: masterCard
        width: stack.width
        height: masterRow.implicitHeight + 28
        radius: 12
        color: Theme.tint(Theme.white, 0.05)
        border.width: 1
        border.color: stack.rules.autoRotateEnabled ? Theme.tint(Theme.mint, 0.38) : Theme.tint(Theme.white, 0.10)

        RowLayout {
            id: masterRow
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: L10n.localized("开启自动轮换壁纸", "Enable Automatic Rotation")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.white
                    font: Theme.systemFont(13.5, Font.DemiBold)
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.localized("托盘轻量待机按规则换图，不做视频渲染；全天昼夜流转由动态 .heic 接管",
                                         "Lightweight tray scheduler (no video rendering); solar shifts come from the dynamic .heic")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.tint(Theme.white, 0.58)
                    font: Theme.systemFont(11.5, Font.Normal)
                }
            }
            // Follows the store: the click asks for the other state and
            // the switch shows what the store then holds.
            Switch {
                id: masterSwitch
                objectName: "masterSwitch"
                checkable: false
                checked: stack.rules.autoRotateEnabled
                onClicked: stack.rules.setAutoRotateEnabled(!checked)
                indicator: Rectangle {
                    implicitWidth: 38
                    implicitHeight: 22
                    x: masterSwitch.leftPadding
                    y: (masterSwitch.height - height) / 2
                    radius: height / 2
                    color: masterSwitch.checked ? Theme.mint : Theme.tint(Theme.white, 0.18)
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Rectangle {
                        width: 18
                        height: 18
                        radius: 9
                        y: 2
                        x: masterSwitch.checked ? parent.width - width - 2 : 2
                        color: Theme.white
                        Behavior on x { NumberAnimation { duration: 160 } }
                    }
                }
                PointingHand {}
            }
        }
    }

    // --- 1. Rotation mode and album ----------------------------------------
    Column {
        id: album
        width: stack.width
        spacing: 10
        opacity: stack.rules.autoRotateEnabled ? 1 : 0.78

        Text {
            text: L10n.localized("1. 轮换方式与相册", "1. Rotation Mode & Album")
            textFormat: Text.PlainText
            color: Theme.tint(Theme.white, 0.85)
            font: Theme.systemFont(12.5, Font.DemiBold)
        }
        Grid {
            id: poolGrid
            columns: 2
            spacing: stack.compact ? 8 : 10
            width: parent.width

            Repeater {
                model: 4
                InteractiveButton {
                    id: poolCard
                    required property int index
                    readonly property var card: stack.rules.poolCards[poolCard.index]
                    objectName: "poolCard" + poolCard.index
                    hoverScale: 1
                    pressScale: 1
                    hoverBrightness: 0
                    width: (poolGrid.width - poolGrid.spacing) / 2
                    padding: stack.compact ? 10 : 12
                    onClicked: stack.rules.choosePool(poolCard.card.pool)
                    contentItem: Column {
                        spacing: 5
                        Item {
                            width: parent.width
                            height: 15
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: poolCard.card.symbol
                                size: 13
                                color: poolCard.card.selected ? Theme.mint : Theme.tint(Theme.white, 0.7)
                            }
                            Symbol {
                                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                                visible: poolCard.card.selected
                                name: "checkmark.circle.fill"
                                size: 13
                                color: Theme.mint
                            }
                        }
                        Text {
                            width: parent.width
                            text: poolCard.card.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.white
                            font: Theme.systemFont(stack.compact ? 12.5 : 13, Font.DemiBold)
                        }
                        Text {
                            objectName: "poolSubtitle"
                            width: parent.width
                            text: poolCard.card.subtitle
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.tint(Theme.white, 0.55)
                            font: Theme.systemFont(10.5, Font.Normal)
                        }
                    }
                    background: Rectangle {
                        radius: 11
                        color: poolCard.card.selected ? Theme.tint(Theme.mint, 0.12) : Theme.tint(Theme.white, 0.045)
                        border.width: poolCard.card.selected ? 1.2 : 1
                        border.color: poolCard.card.selected ? Theme.tint(Theme.mint, 0.55) : Theme.tint(Theme.white, 0.10)
                    }
                }
            }
        }
        Row {
            objectName: "poolHint"
            visible: stack.rules.hintText.length > 0
            width: parent.width
            spacing: 6
            topPadding: 2
            Symbol {
                id: hintSymbol
                name: stack.rules.hintSymbol
                size: 12
                color: stack.rules.hintIsOrange ? Theme.orange : Theme.mint
            }
            Text {
                width: parent.width - hintSymbol.width - parent.spacing
                text: stack.rules.hintText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.tint(Theme.white, 0.62)
                font: Theme.systemFont(11, Font.Normal)
            }
        }
    }

    // --- 2. Schedule ----------------------------------------------------------
    ScheduleSection {
        width: stack.width
        rules: stack.rules
        compact: stack.compact
        opacity: stack.rules.autoRotateEnabled ? 1 : 0.78
    }
}
