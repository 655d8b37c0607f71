import QtQuick

// The tool tip of an element (ThemedToolTip), made while `shown`, usually
// while the pointer rests on it, and shown once made, so its delay runs.
// Its file, and the controls module it needs, are read when the first tip
// is made, not while a window is made.
Loader {
    id: tip

    // The element the tip belongs to: the one it is declared in.
    property Item target: tip.parent
    property string text
    property bool shown: false

    active: shown
    source: "qrc:/Qiro/Components/ThemedToolTip.qml"
    // (The tip's type is not named here, so that it is not read with the
    // element's file; qmllint of Qt 6.4 takes its properties for unknown.)
    // qmllint disable
    onLoaded: {
        tip.item.parent = tip.target
        tip.item.text = Qt.binding(() => tip.text)
        tip.item.visible = true
    }
    // qmllint enable
}
