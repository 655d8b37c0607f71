import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Qiro.Components
import Qiro.Settings

// The social sheet over the gallery: the primary network's icon and title,
// its QR code (only when the profile address gives one), the account lines
// and hint, the copy and open buttons, the secondary network's link and the
// share row. The networks and every text follow the interface language.
Window {
    id: sheet

    required property SocialModel model
    readonly property bool light: model.isLight

    objectName: "socialSheet"
    title: model.title
    // The width is fixed; the height follows the content (with or without
    // the QR code).
    width: 410
    height: content.implicitHeight + 44
    minimumWidth: 410
    maximumWidth: 410
    color: Theme.sheetTopFor(light)

    // Escape closes it as its close button does.
    Shortcut {
        sequences: ["Escape"]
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
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 22 }
        spacing: 18

        // Header.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            BrandSocialIconView { size: 24 }
            Text {
                Layout.fillWidth: true
                text: sheet.model.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryStyle(sheet.light)
                font: Theme.systemFont(15.5, Font.Bold)
            }
            InteractiveButton {
                objectName: "closeButton"
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                contentItem: Symbol {
                    name: "xmark.circle.fill"
                    size: 18
                    color: Theme.secondaryStyle(sheet.light)
                }
                background: null
                onClicked: sheet.close()
            }
        }

        // QR block.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 12

            Item {
                objectName: "qrBlock"
                Layout.fillWidth: true
                visible: code.hasCode
                implicitHeight: 200

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 200
                    height: 200

                    // The shadow: layered translucent rounded rectangles.
                    Repeater {
                        model: 4
                        delegate: Rectangle {
                            required property int index
                            x: -index * 2
                            y: 6 - index * 2 + 2
                            width: 200 + index * 4
                            height: 200 + index * 4
                            radius: 16 + index * 2
                            color: Qt.rgba(0, 0, 0, 0.07)
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: Theme.white
                    }
                    QrCodeItem {
                        id: code
                        objectName: "qrCode"
                        x: 12
                        y: 12
                        width: 176
                        height: 176
                        text: sheet.model.qrText
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                visible: text.length > 0
                text: sheet.model.accountName
                textFormat: Text.PlainText
                color: Theme.primaryStyle(sheet.light)
                font: Theme.systemFont(15, Font.DemiBold)
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: -8
                horizontalAlignment: Text.AlignHCenter
                text: sheet.model.accountLine
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.secondaryStyle(sheet.light)
                font: Theme.systemFont(12, Font.Normal)
            }
            Text {
                Layout.fillWidth: true
                leftPadding: 12
                rightPadding: 12
                horizontalAlignment: Text.AlignHCenter
                text: sheet.model.hint
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.secondaryStyle(sheet.light)
                font: Theme.systemFont(12, Font.Normal)
            }
        }

        // Primary actions.
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            SheetButton {
                objectName: "copyButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                light: sheet.light
                enabled: sheet.model.canCopy
                topPadding: 8
                bottomPadding: 8
                symbol: sheet.model.copiedTag === "id" ? "checkmark" : "doc.on.doc"
                text: sheet.model.copyLabel
                textFont: Theme.systemFont(12.5, Font.Medium)
                onClicked: sheet.model.copyAccount()
            }
            SheetButton {
                objectName: "openButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                light: sheet.light
                prominent: true
                enabled: sheet.model.canOpen
                topPadding: 8
                bottomPadding: 8
                symbol: "safari"
                text: sheet.model.openLabel
                textFont: Theme.systemFont(12.5, Font.DemiBold)
                onClicked: sheet.model.openProfile()
            }
        }

        // Secondary network.
        RowLayout {
            Layout.topMargin: -4
            visible: sheet.model.secondaryLabel.length > 0
            spacing: 6

            Text {
                text: sheet.model.secondaryCaption
                textFormat: Text.PlainText
                color: Theme.secondaryStyle(sheet.light)
                font: Theme.systemFont(11.5, Font.Normal)
            }
            InteractiveButton {
                objectName: "secondaryButton"
                hoverScale: Theme.labelHoverScaleSmall
                pressScale: Theme.pressScale
                hoverBrightness: Theme.hoverBrightness
                enabled: sheet.model.canOpenSecondary
                opacity: enabled ? 1 : 0.45
                background: null
                contentItem: Row {
                    spacing: 4

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheet.model.secondaryLabel
                        textFormat: Text.PlainText
                        color: Theme.accentFor(sheet.light)
                        font: Theme.systemFont(11.5, Font.Medium)
                    }
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow.up.right"
                        size: 9.5
                        color: Theme.accentFor(sheet.light)
                    }
                }
                onClicked: sheet.model.openSecondary()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.separatorFor(sheet.light)
        }

        // Share row.
        RowLayout {
            Layout.fillWidth: true

            Column {
                Layout.fillWidth: true
                spacing: 2

                Text {
                    width: parent.width
                    text: sheet.model.shareTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.primaryStyle(sheet.light)
                    font: Theme.systemFont(12, Font.Medium)
                }
                Text {
                    width: parent.width
                    text: sheet.model.shareSubtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    color: Theme.secondaryStyle(sheet.light)
                    font: Theme.systemFont(11, Font.Normal)
                }
            }
            SheetButton {
                objectName: "copyLinkButton"
                light: sheet.light
                enabled: sheet.model.canShare
                text: sheet.model.shareLabel
                onClicked: sheet.model.copyLink()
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
