import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Qiro.Components
import Qiro.Tray

// The panel under the tray icon. It closes when it loses the focus.
Window {
    id: popover
    objectName: "popover"
    // (qmllint of Qt 6.4 knows neither the type of flags nor the Qt enumerations.)
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint // qmllint disable type property
    width: 310
    height: column.implicitHeight + 28
    color: Theme.windowBottom

    required property PopoverModel model

    onActiveChanged: if (!active && visible) popover.hide()

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12

        Row {
            width: parent.width
            Text {
                width: parent.width - openButton.width
                anchors.verticalCenter: parent.verticalCenter
                text: "Qiro"
                textFormat: Text.PlainText
                color: Theme.white
                font: Theme.systemFont(14, Font.DemiBold)
            }
            Button {
                id: openButton
                objectName: "openGallery"
                text: L10n.localized("打开画廊", "Open Gallery")
                onClicked: { popover.hide(); popover.model.openGallery() }
            }
        }

        Text {
            width: parent.width
            visible: popover.model.currentTitle.length > 0
            text: popover.model.currentTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.primaryText
            font: Theme.systemFont(13, Font.Normal)
        }

        Rectangle { width: parent.width; height: 1; color: Theme.separator }

        Button {
            objectName: "quit"
            text: L10n.localized("退出 Qiro", "Quit")
            flat: true
            palette.buttonText: Theme.primaryText
            onClicked: popover.model.quit()
        }
    }
}
