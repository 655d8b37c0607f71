#pragma once

class WallpaperManager;

// The floating panel a desktop preview shows in place of the gallery window.
// The store shows it at every preview start and dismisses it when a preview
// ends or its first wallpaper fails; the program hands the view's controller
// (PreviewOverlayController), tests a recording double, the command-line
// tool none.
class PreviewPanel
{
public:
    virtual ~PreviewPanel() = default;

    // Hides the gallery window unless one is hidden already, then shows the
    // panel bound to `manager`, or brings a panel already shown to the front.
    virtual void show(WallpaperManager &manager) = 0;
    // Removes the panel and its key handling and brings the hidden window
    // back; nothing when nothing is shown. Safe to call again.
    virtual void dismissAndRestoreMainWindow() = 0;
};
