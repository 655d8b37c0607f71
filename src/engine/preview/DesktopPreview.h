#pragma once

#include "engine/WallpaperManager.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

class PreviewPanel;

// The desktop preview: puts a wallpaper on the desktop for a look without
// making it the active wallpaper, steps through a list of wallpapers, and
// ends either by keeping the one on show (applied like any other, with the
// source "preview") or by putting back the pictures the displays showed
// before. While it runs the floating preview panel (PreviewPanel) stands in
// for the gallery window, and the app clock, rotation and the
// re-synchronisation leave the desktop alone (the store's isPreviewing).
// Owned by the store; runs on the main thread.
//
// Every start, end and confirmation renews the store's preview session
// token; a start that finds another token after waiting (for the file, a
// still or the desktop) drops its results without a word. A download, once
// started, is never cancelled: the file still lands in the cache.
class DesktopPreview
{
public:
    DesktopPreview(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // Starts the preview of `item` at `stageIndex` (none: its hero stage),
    // with `queue` as the list to step through (empty: the current queue
    // when it holds the item, else the catalog list and the imports). Takes
    // the displays' pictures first when no preview runs yet, shows the
    // panel, obtains the file (joining a running prefetch), sets the picture
    // as an apply would (the still of the stage under the app-clock engine),
    // sends the preview event and fetches the next wallpaper of the list
    // ahead. A failure shows "Preview failed: ..."; when it was the
    // preview's first wallpaper the preview ends without a restore (the
    // panel closes; displays that already took the new picture get theirs
    // back), otherwise the earlier wallpaper counts as previewed again.
    QCoro::Task<> startDesktopPreview(WallpaperItem item, std::optional<int> stageIndex, QList<WallpaperItem> queue);
    // Starts the wallpaper `offset` places on in the list (wrapping at both
    // ends) at its hero stage. Nothing while a start is under way, without a
    // preview or with fewer than two wallpapers in the list.
    QCoro::Task<> stepDesktopPreview(int offset);
    // "5/12": the previewed wallpaper's place in the list; none without a
    // preview, with fewer than two wallpapers or when it is not in the list.
    std::optional<QString> previewQueuePositionText() const;
    // Ends the preview: the saved pictures go back on the displays still
    // connected (without claiming the desktop), the preview state is
    // cleared, the panel closes, and unless `silent` a status message says
    // whether every picture went back. Nothing when no preview runs.
    QCoro::Task<> endDesktopPreview(bool silent);
    // Keeps the previewed wallpaper: clears the preview without restoring
    // anything and applies it (the previewed stage only in the locked mode)
    // with the source "preview". The panel's caller closes the panel.
    QCoro::Task<> confirmPreview(ApplyMode mode);

    // The application quits: a running preview ends silently and the saved
    // pictures are back before this returns (waiting at most
    // kQuitRestoreLimitMs, without handling user input meanwhile).
    void endBeforeQuit();
    static constexpr int kQuitRestoreLimitMs = 5000;

private:
    QList<WallpaperItem> previewList() const;
    PreviewPanel &panel() const;
    bool isCurrent(const QUuid &token) const { return m_store.previewSessionToken() == token; }
    // Each display's picture now, by screen number (all asked at once, so
    // nothing set later is read).
    QCoro::Task<QMap<quint32, QString>> readDesktop();
    // Puts saved pictures back on the displays connected now, without a
    // claim; true when every one went back.
    QCoro::Task<bool> restore(QMap<quint32, QString> saved);
    void fail(const QUuid &token, const QiroError &error, const std::optional<WallpaperItem> &earlier,
              bool desktopTouched);
    void prefetchNextPreviewItem(const WallpaperItem &after);
    QCoro::Task<> prefetch(WallpaperItem item);

    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
};
