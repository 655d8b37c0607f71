/*
 * Maps a key press and the store's two busy flags to an action and whether the key is swallowed.
 */
#include "views/preview/PreviewKeys.h"

#include <Qt>

namespace PreviewKeys {

Decision decide(int key, bool isSwitching, bool isApplying)
{
    switch (key) {
    case Qt::Key_Left:
        return {Action::previous, true};
    case Qt::Key_Right:
        return {Action::next, true};
    case Qt::Key_Return:
    case Qt::Key_Enter: // the keypad's
        return {isSwitching || isApplying ? Action::none : Action::confirm, true};
    case Qt::Key_Escape:
        return {Action::end, true};
    default:
        return {Action::none, false};
    }
}

bool isPanelKey(int key)
{
    // Both flags can be false here: they alter the action, never whether the key is swallowed.
    return decide(key, false, false).swallowed;
}

} // namespace PreviewKeys
