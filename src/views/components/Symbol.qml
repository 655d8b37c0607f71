import QtQuick
import Qiro.Components

// A symbol image: our own drawing of the symbol `name` (SymbolImageProvider,
// components/symbols/<name>.svg), `size` points square, tinted with `color`
// (its opacity included). With `tinted` false the drawing keeps its own
// colours.
Image {
    id: symbol

    required property string name
    property real size: 16
    property color color: Theme.white
    property bool tinted: true

    width: size
    height: size
    // qmllint disable type
    sourceSize: Qt.size(size, size)
    // qmllint enable type
    fillMode: Image.PreserveAspectFit
    smooth: true
    opacity: tinted ? color.a : 1
    // Drawn once it shows: the symbols of hidden parts (a search field's
    // clear button, a closed panel's, a state not reached yet) cost nothing
    // while the window is made. An image is drawn as its source is set, so a
    // symbol that shows is there in the same frame.
    source: name.length === 0 || !visible ? ""
            : "image://symbol/" + name
              + (tinted ? "/" + Qt.rgba(color.r, color.g, color.b, 1).toString().slice(1) : "")
}
