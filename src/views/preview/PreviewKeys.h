#pragma once

// What a key does while the preview panel is up.
namespace PreviewKeys {

enum class Action { none, previous, next, confirm, end };

struct Decision
{
    Action action = Action::none;
    // The key goes no further (no window of the program sees it).
    bool swallowed = false;

    friend bool operator==(const Decision &, const Decision &) = default;
};

// Left and Right step back and forward (also while a preview switch runs:
// the store ignores them then); Return and the keypad's Enter keep the
// previewed wallpaper, and do nothing while a switch runs or while a
// wallpaper is being applied (keeping it would clear the preview and then
// find the store busy); Escape ends the preview, also during a switch. Those
// keys stop here; every other key passes on unchanged. `key` is a Qt::Key.
Decision decide(int key, bool isSwitching, bool isApplying);

// The keys the panel takes (Left, Right, Return, Enter, Escape): no
// shortcut of a window may have them first.
bool isPanelKey(int key);

} // namespace PreviewKeys
