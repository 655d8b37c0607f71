import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Qiro

// The panel under the tray icon. It closes when it loses the focus.
Window {
    id: popover
    objectName: "popover"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 310
    height: column.implicitHeight + 28
    color: "#1d2027"

    PopoverModel { id: panel }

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
                color: "white"
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Button {
                id: openButton
                text: panel.openGalleryLabel
                onClicked: { popover.hide(); panel.openGallery() }
            }
        }

        Text {
            width: parent.width
            visible: panel.currentTitle.length > 0
            text: panel.currentTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#d7dae0"
            font.pixelSize: 13
        }

        Rectangle { width: parent.width; height: 1; color: "#33363f" }

        Button {
            text: panel.quitLabel
            flat: true
            onClicked: panel.quit()
        }
    }
}
