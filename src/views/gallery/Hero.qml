pragma ComponentBehavior: Bound
import QtQuick
import Qiro.Components
import Qiro.Gallery

// The gallery's hero: the card of the active wallpaper (its stage picture,
// a shade, the badge group, the resume button, the status pill and the
// favourite button on top, the arrows while hovered, the caption with its
// chips and dots below), then the action bar. Everything it shows comes
// from the gallery's HeroModel; its controls call that model.
Column {
    id: hero

    required property GalleryViewModel model
    readonly property HeroModel heroModel: model.hero

    spacing: 14

    Item {
        id: card
        objectName: "heroCard"
        width: hero.width
        height: 410

        // The shadow: black at 45 %, about 24 pt soft, 12 pt down; one
        // 9-patch of four layered rounded rectangles.
        BorderImage {
            anchors.fill: parent
            anchors { leftMargin: -15; rightMargin: -15; topMargin: -3; bottomMargin: -27 }
            source: "qrc:/Qiro/Components/art/heroshadow.svg"
            border { left: 33; right: 33; top: 33; bottom: 33 }
        }

        // The picture and the shade round their own corners (no clipping
        // layer to render each frame).
        CachedAsyncImage {
            objectName: "heroPicture"
            anchors.fill: parent
            radius: 18
            urlString: hero.heroModel.pictureAddress
            bundledThumbID: hero.heroModel.item.id
            localHEICURL: hero.heroModel.localHEICURL
            localStageIndex: hero.heroModel.stagePosition
            contentMode: PictureLayer.Fill
            crossfadeDuration: 0.85
        }

        // The shade under the caption.
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 160
            radius: 18
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.tint(Theme.black, 0.76) }
            }
        }

        HoverHandler {
            onHoveredChanged: hero.heroModel.isHovered = hovered
        }

        // --- The top row ---------------------------------------------------
        Row {
            anchors { left: parent.left; top: parent.top; margins: 16 }
            spacing: 8

            Rectangle {
                objectName: "heroBadges"
                width: badges.implicitWidth + 22
                height: badges.implicitHeight + 10
                radius: height / 2
                color: Theme.thinMaterialFill
                border.color: Theme.tint(Theme.white, 0.18)
                border.width: 0.8

                Row {
                    id: badges
                    anchors.centerIn: parent
                    spacing: 6

                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: hero.heroModel.isLocalImport
                        name: "folder.fill"
                        size: 11
                        color: Theme.mint
                    }
                    AIGeneratedBadge {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !hero.heroModel.isLocalImport
                        compact: false
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: hero.heroModel.showsFeaturedBadge
                        text: L10n.localized("精选推荐", "Featured")
                        textFormat: Text.PlainText
                        color: Theme.white
                        font: Theme.systemFont(11, Font.DemiBold)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: hero.heroModel.showsFeaturedBadge
                        text: "·"
                        color: Theme.tint(Theme.white, 0.4)
                        font: Theme.systemFont(11.5, Font.Medium)
                    }
                    Text {
                        objectName: "heroVol"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, card.width * 0.3)
                        text: hero.heroModel.volText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.mint
                        font: hero.heroModel.isLocalImport ? Theme.systemFont(11.5, Font.DemiBold)
                                                           : Theme.monoFont(11.5, Font.Bold)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "·"
                        color: Theme.tint(Theme.white, 0.4)
                        font: Theme.systemFont(11.5, Font.Medium)
                    }
                    Text {
                        objectName: "heroKindSize"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, card.width * 0.25)
                        text: hero.heroModel.kindSizeText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.tint(Theme.white, 0.9)
                        font: Theme.systemFont(11.5, Font.Medium)
                    }
                }
            }

            CapsuleButton {
                objectName: "heroResume"
                anchors.verticalCenter: parent.verticalCenter
                visible: hero.heroModel.showsResume
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                symbol: "play.circle.fill"
                symbolSize: 12
                text: L10n.localized("精选轮播", "Featured Carousel")
                textColor: Theme.tint(Theme.white, 0.85)
                textFont: Theme.systemFont(11, Font.Medium)
                fill: Theme.thinMaterialFill
                stroke: Theme.tint(Theme.white, 0.16)
                leftPadding: 10
                rightPadding: 10
                onClicked: hero.heroModel.resumeCarousel()
            }
        }

        Row {
            anchors { right: parent.right; top: parent.top; margins: 16 }
            spacing: 8

            HeroStatusPill {
                objectName: "heroPill"
                anchors.verticalCenter: parent.verticalCenter
                heroModel: hero.heroModel
            }

            InteractiveButton {
                objectName: "heroFavorite"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                hoverScale: Theme.iconHoverScaleMedium
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                help: hero.heroModel.isFavorite ? L10n.localized("取消收藏", "Remove from Favorites")
                                                : L10n.localized("收藏此壁纸", "Add to Favorites")

                contentItem: Item {
                    FavoriteHeart {
                        anchors.centerIn: parent
                        isFavorite: hero.heroModel.isFavorite
                        size: 14
                    }
                }
                background: Rectangle {
                    radius: width / 2
                    color: Theme.thinMaterialFill
                    border.width: 0.8
                    border.color: hero.heroModel.isFavorite ? Theme.tint(Theme.favoriteRed, 0.55)
                                                            : Theme.tint(Theme.white, 0.18)
                }
                onClicked: hero.heroModel.toggleFavorite()
            }
        }

        // --- The arrows --------------------------------------------------------
        Item {
            objectName: "heroArrows"
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter }
            anchors { leftMargin: 14; rightMargin: 14 }
            height: 34
            opacity: hero.heroModel.showsArrows ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                SmoothedAnimation { duration: 180; velocity: -1 }
            }

            Repeater {
                model: [-1, 1]
                RoundIconButton {
                    id: arrow
                    required property int modelData
                    objectName: arrow.modelData < 0 ? "heroLeft" : "heroRight"
                    anchors.verticalCenter: parent.verticalCenter
                    x: arrow.modelData < 0 ? 0 : parent.width - width
                    width: 34
                    height: 34
                    padding: 10
                    symbol: arrow.modelData < 0 ? "chevron.left" : "chevron.right"
                    symbolSize: 14
                    fill: Theme.tint(Theme.black, 0.42)
                    stroke: Theme.tint(Theme.white, 0.2)
                    hoverScale: Theme.iconHoverScaleSmall
                    pressScale: Theme.pressScale
                    hoverBrightness: Theme.hoverBrightness
                    onClicked: hero.heroModel.stepFeatured(arrow.modelData)
                }
            }
        }

        // --- The caption -------------------------------------------------------
        Column {
            id: caption
            anchors { left: parent.left; bottom: parent.bottom; margins: 18 }
            width: parent.width - 36 - controls.width - 12
            spacing: 4

            Text {
                objectName: "heroTitle"
                width: parent.width
                text: hero.heroModel.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.white
                font: Theme.systemFont(26, Font.Bold)
            }
            Row {
                visible: hero.heroModel.hasStage
                width: parent.width
                spacing: 8
                Text {
                    id: stageLabel
                    objectName: "heroStageLabel"
                    width: Math.min(implicitWidth, parent.width * 0.5)
                    text: hero.heroModel.stageLabel
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.mint
                    font: Theme.systemFont(12.5, Font.DemiBold)
                }
                Text {
                    width: parent.width - stageLabel.width - 8
                    text: hero.heroModel.stageDescription
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.tint(Theme.white, 0.82)
                    font: Theme.systemFont(12.5, Font.Normal)
                }
            }
            Text {
                visible: !hero.heroModel.hasStage
                width: parent.width
                text: hero.heroModel.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.tint(Theme.white, 0.8)
                font: Theme.systemFont(12.5, Font.Normal)
            }
            Row {
                visible: hero.heroModel.wishCredit.length > 0
                topPadding: 2
                spacing: 5
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles"
                    size: 11
                    color: Theme.tint(Theme.mint, 0.9)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, caption.width - 16)
                    text: hero.heroModel.wishCredit
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.tint(Theme.white, 0.76)
                    font: Theme.systemFont(11, Font.Medium)
                }
            }
        }

        Row {
            id: controls
            anchors { right: parent.right; bottom: parent.bottom; margins: 18 }
            spacing: 8

            // The light and dark chips.
            Rectangle {
                objectName: "heroChips"
                anchors.bottom: parent.bottom
                visible: hero.heroModel.chips.length > 0
                width: chipRow.implicitWidth + 6
                height: chipRow.implicitHeight + 6
                radius: height / 2
                color: Theme.tint(Theme.black, 0.44)
                border.color: Theme.tint(Theme.white, 0.16)
                border.width: 0.8

                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 3
                    Repeater {
                        model: hero.heroModel.chips
                        InteractiveButton {
                            id: chip
                            required property var modelData
                            required property int index
                            hoverScale: Theme.labelHoverScaleMedium
                            pressScale: Theme.pressScale
                            hoverBrightness: Theme.hoverBrightness
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 4
                            bottomPadding: 4
                            contentItem: Row {
                                spacing: 3.5
                                Symbol {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: chip.modelData.isDark ? "moon.stars.fill" : "sun.max.fill"
                                    size: 10
                                    color: chip.modelData.selected ? Theme.black
                                                                   : chip.modelData.isDark ? Theme.moonBlue : Theme.yellow
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData.label
                                    textFormat: Text.PlainText
                                    color: chip.modelData.selected ? Theme.black : Theme.tint(Theme.white, 0.85)
                                    font: Theme.systemFont(10.5, Font.DemiBold)
                                }
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: chip.modelData.selected ? Theme.white : "transparent"
                                Behavior on color { ColorAnimation { duration: 250 } }
                            }
                            onClicked: hero.heroModel.showStage(chip.index)
                        }
                    }
                }
            }

            // The featured dots (buttons) or the stage dots.
            Rectangle {
                id: dotsBox
                objectName: "heroDots"
                anchors.bottom: parent.bottom
                visible: hero.heroModel.dots !== HeroDots.None && hero.heroModel.dotCount > 0
                readonly property bool featured: hero.heroModel.dots === HeroDots.Featured
                width: dotRow.implicitWidth + (featured ? 22 : 20)
                height: 5.5 + (featured ? 13 : 12)
                radius: height / 2
                color: Theme.tint(Theme.black, featured ? 0.36 : 0.32)

                Row {
                    id: dotRow
                    anchors.centerIn: parent
                    spacing: dotsBox.featured ? 6 : 5
                    Repeater {
                        model: hero.heroModel.dotCount
                        Item {
                            id: dot
                            required property int index
                            readonly property bool featured: dotsBox.featured
                            readonly property bool current: index === hero.heroModel.currentDot
                            width: featured ? (current ? 20 : 6) : (current ? 18 : 6)
                            height: featured ? 5.5 : 5
                            Behavior on width {
                                SmoothedAnimation { duration: 300; velocity: -1 }
                            }

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: Theme.white
                                opacity: dot.current ? 1 : (dot.featured ? 0.35 : 0.32)
                                Behavior on opacity {
                                    SmoothedAnimation { duration: 300; velocity: -1 }
                                }
                            }
                            // Only the featured dots take clicks.
                            InteractiveButton {
                                anchors.centerIn: parent
                                width: parent.width + 6
                                height: 14
                                visible: dot.featured
                                hoverScale: Theme.iconHoverScale
                                pressScale: Theme.pressScale
                                hoverBrightness: Theme.hoverBrightness
                                background: Item {}
                                contentItem: Item {}
                                onClicked: hero.heroModel.showFeatured(dot.index)
                            }
                        }
                    }
                }
            }
        }

        // The outline over everything.
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.color: Theme.tint(Theme.white, 0.14)
            border.width: 1
        }
    }

    HeroActionBar {
        objectName: "heroActionBar"
        width: hero.width
        heroModel: hero.heroModel
    }
}
