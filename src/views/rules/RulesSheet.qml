pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Qiro.Components
import Qiro.Rules

// The auto-rotation rules sheet: its own window over the presenter (the
// gallery or the settings sheet), modal to it, of the fixed size the model
// gives for the pool and kept on the presenter's screen. The header with
// the status and Done, the settings column (and for the custom album and
// the weekly plan the pane beside it), the footer with the login checkbox
// and the manual rotation. Always dark; Return, Enter and Escape close it.
Window {
    id: sheet

    required property RulesSheetModel model

    objectName: "rulesSheet"
    title: L10n.localized("自动轮换规则", "Auto-Rotation Rules")
    width: model.sheetWidth
    height: model.sheetHeight
    minimumWidth: model.sheetWidth
    maximumWidth: model.sheetWidth
    minimumHeight: model.sheetHeight
    maximumHeight: model.sheetHeight
    color: Theme.sheetTop

    // The window controller sets the presenter before it places the sheet.
    onTransientParentChanged: sheet.model.presenter = sheet.transientParent
    // Placed when shown and at a new size (another pool), in one step:
    // centred on the presenter and kept on its screen.
    onVisibleChanged: place()
    onWidthChanged: place()
    onHeightChanged: place()
    function place() {
        if (!visible || !transientParent)
            return
        const at = model.placement()
        x = at.x
        y = at.y
    }

    // Return and Enter close it as Done does, and so does Escape.
    Shortcut {
        sequences: ["Return", "Enter", "Escape"]
        onActivated: sheet.close()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.sheetTop }
            GradientStop { position: 1; color: Theme.sheetBottom }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 16

        // --- Header --------------------------------------------------------
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Row {
                spacing: 8
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.triangle.2.circlepath"
                    size: 16
                    color: sheet.model.autoRotateEnabled ? Theme.mint : Theme.tint(Theme.white, 0.75)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.localized("自动轮换规则", "Auto-Rotation Rules")
                    textFormat: Text.PlainText
                    color: Theme.white
                    font: Theme.systemFont(17, Font.Bold)
                }
            }
            CapsuleButton {
                id: enableCapsule
                objectName: "enableCapsule"
                visible: sheet.model.showsEnableCapsule
                hoverScale: 1
                pressScale: 1
                hoverBrightness: 0
                spacing: 4
                leftPadding: 9
                rightPadding: 9
                topPadding: 3.5
                bottomPadding: 3.5
                symbol: "power"
                symbolSize: 10
                text: L10n.localized("未开启 · 点此启用", "Off · Enable")
                textColor: Theme.orange
                textFont: Theme.systemFont(11, Font.DemiBold)
                fill: Theme.tint(Theme.orange, 0.16)
                stroke: Theme.tint(Theme.orange, 0.4)
                strokeWidth: 0.8
                onClicked: sheet.model.setAutoRotateEnabled(true)
            }
            Rectangle {
                objectName: "summaryCapsule"
                visible: !sheet.model.showsEnableCapsule
                Layout.maximumWidth: 360
                implicitWidth: summary.implicitWidth + 18
                implicitHeight: summary.implicitHeight + 7
                radius: height / 2
                color: sheet.model.autoRotateEnabled ? Theme.tint(Theme.mint, 0.14) : Theme.tint(Theme.white, 0.07)
                Text {
                    id: summary
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 18)
                    text: sheet.model.summaryText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: sheet.model.autoRotateEnabled ? Theme.mint : Theme.tint(Theme.white, 0.55)
                    font: Theme.systemFont(11, Font.Medium)
                }
            }
            Item { Layout.fillWidth: true }
            CapsuleButton {
                objectName: "doneButton"
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                radius: 6
                leftPadding: 12
                rightPadding: 12
                text: L10n.localized("完成", "Done")
                textColor: Theme.black
                textFont: Theme.systemFont(12.5, Font.DemiBold)
                fill: Theme.mint
                stroke: "transparent"
                onClicked: sheet.close()
            }
        }

        // --- Content: one scrolling column, or the settings column and the
        // pane of the pool ----------------------------------------------------
        Item {
            id: content
            Layout.fillWidth: true
            Layout.fillHeight: true

            ScrollView {
                id: settingsScroll
                objectName: "settingsColumn"
                width: sheet.model.isSplitPane ? 332 : content.width
                height: content.height
                contentWidth: availableWidth
                ScrollBar.vertical.policy: sheet.model.isSplitPane ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                RulesSettings {
                    width: settingsScroll.availableWidth - (sheet.model.isSplitPane ? 0 : 2)
                    rules: sheet.model
                    compact: sheet.model.isSplitPane
                    bottomPadding: sheet.model.isSplitPane ? 6 : 8
                }
            }

            // The pane of the pool; the other one holds no cards.
            WeeklyPlanPane {
                x: 332 + 16
                width: content.width - x
                height: content.height
                rules: sheet.model
                sheetWindow: sheet
                active: sheet.model.isWeeklyPlan
                visible: active
                opacity: active ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 220 } }
            }
            CustomAlbumPane {
                x: 332 + 16
                width: content.width - x
                height: content.height
                rules: sheet.model
                sheetWindow: sheet
                active: sheet.model.isSplitPane && !sheet.model.isWeeklyPlan
                visible: active
                opacity: active ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 220 } }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.tint(Theme.white, 0.08)
        }

        // --- Footer ------------------------------------------------------------
        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            // Shows the store's status: a failed registration leaves it as
            // the store reports.
            CheckBox {
                id: loginBox
                objectName: "loginCheckBox"
                checkable: false
                checked: sheet.model.launchAtLogin
                onClicked: sheet.model.setLaunchAtLogin(!checked)
                padding: 0
                spacing: 6
                indicator: Rectangle {
                    implicitWidth: 14
                    implicitHeight: 14
                    x: loginBox.leftPadding
                    y: (loginBox.height - height) / 2
                    radius: 3.5
                    color: loginBox.checked ? Theme.mint : Theme.tint(Theme.white, 0.08)
                    border.width: loginBox.checked ? 0 : 1
                    border.color: Theme.tint(Theme.white, 0.3)
                    Text {
                        anchors.centerIn: parent
                        visible: loginBox.checked
                        text: "✓"
                        color: Theme.black
                        font: Theme.systemFont(11, Font.Bold)
                    }
                }
                contentItem: Text {
                    leftPadding: loginBox.indicator.width + loginBox.spacing
                    verticalAlignment: Text.AlignVCenter
                    text: L10n.localized("开机自动启动（推荐）", "Launch at Login (Recommended)")
                    textFormat: Text.PlainText
                    color: Theme.tint(Theme.white, 0.72)
                    font: Theme.systemFont(11.5, Font.Normal)
                }
                PointingHand {}
            }
            Item { Layout.fillWidth: true }
            CapsuleButton {
                id: rotateButton
                objectName: "rotateNowButton"
                enabled: !sheet.model.isBusySwitching
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                radius: 8
                leftPadding: 12
                rightPadding: 12
                topPadding: 6.5
                bottomPadding: 6.5
                symbol: sheet.model.isWeeklyPlan ? "calendar.badge.checkmark" : "shuffle"
                symbolSize: 12
                busy: sheet.model.isBusySwitching
                text: sheet.model.isWeeklyPlan ? L10n.localized("立即应用今日排班", "Apply Today's Scene")
                                              : L10n.localized("立即按规则轮换一张", "Rotate Now")
                textFont: Theme.systemFont(12, Font.DemiBold)
                fill: Theme.tint(Theme.white, 0.10)
                stroke: Theme.tint(Theme.white, 0.16)
                strokeWidth: 1
                onClicked: sheet.model.rotateNow()
            }
        }
    }

    // The store's status message, over everything at the top, as the
    // gallery shows it (the gallery is behind this modal sheet).
    StatusToast {
        objectName: "toast"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        z: 10
        text: sheet.model.statusToast
        isError: sheet.model.statusToastIsError
    }
}
