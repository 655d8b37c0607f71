import QtQuick
import Qiro.Components
import Qiro.Gallery

// The bar under the hero's card: the wallpaper's kind and place, the live
// preview button (orange while this wallpaper is previewed), Set Wallpaper
// and, with two or more displays, the per-display menu. Labels and states
// come from the HeroModel; a click calls it.
Rectangle {
    id: bar

    required property HeroModel heroModel

    implicitHeight: Math.max(info.implicitHeight, applyButton.implicitHeight) + 24
    radius: 14
    color: Theme.tint(Theme.white, 0.05)
    border.color: Theme.tint(Theme.white, 0.09)
    border.width: 1

    // The bar counts as the hero for the slide show's pause, and so does
    // its display menu while open: what the pointer aims at stays put.
    readonly property bool holdsHero: barHover.hovered || (displayMenu.item?.visible ?? false)
    onHoldsHeroChanged: bar.heroModel.isActionBarHovered = holdsHero

    HoverHandler {
        id: barHover
    }

    Row {
        id: info
        objectName: "heroInfo"
        anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
        width: parent.width - 32 - buttons.width - 12
        spacing: 8
        clip: true

        Symbol {
            id: infoSymbol
            anchors.verticalCenter: parent.verticalCenter
            name: bar.heroModel.infoSymbol
            size: 14
            color: Theme.mint
        }
        Text {
            objectName: "heroInfoText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - infoSymbol.width - 8
            text: bar.heroModel.infoText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.tint(Theme.white, 0.75)
            font: Theme.systemFont(12.5, Font.Normal)
        }
    }

    Row {
        id: buttons
        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        spacing: 12

        CapsuleButton {
            id: previewButton
            objectName: "heroPreview"
            readonly property var state: bar.heroModel.previewButton
            readonly property bool active: bar.heroModel.isPreviewingThis
            enabled: state.enabled
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            radius: 10
            leftPadding: 16
            rightPadding: 16
            topPadding: 9.5
            bottomPadding: 9.5
            spacing: 6
            text: state.text
            symbol: state.spinner ? "" : state.symbol
            symbolSize: 14
            leading: state.spinner ? previewSpinner : null
            textColor: active ? Theme.orange : Theme.white
            textFont: Theme.systemFont(13, Font.DemiBold)
            fill: active ? Theme.tint(Theme.orange, 0.18) : Theme.tint(Theme.white, 0.1)
            stroke: active ? Theme.tint(Theme.orange, 0.65) : Theme.tint(Theme.white, 0.18)
            strokeWidth: 1
            opacity: enabled ? 1 : 0.55
            onClicked: bar.heroModel.togglePreview()

            Component {
                id: previewSpinner
                Spinner { size: 13; color: Theme.white }
            }
        }

        InteractiveButton {
            id: applyButton
            objectName: "heroApply"
            readonly property var state: bar.heroModel.applyButton
            enabled: state.enabled
            hoverScale: Theme.labelHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            leftPadding: 18
            rightPadding: 18
            topPadding: 9.5
            bottomPadding: 9.5
            opacity: enabled ? 1 : 0.55
            text: state.text

            contentItem: Row {
                spacing: 7
                Spinner {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: applyButton.state.spinner
                    size: 13
                    color: Theme.black
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !applyButton.state.spinner
                    name: applyButton.state.symbol
                    size: 14
                    color: Theme.black
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: applyButton.text
                    textFormat: Text.PlainText
                    color: Theme.black
                    font: Theme.systemFont(13, Font.DemiBold)
                }
            }
            background: Item {
                // The mint shadow: 30 %, about 10 pt soft, 4 pt down.
                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 4
                    anchors.bottomMargin: -5
                    anchors.leftMargin: -2
                    anchors.rightMargin: -2
                    radius: 12
                    color: Theme.tint(Theme.mint, 0.14)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.applyGradientStart }
                        GradientStop { position: 1; color: Theme.applyGradientEnd }
                    }
                }
            }
            onClicked: bar.heroModel.apply()
        }

        RoundIconButton {
            id: displayButton
            objectName: "heroDisplays"
            visible: bar.heroModel.showsDisplayMenu
            enabled: bar.heroModel.isDisplayMenuEnabled
            height: applyButton.height
            leftPadding: 11
            rightPadding: 11
            radius: 10
            symbol: "display.2"
            symbolSize: 15
            symbolColor: Theme.tint(Theme.white, 0.9)
            fill: Theme.tint(Theme.white, 0.1)
            stroke: Theme.tint(Theme.white, 0.18)
            strokeWidth: 1
            opacity: enabled ? 1 : 0.55
            hoverScale: Theme.iconHoverScaleSmall
            pressScale: Theme.pressScale
            hoverBrightness: Theme.hoverBrightness
            help: L10n.localized("选择指定显示器独立设置壁纸", "Assign wallpaper to a specific display")
            // (The loaded menu's type is unknown to qmllint of Qt 6.4.)
            // qmllint disable
            onClicked: {
                displayMenu.active = true
                displayMenu.item.popup(displayButton, 0, displayButton.height + 4)
            }

            // The menu is made on the first click, and kept. (By its file's
            // address: it and the controls module it needs are read then,
            // not with the gallery.)
            Loader {
                id: displayMenu
                active: false
                source: "DisplayMenu.qml"
                onLoaded: {
                    const menu = displayMenu.item
                    menu.parent = displayButton
                    menu.objectName = "heroDisplayMenu"
                    menu.entries = Qt.binding(() => bar.heroModel.displayEntries)
                    menu.allDisplaysChosen.connect(() => bar.heroModel.applyToAllDisplays())
                    menu.displayChosen.connect((target) => bar.heroModel.applyToDisplay(target))
                }
            }
            // qmllint enable
        }
    }
}
