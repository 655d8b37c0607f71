#pragma once

#include "engine/WallpaperManager.h"
#include "engine/rotation/RotationContext.h"
#include "engine/rotation/RotationPools.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The store's rotation: the due check and the automatic rotation it starts,
// the manual rotation, the tray's random switch, the custom album, the weekly
// plan's operations, the pick with its remembered history and the rule texts.
// The decisions are RotationRules', RotationPools' and RotationTexts'; this
// object reads the store into them, and assigns what they decide through the
// store's properties. Random choices come from the store's generator
// (Dependencies::randomIndex). Owned by the store; main thread.
class RotationRunner
{
public:
    RotationRunner(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // The due check of the 60-second timer (isWakeEvent false), a wake
    // (true) and the gallery's hand-over (false). Sets the anchor, or starts
    // one silent automatic rotation: on success the anchor moves to the
    // moment the apply finished and the failure time is cleared; on failure
    // the failure time is recorded (timer checks then wait 300 s).
    void evaluateAutoRotateIfNeeded(bool isWakeEvent);
    // The next due moment counted from `from`, else the stored anchor, else
    // now; none while rotation is off.
    std::optional<QDateTime> nextAutoRotateDate(const std::optional<QDateTime> &from) const;

    // The rotation pool of the current pool setting and a pick from it that
    // avoids repeats (the history is stored).
    QList<WallpaperItem> autoRotateCandidates() const;
    std::optional<WallpaperItem> pickNonRepeatingCandidate(const QList<WallpaperItem> &pool);

    void toggleCustomRotateID(const QString &id);
    std::optional<QString> weekdayWallpaperID(RotationWeekday day) const;
    std::optional<WallpaperItem> weekdayWallpaper(RotationWeekday day) const;
    void setWeekdayWallpaper(const std::optional<QString> &id, RotationWeekday day);
    QList<RotationWeekday> assignedWeekdays(const QString &id) const;
    int assignedWeekdayCount() const;
    // One assignment of the plan for the clearing (replaceAll) and one per
    // filled day.
    void autoFillEmptyWeekdays(bool replaceAll);

    // Applies the next wallpaper now (with its usual messages), or says that
    // the weekly plan has nothing for today; the anchor moves once the
    // wallpaper is the active one.
    QCoro::Task<> rotateNow();
    // Applies a random wallpaper of the list (favourites only, when asked and
    // it holds some; not the one on screen unless nothing else is left).
    QCoro::Task<> applyRandom(QList<WallpaperItem> list);

    // The texts in the language asked for.
    QString formattedRotateClock() const;
    QString autoRotateBadgeText(bool isEnglish) const;
    QString autoRotateRuleSummary(bool isEnglish) const;
    QString nextAutoRotateSummary(bool isEnglish) const;

private:
    Rotation::RotationContext context() const;
    void storeHistory(const std::optional<QStringList> &history);
    // The apply of a rotation; true when it recorded the wallpaper as the
    // active one.
    QCoro::Task<bool> applied(WallpaperItem item, QString source, bool silent);
    QCoro::Task<> rotate(WallpaperItem item, QString source);

    WallpaperManager &m_store;
    WallpaperManager::Dependencies m_deps;
    Rotation::RandomIndex m_random;
};
