import QtQuick
import QtQuick.Templates as T
import Qiro.Components
import Qiro.Gallery

// The gallery window's toolbar row: the brand (icon, name, the development
// build's badge), the update offer while the catalog announces a newer
// version, and the trailing controls: the auto-rotation button with its rule,
// the search field, the social button and the settings button. Every control
// is reached with Tab.
Rectangle {
    id: toolbar

    required property GalleryViewModel model

    implicitHeight: Theme.toolbarHeight
    color: Theme.windowTop

    Row {
        id: leading
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 10

        // The brand lockup.
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "appicon"
                size: 24
                tinted: false
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Qiro"
                textFormat: Text.PlainText
                color: Theme.tint(Theme.white, 0.84)
                font.pixelSize: 13
                font.weight: Font.Medium
                font.letterSpacing: 0.3
            }
            Rectangle {
                id: devBadge
                objectName: "devBadge"
                anchors.verticalCenter: parent.verticalCenter
                visible: toolbar.model.isDev
                width: devText.implicitWidth + 11
                height: devText.implicitHeight + 3
                radius: height / 2
                color: Theme.tint(Theme.orange, 0.16)
                border.color: Theme.tint(Theme.orange, 0.42)
                border.width: 0.75

                Text {
                    id: devText
                    anchors.centerIn: parent
                    text: "DEV"
                    textFormat: Text.PlainText
                    color: Theme.devBadgeText
                    font: Theme.monoFont(9, Font.DemiBold)
                }
                HoverHandler { id: devHover }
                // Made while the pointer rests on the badge.
                TipLoader {
                    text: L10n.localized("Qiro Dev 隔离环境 · 使用 /qiro/dev/ 测试目录，不影响正式版",
                                         "Qiro Dev Staging · Isolated storage & /qiro/dev/ catalog")
                    shown: devHover.hovered
                }
            }
        }

        // The update offer: a yellow arrow with a glow.
        RoundIconButton {
            id: update
            objectName: "updateButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: toolbar.model.hasUpdate
            hoverScale: 1
            pressScale: 1
            hoverBrightness: 0
            padding: 2
            symbol: "arrow.up.circle.fill"
            symbolSize: 16
            symbolColor: Theme.updateYellow
            fill: "transparent"
            stroke: "transparent"
            help: toolbar.model.updateHelp
            onClicked: toolbar.model.openUpdate()

            // The glow: rings of the arrow's colour, fainter outwards.
            Repeater {
                model: 3
                Rectangle {
                    id: ring
                    required property int index
                    anchors.centerIn: parent
                    z: -1
                    width: 16 + 4 * (ring.index + 1)
                    height: width
                    radius: width / 2
                    color: Theme.tint(Theme.updateYellow, 0.45 / (3 * (ring.index + 1)))
                }
            }
        }
    }

    Row {
        id: trailing
        anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 8

        // Auto-rotation: the rule, mint while rotation is on.
        CapsuleButton {
            id: rotation
            objectName: "rotationButton"
            readonly property bool on: toolbar.model.isRotationOn
            anchors.verticalCenter: parent.verticalCenter
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            radius: Theme.fieldRadius
            symbol: "arrow.triangle.2.circlepath"
            symbolSize: 12.5
            symbolColor: on ? Theme.mint : Theme.tint(Theme.white, 0.76)
            text: toolbar.model.rotationText
            textColor: on ? Theme.mint : Theme.tint(Theme.white, 0.88)
            textFont: Theme.systemFont(11.5, on ? Font.DemiBold : Font.Medium)
            fill: on ? Theme.tint(Theme.mint, 0.14) : Theme.tint(Theme.white, Theme.fieldFillOpacity)
            stroke: on ? Theme.tint(Theme.mint, 0.45) : Theme.tint(Theme.white, Theme.fieldStrokeOpacity)
            help: L10n.localized("配置自动轮换相册与时间规则", "Configure auto-rotation album & schedule")
            onClicked: toolbar.model.showAutoRotateSheet = true
        }

        // The search field: narrows the grid as it is typed.
        Rectangle {
            id: search
            anchors.verticalCenter: parent.verticalCenter
            width: searchRow.implicitWidth + 18
            height: searchRow.implicitHeight + 10
            radius: Theme.fieldRadius
            color: Theme.tint(Theme.white, Theme.fieldFillOpacity)
            border.color: input.activeFocus ? Theme.tint(Theme.mint, 0.75)
                                            : Theme.tint(Theme.white, Theme.fieldStrokeOpacity)
            border.width: input.activeFocus ? 1.2 : 0.8

            Row {
                id: searchRow
                x: 9
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 12.5
                    color: Theme.tint(Theme.white, 0.48)
                }
                // A plain text field (the controls' own look would be read
                // with its module while the window is made): the text 4
                // points in, centred in height, the placeholder in its place
                // while the field is empty.
                T.TextField {
                    id: input
                    objectName: "searchField"
                    anchors.verticalCenter: parent.verticalCenter
                    // 165, or as wide as the placeholder when the font needs more.
                    width: Math.max(165, Math.ceil(placeholderWidth.advanceWidth) + 8)
                    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                                             placeholder.implicitHeight + topPadding + bottomPadding)
                    padding: 0
                    leftPadding: 4
                    verticalAlignment: TextInput.AlignVCenter
                    color: Theme.white
                    selectionColor: Theme.tint(Theme.mint, 0.45)
                    selectedTextColor: Theme.white
                    placeholderText: L10n.localized("搜索中国、雪山、地点...", "Search China, peaks, places...")
                    placeholderTextColor: Theme.tint(Theme.white, 0.4)
                    font: Theme.systemFont(12, Font.Normal)
                    selectByMouse: true
                    text: toolbar.model.searchText
                    onTextEdited: toolbar.model.searchText = text

                    Text {
                        id: placeholder
                        objectName: "searchPlaceholder"
                        x: input.leftPadding
                        y: input.topPadding
                        width: input.width - (input.leftPadding + input.rightPadding)
                        height: input.height - (input.topPadding + input.bottomPadding)
                        text: input.placeholderText
                        textFormat: Text.PlainText
                        font: input.font
                        color: input.placeholderTextColor
                        verticalAlignment: input.verticalAlignment
                        visible: !input.length && !input.preeditText
                        elide: Text.ElideRight
                        renderType: input.renderType
                    }
                    TextMetrics {
                        id: placeholderWidth
                        font: input.font
                        text: input.placeholderText
                    }
                }
                RoundIconButton {
                    id: clear
                    objectName: "clearSearch"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: toolbar.model.searchText.length > 0
                    hoverScale: 1
                    pressScale: 1
                    hoverBrightness: 0
                    padding: 0
                    symbol: "xmark.circle.fill"
                    symbolSize: 12
                    symbolColor: Theme.tint(Theme.white, 0.45)
                    fill: "transparent"
                    stroke: "transparent"
                    onClicked: toolbar.model.clearSearch()
                }
            }
        }

        // The maker's social account.
        CapsuleButton {
            id: social
            objectName: "socialButton"
            anchors.verticalCenter: parent.verticalCenter
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            radius: Theme.fieldRadius
            leading: Component { BrandSocialIconView { size: 14 } }
            text: toolbar.model.socialText
            textColor: Theme.tint(Theme.white, 0.88)
            textFont: Theme.systemFont(11.5, Font.Medium)
            help: toolbar.model.socialHelp
            onClicked: toolbar.model.showSocialSheet = true
        }

        // Preferences.
        RoundIconButton {
            id: settings
            objectName: "settingsButton"
            anchors.verticalCenter: parent.verticalCenter
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            radius: Theme.fieldRadius
            symbol: "gearshape"
            symbolSize: 14
            symbolColor: Theme.tint(Theme.white, 0.86)
            help: L10n.localized("偏好设置", "Preferences")
            onClicked: toolbar.model.showSettings = true
        }
    }
}
