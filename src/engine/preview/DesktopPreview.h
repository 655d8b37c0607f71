#pragma once

#include "engine/WallpaperManager.h"
#include "engine/preview/PreviewRules.h"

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
// Owned by the store; runs on the main thread. The preview owns its state
// (the store's previewing item, stage, queue, switching flag, session token
// and saved pictures): no other object writes it; an apply asks it to drop
// itself (dropForApply()).
//
// Every start, end and confirmation renews the store's preview session
// token. Setting a preview picture and putting pictures back are steps of
// the desktop queue (DesktopEngine::turn()): a start that finds another
// token when its turn comes drops its results without a word, the pictures
// to put back are read in the first start's turn (after any restore asked
// for before it) and only once per preview, and a restore that an apply
// overtook (the apply's picture was set after the end was asked for) puts
// nothing back. A download, once started, is never cancelled: the file
// still lands in the cache.
//
// The saved pictures are also kept on disk (PreviewSnapshot) until they went
// back, so a preview cut short by a crash or kill -9 is undone by the next
// Qiro of this build (recoverInterruptedPreview(), also the first thing a
// start does).
class DesktopPreview
{
public:
    DesktopPreview(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // Starts the preview of `item` at `stageIndex` (none: its hero stage),
    // with `queue` as the list to step through (empty: the current queue
    // when it holds the item, else the catalog list and the imports). Shows
    // the panel, obtains the file (joining a running prefetch), makes the
    // picture as an apply would (the still of the stage under the app-clock
    // engine), then in its turn saves the displays' pictures when this
    // preview has not yet, sets the picture, sends the preview event and
    // fetches the next wallpaper of the list ahead (its file and its
    // picture). A failure shows "Preview failed: ..."; when it was the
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
    // Ends the preview: the preview state is cleared and the panel closes
    // at once; then, in the desktop queue's turn, the saved pictures go back
    // on the displays still connected (without claiming the desktop), a
    // display whose picture was not known gets Qiro's wallpaper for it (the
    // active one, or its own), and unless `silent` a status message says
    // what happened (PreviewRules::endMessage). Nothing when no preview
    // runs.
    QCoro::Task<> endDesktopPreview(bool silent);
    // Keeps the previewed wallpaper: clears the preview without restoring
    // anything and applies it (the previewed stage only in the locked mode)
    // with the source "preview". The panel's caller closes the panel.
    // While another apply runs it returns at once and changes nothing (that
    // apply would refuse the kept wallpaper).
    QCoro::Task<> confirmPreview(ApplyMode mode);

    // An apply has set its picture (in its turn): a running preview ends
    // without its pictures going back (its list emptied, its panel
    // dismissed), a restore asked for before is dropped, and the saved
    // pictures on disk go.
    void dropForApply();
    // An import is being removed: a preview showing (or starting) it ends
    // first, silently, its pictures going back; a preview that only lists
    // it stops listing it.
    void importRemoved(const QString &id);
    // Puts back the pictures of a preview of this build that was cut short
    // (its process is gone), in the desktop queue's turn, and says so once.
    QCoro::Task<> recoverInterruptedPreview();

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
    // Within a turn: puts saved pictures back on the displays connected now
    // (without a claim); those without a saved picture get Qiro's
    // wallpaper for them.
    QCoro::Task<PreviewRules::EndOutcome> restore(QMap<quint32, QString> saved);
    // A queue step: the restore of an ended preview, unless an apply
    // overtook it (`generation` is no longer the current one).
    QCoro::Task<> restoreStep(QMap<quint32, QString> saved, bool touched, bool onDisk, bool silent, quint64 generation);
    // Whether an apply in another program dropped this preview's saved
    // pictures (its file is gone): asked in a desktop turn.
    bool droppedElsewhere() const;
    // Within a turn: the pictures of a preview cut short go back; true when
    // there were any.
    QCoro::Task<bool> recoverInTurn();
    // Clears the preview state (and its saved pictures) without a restore.
    void closeSession();
    QCoro::Task<> fail(QUuid token, QiroError error, std::optional<WallpaperItem> earlier, bool desktopTouched);
    void prefetchNextPreviewItem(const WallpaperItem &after);
    QCoro::Task<> prepareAhead(WallpaperItem item, bool fetch);

    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
    // This preview has read the displays' pictures (and may have set its
    // own): an end puts pictures back only then.
    bool m_snapshotTaken = false;
    // The saved pictures went to their file (else they are in memory only).
    bool m_snapshotOnDisk = false;
    // Renewed by every apply that set its picture: restores asked for
    // before it put nothing back.
    quint64 m_restoreGeneration = 0;
};
