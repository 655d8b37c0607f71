pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qiro.Components
import Qiro.Rules

// Section 2 of the rules sheet: the heading, the schedule pills (not for
// the weekly plan) and the card with the time block, the interval block or
// the wake hint.
Column {
    id: section

    required property RulesSheetModel rules
    property bool compact: false
    readonly property bool weekly: rules.isWeeklyPlan

    spacing: 10

    RowLayout {
        width: section.width
        Text {
            text: section.weekly ? L10n.localized("2. 每日切换时刻", "2. Daily Switch Time")
                                 : L10n.localized("2. 轮换时间", "2. Rotation Timing")
            textFormat: Text.PlainText
            color: Theme.tint(Theme.white, 0.85)
            font: Theme.systemFont(12.5, Font.DemiBold)
        }
        Item { Layout.fillWidth: true }
        Text {
            text: section.weekly ? L10n.localized("周一～周日循环", "Mon–Sun loop")
                                 : L10n.localized("默认：每天 08:00", "Default: Daily 08:00")
            textFormat: Text.PlainText
            color: Theme.tint(Theme.white, 0.45)
            font: Theme.systemFont(11, Font.Normal)
        }
    }

    // Five pills: one row, or 3 + 2 in the compact column. Each column is
    // as wide as its longest title needs, and what is left is shared out,
    // so "Custom Interval" is never cut.
    GridLayout {
        id: pills
        visible: !section.weekly
        width: section.width
        columns: section.compact ? 3 : 5
        columnSpacing: 6
        rowSpacing: 6
        Repeater {
            model: 5
            ChipButton {
                id: pill
                required property int index
                readonly property var entry: section.rules.schedulePills[pill.index]
                objectName: "schedulePill" + pill.index
                Layout.fillWidth: true
                Layout.preferredWidth: pill.implicitWidth
                radius: 8
                leftPadding: 10
                rightPadding: 10
                topPadding: 6
                bottomPadding: 6
                fontSize: 11.5
                text: pill.entry.title
                selected: pill.entry.selected
                selectedText: Theme.black
                plainText: Theme.tint(Theme.white, 0.82)
                selectedFill: Theme.mint
                plainFill: Theme.tint(Theme.white, 0.06)
                onClicked: section.rules.chooseSchedule(pill.entry.schedule)
            }
        }
    }

    Rectangle {
        id: card
        width: section.width
        height: cardContent.implicitHeight + 24
        radius: 11
        color: Theme.tint(Theme.white, 0.045)
        border.width: 1
        border.color: Theme.tint(Theme.white, 0.08)
        Behavior on height { NumberAnimation { duration: 180 } }
        clip: true

        Item {
            id: cardContent
            x: 12
            y: 12
            width: card.width - 24
            implicitHeight: section.rules.scheduleCard === 0 ? timeBlock.implicitHeight
                            : section.rules.scheduleCard === 1 ? intervalBlock.implicitHeight
                            : wakeHint.implicitHeight

            // The time block: the field, the hour chips and the note.
            Column {
                id: timeBlock
                objectName: "timeBlock"
                width: parent.width
                spacing: 10
                visible: section.rules.scheduleCard === 0

                Row {
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.weekly ? L10n.localized("切换时刻", "Switch at") : L10n.localized("轮换时刻", "Rotate at")
                        textFormat: Text.PlainText
                        color: Theme.tint(Theme.white, 0.85)
                        font: Theme.systemFont(12.5, Font.Medium)
                    }
                    // "HH:mm": typing overwrites digit by digit and saves
                    // each complete time (the blank of the mask is "_", so
                    // every typed digit, 0 too, stays in `text`); Up and
                    // Down step the part under the caret. While the field
                    // has the focus it shows what is typed; an incomplete or
                    // impossible time is marked and never saved, and the
                    // stored time comes back when the focus leaves.
                    TextField {
                        id: timeField
                        objectName: "timeField"
                        readonly property bool isTime: section.rules.isTimeText(text)
                        anchors.verticalCenter: parent.verticalCenter
                        width: 82
                        horizontalAlignment: TextInput.AlignHCenter
                        inputMask: "99:99;_"
                        color: Theme.white
                        selectionColor: Theme.tint(Theme.mint, 0.45)
                        font: Theme.monoFont(12.5, Font.Medium)
                        topPadding: 4
                        bottomPadding: 4
                        background: Rectangle {
                            radius: 5
                            color: Theme.tint(Theme.white, 0.08)
                            border.width: timeField.activeFocus ? 1.2 : 0.8
                            border.color: !timeField.isTime ? Theme.tint(Theme.orange, 0.85)
                                          : timeField.activeFocus ? Theme.tint(Theme.mint, 0.75)
                                          : Theme.tint(Theme.white, 0.14)
                        }
                        // The stored time, whenever the field is not being
                        // typed into (no binding: any change of the sheet's
                        // model would re-evaluate it under the caret).
                        function showStored() {
                            if (!activeFocus && text !== section.rules.timeText)
                                text = section.rules.timeText
                        }
                        Component.onCompleted: {
                            showStored()
                            section.rules.changed.connect(timeField, timeField.showStored)
                        }
                        onActiveFocusChanged: showStored()
                        // Writes nothing unless the text is a whole time.
                        onTextEdited: section.rules.setTimeText(text)
                        Keys.onUpPressed: timeField.step(1)
                        Keys.onDownPressed: timeField.step(-1)
                        function step(delta: int) {
                            const caret = cursorPosition
                            section.rules.stepTime(caret, delta)
                            text = section.rules.timeText
                            cursorPosition = caret
                        }
                    }
                }
                Row {
                    spacing: 6
                    Repeater {
                        model: 5
                        ChipButton {
                            id: hourChip
                            required property int index
                            readonly property var entry: section.rules.hourChips[hourChip.index]
                            objectName: "hourChip" + hourChip.index
                            monospaced: true
                            text: hourChip.entry.text
                            selected: hourChip.entry.selected
                            onClicked: section.rules.chooseHour(hourChip.entry.hour)
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: section.weekly
                          ? L10n.localized("每天到点自动切换到当天排班壁纸；未排班的星期保持当前壁纸不变。若该时刻电脑未开机或在休眠，首次唤醒电脑时自动补换。",
                                           "Switches to each weekday's assigned scene at this time (unassigned days keep current). Catches up on next wake if asleep.")
                          : L10n.localized("如果当天该时刻电脑未开机，Qiro 会在之后首次打开/唤醒电脑时自动补换当天新壁纸。",
                                           "If your computer is asleep at that time, Qiro will automatically rotate on your next wake.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.tint(Theme.white, 0.55)
                    font: Theme.systemFont(11, Font.Normal)
                }
            }

            // The interval block: the stepper, the unit and the quick chips.
            Column {
                id: intervalBlock
                objectName: "intervalBlock"
                width: parent.width
                spacing: 10
                visible: section.rules.scheduleCard === 1

                Row {
                    spacing: 10
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.localized("每隔", "Every")
                        textFormat: Text.PlainText
                        color: Theme.tint(Theme.white, 0.85)
                        font: Theme.systemFont(12.5, Font.Medium)
                    }
                    // Writes when the user changes it, then follows the
                    // store again (the quick chips change it too).
                    SpinBox {
                        id: stepper
                        objectName: "intervalStepper"
                        anchors.verticalCenter: parent.verticalCenter
                        from: 1
                        to: 99
                        stepSize: 1
                        editable: false
                        value: section.rules.customRotateValue
                        font: Theme.monoFont(13, Font.DemiBold)
                        palette.text: Theme.white
                        palette.buttonText: Theme.white
                        palette.button: Theme.tint(Theme.white, 0.1)
                        palette.base: Theme.tint(Theme.white, 0.06)
                        palette.mid: Theme.tint(Theme.white, 0.14)
                        implicitWidth: 100
                        onValueModified: {
                            section.rules.setCustomRotateValue(value)
                            value = Qt.binding(() => section.rules.customRotateValue)
                        }
                    }
                    // Hours or days: two exclusive buttons.
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 112
                        Repeater {
                            model: 2
                            ChipButton {
                                id: unit
                                required property int index
                                objectName: "unit" + unit.index
                                width: 56
                                radius: 6
                                text: unit.index === 0 ? L10n.localized("小时", "Hours") : L10n.localized("天", "Days")
                                selected: section.rules.intervalInDays === (unit.index === 1)
                                selectedText: Theme.white
                                selectedFill: Theme.tint(Theme.white, 0.22)
                                onClicked: section.rules.setIntervalInDays(unit.index === 1)
                            }
                        }
                    }
                }
                Row {
                    spacing: 6
                    Repeater {
                        model: 4
                        ChipButton {
                            id: quick
                            required property int index
                            readonly property var entry: section.rules.quickChips[quick.index]
                            objectName: "quickChip" + quick.index
                            text: quick.entry.text
                            selected: quick.entry.selected
                            onClicked: section.rules.chooseQuickChip(quick.index)
                        }
                    }
                }
            }

            // The wake hint.
            Row {
                id: wakeHint
                objectName: "wakeHint"
                width: parent.width
                spacing: 8
                visible: section.rules.scheduleCard === 2
                Symbol {
                    id: laptop
                    y: 2
                    name: "laptopcomputer"
                    size: 13
                    color: Theme.mint
                }
                Text {
                    width: parent.width - laptop.width - parent.spacing
                    text: L10n.localized("每次合盖休眠后重新唤醒电脑，自动换一窗新风景（30 分钟内多次唤醒不重复切换）。",
                                         "Automatically switches to a new scene whenever your computer wakes from sleep (30-min cooldown).")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.tint(Theme.white, 0.68)
                    font: Theme.systemFont(11.5, Font.Normal)
                }
            }
        }
    }
}
