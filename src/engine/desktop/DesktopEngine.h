#pragma once

#include "engine/WallpaperManager.h"
#include "engine/desktop/DesktopQueue.h"
#include "engine/desktop/StageRules.h"
#include "platform/DesktopPictures.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// A picture as the desktop is given it: a file (for a multi-frame file, the
// frame), or a dynamic picture for a desktop that changes it by itself. The
// displays report `file` afterwards (a dynamic picture's own HEIC file).
struct DesktopImage
{
    QString file;
    int frame = 0;
    std::optional<DynamicDesktopPicture> dynamic;

    static DesktopImage ofFile(const QString &file) { return DesktopImage{file, 0, std::nullopt}; }
};

// How one wallpaper is to be shown on some displays, decided before any
// still is made: what the desktop gets, the stage it shows (the stage of the
// moment for a dynamic picture) and the file the displays then report.
struct DesktopPlan
{
    WallpaperItem item;
    QString heicPath;
    StageRules::ShownAs shownAs = StageRules::ShownAs::heicFile;
    int stage = 0;
    QString expectedFile;
};

// The store's desktop-picture work: setting a picture on one, every or the
// main display after claiming the desktop, the stage stills, the stage of a
// moment, the app clock (which also keeps solar and appearance wallpapers
// current where the desktop cannot follow them by itself), and putting the
// expected pictures back after a desktop or display change. Owned by the
// store; runs on the main thread; stills are made on worker threads.
//
// How a wallpaper reaches the desktop (StageRules::shownAs): a static
// picture as its file; under the native engine a solar or appearance
// wallpaper as a dynamic picture (the stills of its stages) where the
// back-end follows it by itself on those displays (GNOME family with every
// display, the recording back-end), else as the still of the moment, which
// the app clock then keeps current; under the app-clock engine a solar
// wallpaper as the still of its stage.
//
// Every change of the desktop is one step of the engine's queue
// (DesktopQueue): the apply, the preview and this engine's own clock and
// re-synchronisation each take a turn, check again that their change is
// still wanted, set their pictures and note what they set before the next
// step begins.
class DesktopEngine
{
public:
    DesktopEngine(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // Waits for the turn of a step that changes the desktop.
    QCoro::Task<DesktopQueue::Turn> turn();
    bool isBusy() const { return m_queue.isBusy(); }

    // What the engine last set on each display in this run (by connector),
    // so the clock knows which stage each display shows. A display whose
    // picture was set by someone else (a preview, its restore) is forgotten
    // until the engine sets it again.
    void noteShown(const QList<DisplayInfo> &displays, const QString &itemID, int stage);
    void forgetShown(const QList<DisplayInfo> &displays);
    // The stage noted for a picture that is not a still (a file as it is, a
    // dynamic picture).
    static constexpr int kNoStill = -1;

    // Claims the desktop (always, also when no display is set), then sets
    // the picture on the target display, or every display (apply to all
    // screens), or the main display; none: nothing set, no error. Stops at
    // the first display that fails: the displays before it keep the new
    // picture. Only pictures inside the store's folders are handed over.
    // Called within a turn.
    QCoro::Task<std::optional<QiroError>> applyDesktopImage(DesktopImage image, std::optional<DisplayInfo> target);
    // The same on given displays, without a claim (a preview's restore).
    QCoro::Task<std::optional<QiroError>> setOn(QList<DisplayInfo> displays, DesktopImage image);

    // The still of a stage in the store's "extracted" folder, made on a
    // worker thread.
    QCoro::Task<Result<QString>> extractFrameAsync(QString heicPath, QString itemID, int stageIndex);

    // The stage of a wallpaper at a moment (the clock's zone), appearance
    // wallpapers by the desktop's appearance now.
    int currentStageIndex(const WallpaperItem &item, const QDateTime &at) const;

    // The app clock: keeps each display's wallpaper at the stage of now:
    // the active wallpaper on the displays that show it (clockTargets()),
    // in its mode, and every other display's own wallpaper (the one last
    // applied to it), in the dynamic mode. Displays that share a wallpaper
    // get its still in one call (on GNOME one composed picture); where the
    // desktop can follow a shared wallpaper by itself it is handed the
    // dynamic picture once. Does nothing during a preview or while the
    // sibling build drives the desktop; leaves alone a locked stage, a
    // static picture and a wallpaper that is not known and cached. Without
    // `force` it sets nothing where the stage shown is the stage of now (for
    // the active wallpaper: currentAppliedStageIndex). Reports nothing.
    QCoro::Task<> evaluateClockSwitchIfNeeded(bool force);
    // The same check for an active appearance wallpaper, after the desktop's
    // appearance changed.
    QCoro::Task<> evaluateAppearanceSwitchIfNeeded();

    // The file the wallpaper should show on the displays of an apply without
    // a target now (its HEIC file, or a stage still, made when missing);
    // nothing when its file is not valid or the still cannot be made.
    QCoro::Task<std::optional<QString>> resolvedDesktopURL(WallpaperItem item);

    // Puts the expected picture back on every display that shows another one
    // (not one of the sibling build's), without claiming the desktop: the
    // active wallpaper on all displays, or each display's assigned wallpaper
    // (the active one in its mode, any other in the dynamic mode). Nothing
    // during a preview or while the sibling drives the desktop. Failures are
    // dropped. A call while one runs makes that one run again.
    QCoro::Task<> syncActiveSpaceIfNeeded();

    // Puts the expected wallpaper (as syncActiveSpaceIfNeeded() chooses it)
    // on each of `displays`, without a claim; called within a turn. Counts
    // the displays set, those that failed and those without a wallpaper of
    // Qiro's to show.
    struct PutBack
    {
        int set = 0;
        int failed = 0;
        int none = 0;
    };
    QCoro::Task<PutBack> putBackExpected(QList<DisplayInfo> displays);

    // The displays a picture without a target goes to now.
    QList<DisplayInfo> pictureTargets(const std::optional<DisplayInfo> &target) const;
    // The displays the app clock keeps current: every display when apply to
    // all screens is on; else those whose last wallpaper is the active one,
    // else the main display.
    QList<DisplayInfo> clockTargets() const;

    // How a wallpaper is shown on `displays` in `mode` with the store's
    // engine; `stillStage` chooses the stage of a still (else the stage of
    // now).
    DesktopPlan plan(const WallpaperItem &item, const QString &heicPath, ApplyMode mode,
                     const QList<DisplayInfo> &displays, std::optional<int> stillStage) const;
    // Makes what a plan needs (its still, or every stage's still).
    QCoro::Task<Result<DesktopImage>> imageFor(DesktopPlan plan);

    // One wallpaper and the displays that show it, for the clock.
    struct DisplayGroup
    {
        WallpaperItem item;
        QList<DisplayInfo> displays;
        bool active = false;
    };
    // The active wallpaper on clockTargets(), then each other display's own
    // wallpaper (known ones only), displays of one wallpaper together.
    QList<DisplayGroup> displayGroups() const;

private:
    bool desktopFollows(const WallpaperItem &item, const QList<DisplayInfo> &displays) const;
    std::optional<DesktopPlan> resolvedPlan(const WallpaperItem &item, const QList<DisplayInfo> &displays) const;
    std::optional<QiroError> refusedPicture(const DesktopImage &image) const;
    QCoro::Task<std::optional<QiroError>> claimAndSet(QList<DisplayInfo> displays, DesktopImage image);
    // The clock's work for one group of displays.
    QCoro::Task<> keepCurrent(DisplayGroup group, bool force);
    bool isNoted(const QList<DisplayInfo> &displays, const QString &itemID, int stage) const;
    // Whether the displays report `file` now (noted when they do).
    QCoro::Task<bool> displaysShow(QList<DisplayInfo> displays, QString file, QString itemID, int stage);
    // Whether the clock may still set a group's picture once its turn came.
    bool groupStillWanted(const DisplayGroup &group) const;
    bool resyncAllowed() const;
    QCoro::Task<> syncPass();
    QCoro::Task<> syncAllDisplays();
    QCoro::Task<> syncEachDisplay();

    struct Shown
    {
        QString itemID;
        int stage = kNoStill;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
    DesktopQueue m_queue;
    QMap<QString, Shown> m_shown;
    bool m_clockRunning = false;
    bool m_syncRunning = false;
    bool m_syncAgain = false;
};
