import QtQuick
import QtQuick.Controls
import Qiro.Rules

// The picker's adaptive grid: as many columns of at least `minimumCell`
// and at most `maximumCell` as the width holds, `gap` apart, from the
// leading edge, in line with the search field and the chips above it (what
// the widest cards leave over stays at the right); the grid reaches `gap`
// beyond its right edge so each cell holds its gap.
GridView {
    id: grid

    required property RulesSheetModel rules
    required property real minimumCell
    required property real maximumCell
    required property real gap
    property bool active: true
    // The width the cards share (the grid's own less the gap beyond it).
    readonly property real shared: width - gap
    readonly property int columnCount: rules.gridColumns(shared, minimumCell, maximumCell, gap)
    readonly property real cardWidth: rules.gridCellWidth(shared, minimumCell, maximumCell, gap)

    clip: true
    boundsBehavior: Flickable.StopAtBounds
    cellWidth: cardWidth + gap
    model: active ? rules.filteredCustomWallpapers : null
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
}
