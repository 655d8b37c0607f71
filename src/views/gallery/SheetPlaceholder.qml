import QtQuick
import QtQuick.Window
import Qiro.Components
import Qiro.Gallery

// A plain sheet of the gallery: its title and Done, on the sheets' gradient.
// The window controller's tests present it over the gallery (it closes with
// it) where the sheet's own content does not matter.
Window {
    id: sheet

    required property SheetPlaceholderModel model

    objectName: "sheet"
    title: model.title
    width: model.sheetWidth
    height: model.sheetHeight
    color: Theme.sheetTop

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.sheetTop }
            GradientStop { position: 1; color: Theme.sheetBottom }
        }
    }

    Row {
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }

        Text {
            width: parent.width - done.width
            anchors.verticalCenter: parent.verticalCenter
            text: sheet.model.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.white
            font: Theme.systemFont(17, Font.Bold)
        }
        CapsuleButton {
            id: done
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
}
