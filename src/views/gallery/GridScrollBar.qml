import QtQml
import QtQuick.Controls

// The gallery grid's scroll bar, made in the grid and attached to it. It
// shows only while the grid scrolls, so the window makes it once this file,
// and the controls module it needs, have been read after the window itself
// was made.
ScrollBar {
    id: bar
    objectName: "gridScrollBar"
    // qmllint disable
    Component.onCompleted: {
        const view = bar.parent
        if (view)
            view.ScrollBar.vertical = bar
    }
    // qmllint enable
}
