import QtQuick

// The pointing-hand cursor over an element that keeps its own look (rows,
// chips, pills, plain buttons); with `pointing` false the ordinary pointer.
HoverHandler {
    property bool pointing: true

    // qmllint disable type property
    cursorShape: pointing ? Qt.PointingHandCursor : Qt.ArrowCursor
    // qmllint enable type property
}
