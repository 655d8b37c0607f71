import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Qiro.Components
import Qiro.Settings

// The preferences sheet over the gallery: the header with Done (also on
// Return and Enter) and the grouped form of five sections. Every control
// shows a service's value through the model and writes through it in
// onClicked/onActivated, so a refused change shows as it really is.
Window {
    id: sheet

    required property SettingsModel model
    readonly property bool light: model.isLight

    objectName: "settingsSheet"
    title: L10n.localized("偏好设置", "Preferences")
    width: 540
    height: 560
    minimumWidth: 540
    maximumWidth: 540
    minimumHeight: 560
    maximumHeight: 560
    color: Theme.sheetTopFor(light)

    // Return and Enter close it as Done does, and so does Escape.
    Shortcut {
        sequences: ["Return", "Enter", "Escape"]
        onActivated: sheet.close()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.sheetTopFor(sheet.light) }
            GradientStop { position: 1; color: Theme.sheetBottomFor(sheet.light) }
        }
    }

    ColumnLayout {
        anchors { fill: parent; margins: 20 }
        spacing: 18

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: L10n.localized("偏好设置", "Preferences")
                textFormat: Text.PlainText
                color: Theme.primaryStyle(sheet.light)
                font: Theme.systemFont(17, Font.Bold)
            }
            SheetButton {
                objectName: "doneButton"
                light: sheet.light
                prominent: true
                text: L10n.localized("完成", "Done")
                onClicked: sheet.close()
            }
        }

        Flickable {
            id: scroller
            objectName: "settingsForm"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: form.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: form
                width: scroller.width - 8
                spacing: 16

                // --- Switching engine ---------------------------------------
                SettingsSection {
                    width: form.width
                    light: sheet.light
                    title: L10n.localized("动态切换引擎", "Switching Engine")

                    Text {
                        text: L10n.localized("切换方式", "Engine Mode")
                        textFormat: Text.PlainText
                        color: Theme.primaryStyle(sheet.light)
                        font: Theme.systemFont(12.5, Font.Medium)
                    }
                    SheetRadio {
                        objectName: "engineRow0"
                        light: sheet.light
                        text: sheet.model.engineTitles[0] ?? ""
                        selected: sheet.model.engineIndex === 0
                        onClicked: sheet.model.chooseEngine(0)
                    }
                    SheetRadio {
                        objectName: "engineRow1"
                        light: sheet.light
                        text: sheet.model.engineTitles[1] ?? ""
                        selected: sheet.model.engineIndex === 1
                        onClicked: sheet.model.chooseEngine(1)
                    }
                    Text {
                        objectName: "engineCaption"
                        width: parent.width
                        text: sheet.model.engineCaption
                        textFormat: Text.PlainText
                        wrapMode: Text.WordWrap
                        color: Theme.secondaryStyle(sheet.light)
                        font: Theme.systemFont(11.5, Font.Normal)
                    }
                }

                // --- Auto-rotation ------------------------------------------
                SettingsSection {
                    width: form.width
                    light: sheet.light
                    title: L10n.localized("自动轮换壁纸", "Auto-Rotation")

                    SettingsRow {
                        width: parent.width
                        light: sheet.light
                        title: sheet.model.rotationTitle
                        titleFont: Theme.systemFont(12.5, Font.Medium)
                        subtitle: sheet.model.rotationSubtitle

                        SheetButton {
                            objectName: "configureButton"
                            light: sheet.light
                            text: L10n.localized("配置规则…", "Configure…")
                            onClicked: sheet.model.configureRules(sheet)
                        }
                    }
                }

                // --- General ------------------------------------------------
                SettingsSection {
                    width: form.width
                    light: sheet.light
                    title: L10n.localized("通用", "General")

                    RowLayout {
                        width: parent.width

                        Text {
                            Layout.fillWidth: true
                            text: L10n.localized("显示语言", "Language")
                            textFormat: Text.PlainText
                            color: Theme.primaryStyle(sheet.light)
                            font: Theme.systemFont(12.5, Font.Normal)
                        }
                        SheetPicker {
                            objectName: "languagePicker"
                            Layout.preferredWidth: 150
                            light: sheet.light
                            model: sheet.model.languageTitles
                            currentIndex: sheet.model.languageIndex
                            onActivated: (index) => sheet.model.chooseLanguage(index)
                        }
                    }
                    SheetSwitch {
                        objectName: "launchAtLoginSwitch"
                        width: parent.width
                        light: sheet.light
                        text: L10n.localized("登录桌面时自动启动 Qiro", "Launch Qiro at login")
                        on: sheet.model.launchAtLogin
                        onClicked: sheet.model.setLaunchAtLogin(!sheet.model.launchAtLogin)
                    }
                    SheetSwitch {
                        objectName: "shuffleSwitch"
                        width: parent.width
                        light: sheet.light
                        text: L10n.localized("托盘「随机换一张」仅从收藏夹选取",
                                             "Tray Shuffle picks from Favorites only")
                        on: sheet.model.shuffleFavoritesOnly
                        onClicked: sheet.model.setShuffleFavoritesOnly(!sheet.model.shuffleFavoritesOnly)
                    }
                    SheetSwitch {
                        objectName: "applyToAllSwitch"
                        width: parent.width
                        light: sheet.light
                        text: L10n.localized("壁纸同步应用到所有显示器", "Apply wallpaper to all displays")
                        on: sheet.model.applyToAllScreens
                        onClicked: sheet.model.setApplyToAllScreens(!sheet.model.applyToAllScreens)
                    }
                    DisplayRowsList {
                        objectName: "displayRows"
                        width: parent.width
                        visible: sheet.model.displayRows.length > 0
                        light: sheet.light
                        rows: sheet.model.displayRows
                    }
                    SheetSwitch {
                        objectName: "automaticUpdatesSwitch"
                        width: parent.width
                        light: sheet.light
                        text: L10n.localized("自动检查软件更新", "Automatically check for updates")
                        on: sheet.model.automaticallyChecksForUpdates
                        onClicked: sheet.model.setAutomaticallyChecksForUpdates(
                                       !sheet.model.automaticallyChecksForUpdates)
                    }
                    SheetSwitch {
                        objectName: "analyticsSwitch"
                        width: parent.width
                        light: sheet.light
                        text: L10n.localized("发送匿名使用统计（不含个人隐私）",
                                             "Share anonymous usage analytics (no personal data)")
                        on: sheet.model.analyticsEnabled
                        onClicked: sheet.model.setAnalyticsEnabled(!sheet.model.analyticsEnabled)
                    }
                }

                // --- Local cache --------------------------------------------
                SettingsSection {
                    width: form.width
                    light: sheet.light
                    title: L10n.localized("本地缓存", "Local Cache")

                    SettingsRow {
                        width: parent.width
                        light: sheet.light
                        title: sheet.model.cacheLine

                        SheetButton {
                            objectName: "clearCacheButton"
                            light: sheet.light
                            destructive: true
                            text: L10n.localized("清理缓存", "Clear Cache")
                            onClicked: sheet.model.clearCache()
                        }
                    }
                }

                // --- Library & about ----------------------------------------
                SettingsSection {
                    width: form.width
                    light: sheet.light
                    title: L10n.localized("壁纸库与关于", "Library & About")

                    SettingsRow {
                        width: parent.width
                        light: sheet.light
                        title: sheet.model.versionLine
                        subtitle: sheet.model.updateLine

                        SheetButton {
                            light: sheet.light
                            enabled: sheet.model.canOpenPrivacy
                            text: L10n.localized("隐私政策", "Privacy")
                            onClicked: sheet.model.openPrivacy()
                        }
                        SheetButton {
                            light: sheet.light
                            enabled: sheet.model.canCheckForUpdates
                            text: L10n.localized("检查更新", "Check for Updates")
                            onClicked: sheet.model.checkForUpdates()
                        }
                    }
                    SettingsRow {
                        width: parent.width
                        light: sheet.light
                        title: sheet.model.libraryLine
                        subtitle: sheet.model.libraryTagline
                        subtitleColor: sheet.model.isDev ? Theme.orange : Theme.secondaryStyle(sheet.light)
                        subtitleFont: Theme.systemFont(sheet.model.isDev ? 10.5 : 11, Font.Normal)

                        SheetButton {
                            objectName: "refreshButton"
                            light: sheet.light
                            enabled: !sheet.model.isLoading
                            text: sheet.model.refreshLabel
                            onClicked: sheet.model.refreshCatalog()
                        }
                    }
                    SettingsRow {
                        width: parent.width
                        light: sheet.light
                        title: L10n.localized("本机匿名设备 ID", "Anonymous Device ID")
                        subtitle: sheet.model.deviceID
                        subtitleFont: Theme.monoFont(10.5, Font.Normal)
                        subtitleElide: Text.ElideMiddle

                        SheetButton {
                            objectName: "copyIDButton"
                            light: sheet.light
                            text: L10n.localized("复制 ID", "Copy ID")
                            onClicked: sheet.model.copyDeviceID()
                        }
                    }
                    Column {
                        width: parent.width
                        visible: sheet.model.isDev
                        spacing: 6

                        RowLayout {
                            width: parent.width

                            Text {
                                Layout.fillWidth: true
                                text: L10n.localized("Dev 灰度模拟", "Dev Rollout Simulation")
                                textFormat: Text.PlainText
                                color: Theme.primaryStyle(sheet.light)
                                font: Theme.systemFont(12.5, Font.Normal)
                            }
                            SheetPicker {
                                Layout.preferredWidth: 200
                                light: sheet.light
                                model: sheet.model.simulationTitles
                                currentIndex: sheet.model.simulationIndex
                                onActivated: (index) => sheet.model.chooseSimulation(index)
                            }
                        }
                        Text {
                            width: parent.width
                            text: sheet.model.simulationSummary
                            textFormat: Text.PlainText
                            wrapMode: Text.WordWrap
                            color: Theme.orange
                            font: Theme.systemFont(11, Font.Normal)
                        }
                    }
                    SettingsRow {
                        width: parent.width
                        light: sheet.light
                        title: sheet.model.socialTitle
                        subtitle: sheet.model.socialSubtitle

                        SheetButton {
                            objectName: "shareButton"
                            light: sheet.light
                            enabled: sheet.model.canShare
                            text: sheet.model.shareLabel
                            onClicked: sheet.model.share()
                        }
                        SheetButton {
                            light: sheet.light
                            enabled: sheet.model.canOpenOtherNetwork
                            text: sheet.model.otherNetworkLabel
                            onClicked: sheet.model.openOtherNetwork()
                        }
                        SheetButton {
                            light: sheet.light
                            enabled: sheet.model.canOpenOwnNetwork
                            text: sheet.model.ownNetworkLabel
                            onClicked: sheet.model.openOwnNetwork()
                        }
                    }
                }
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
