#pragma once

#include "core/QiroError.h"
#include "engine/store/StoreKeys.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"
#include "platform/Displays.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AnalyticsService;
class Appearance;
class Clock;
class QWindow;
class DesktopEngine;
class DesktopPreview;
class DesktopPictures;
class DisplayTracker;
class ImportPanel;
class LocalImporter;
class DownloadURLSigner;
class FileDownloader;
class LoginItem;
class PreviewPanel;
class RotationRunner;
class Scheduler;
class SiblingNotifications;
class StoreEvents;
class SystemEvents;
class SystemPlatform;
class WallpaperApplier;
class WallpaperFiles;
struct DesktopImage;

// The one wallpaper store of the application: everything the wallpaper
// engine knows and remembers, published to the views, and the operations the
// views call. The store holds state; the work of each feature lives in its
// own folder next to this file (store/: settings keys, reading and restoring
// them; files/: wallpaper files and downloads; imports/: local import;
// desktop/: displays, desktop pictures, stage stills, the app clock and
// applying; preview/: the desktop preview; rotation/: automatic and manual
// rotation, the pools and the weekly plan; events/: the timer and the
// system's events), as an object the store owns or as free functions, and
// the store forwards each operation to it.
//
// Every setting persists itself: its setter stores the value, announces it
// and then runs the property's change handler, which writes the settings key
// (and, for the rotation switch, schedule and pool, does more once start-up
// has finished). Setters never skip an assignment of an equal value: each
// one is announced, written and handled again.
//
// All state lives on the main thread.
class WallpaperManager : public QObject
{
    Q_OBJECT

    // Published properties, in declaration order. Optional values read as an
    // empty text or a null variant when absent (the previewed wallpaper as an
    // item without id); enumerations as raw values; records as the views'
    // value types.
    Q_PROPERTY(QString activeWallpaperID READ activeWallpaperIDText NOTIFY activeWallpaperIDChanged)
    Q_PROPERTY(QString activeApplyMode READ activeApplyModeRawValue NOTIFY activeApplyModeChanged)
    Q_PROPERTY(QVariant lockedStageIndex READ lockedStageIndexVariant NOTIFY lockedStageIndexChanged)
    Q_PROPERTY(QString engineMode READ engineModeRawValue WRITE setEngineModeRawValue NOTIFY engineModeChanged)
    Q_PROPERTY(bool applyToAllScreens READ applyToAllScreens WRITE setApplyToAllScreens NOTIFY applyToAllScreensChanged)
    Q_PROPERTY(QStringList favoriteIDs READ favoriteIDList NOTIFY favoriteIDsChanged)
    Q_PROPERTY(bool autoRotateEnabled READ autoRotateEnabled WRITE setAutoRotateEnabled NOTIFY autoRotateEnabledChanged)
    Q_PROPERTY(QString autoRotateSchedule READ autoRotateScheduleRawValue WRITE setAutoRotateScheduleRawValue NOTIFY
                   autoRotateScheduleChanged)
    Q_PROPERTY(
        QString autoRotatePool READ autoRotatePoolRawValue WRITE setAutoRotatePoolRawValue NOTIFY autoRotatePoolChanged)
    Q_PROPERTY(
        QStringList customRotateIDs READ customRotateIDList WRITE setCustomRotateIDList NOTIFY customRotateIDsChanged)
    Q_PROPERTY(QVariantMap weekdayAssignments READ weekdayAssignmentsMap NOTIFY weekdayAssignmentsChanged)
    Q_PROPERTY(int rotateHour READ rotateHour WRITE setRotateHour NOTIFY rotateHourChanged)
    Q_PROPERTY(int rotateMinute READ rotateMinute WRITE setRotateMinute NOTIFY rotateMinuteChanged)
    Q_PROPERTY(int customRotateValue READ customRotateValue WRITE setCustomRotateValue NOTIFY customRotateValueChanged)
    Q_PROPERTY(QString customRotateUnit READ customRotateUnitRawValue WRITE setCustomRotateUnitRawValue NOTIFY
                   customRotateUnitChanged)
    Q_PROPERTY(bool shuffleFavoritesOnly READ shuffleFavoritesOnly WRITE setShuffleFavoritesOnly NOTIFY
                   shuffleFavoritesOnlyChanged)
    Q_PROPERTY(QDateTime lastAutoRotateDate READ lastAutoRotateDateValue NOTIFY lastAutoRotateDateChanged)
    Q_PROPERTY(QList<DisplayTarget> connectedScreens READ connectedScreens NOTIFY connectedScreensChanged)
    Q_PROPERTY(QVariantMap screenAssignments READ screenAssignmentsMap NOTIFY screenAssignmentsChanged)
    Q_PROPERTY(WallpaperItem previewingItem READ previewingItemValue NOTIFY previewingItemChanged)
    Q_PROPERTY(int previewingStageIndex READ previewingStageIndex NOTIFY previewingStageIndexChanged)
    Q_PROPERTY(bool isSwitchingPreview READ isSwitchingPreview NOTIFY isSwitchingPreviewChanged)
    Q_PROPERTY(QList<WallpaperItem> previewQueue READ previewQueue NOTIFY previewQueueChanged)
    Q_PROPERTY(QString downloadingID READ downloadingIDText NOTIFY downloadingIDChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(QString applyingWallpaperID READ applyingWallpaperIDText NOTIFY applyingWallpaperIDChanged)
    Q_PROPERTY(QString statusToast READ statusToastText NOTIFY statusToastChanged)
    // The status message tells of a failure (shown with a warning mark).
    Q_PROPERTY(bool statusToastIsError READ statusToastIsError NOTIFY statusToastChanged)
    Q_PROPERTY(
        QVariant currentAppliedStageIndex READ currentAppliedStageIndexVariant NOTIFY currentAppliedStageIndexChanged)
    Q_PROPERTY(QStringList cachedIDs READ cachedIDList NOTIFY cachedIDsChanged)
    Q_PROPERTY(qint64 totalCacheBytes READ totalCacheBytes NOTIFY totalCacheBytesChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QList<WallpaperItem> importedWallpapers READ importedWallpapers NOTIFY importedWallpapersChanged)

    // Derived values.
    Q_PROPERTY(bool isPreviewing READ isPreviewing NOTIFY previewingItemChanged)
    Q_PROPERTY(bool isBusySwitching READ isBusySwitching NOTIFY isBusySwitchingChanged)
    // The weekdays of the plan whose wallpaper the store knows; announced
    // when the plan, the imports or the catalog list change.
    Q_PROPERTY(int assignedWeekdayCount READ assignedWeekdayCount NOTIFY assignedWeekdayCountChanged)
    // The rotation texts in the interface language of the moment: the badge
    // ("Daily 08:00"), the rule summary ("Daily 08:00 · Favorites") and the
    // next-rotation line ("Next: Today 08:00"). Announced when a rotation
    // setting, the anchor, the known wallpapers or the language change, and
    // at every rotation check (time has passed).
    Q_PROPERTY(QString rotationBadgeText READ rotationBadgeText NOTIFY rotationTextsChanged)
    Q_PROPERTY(QString rotationRuleSummary READ rotationRuleSummary NOTIFY rotationTextsChanged)
    Q_PROPERTY(QString nextRotationSummary READ nextRotationSummary NOTIFY rotationTextsChanged)

public:
    // What the store works with. The program passes the system clock and
    // timers and its SystemPlatform's parts (of()); tests build the store
    // with doubles (FakeClock, FakeScheduler, FakeLoginItem, FakeDisplays,
    // FakeSystemEvents, FakeImportPanel, FakeDesktopPictures,
    // FakeSiblingNotifications, FakeAppearance, FakePreviewPanel, a test
    // AnalyticsService) in a temporary home.
    struct Dependencies
    {
        Clock &clock;
        Scheduler &scheduler;
        LoginItem &loginItem;
        AnalyticsService &analytics;
        Displays &displays;
        SystemEvents &systemEvents;
        ImportPanel &importPanel;
        DesktopPictures &desktopPictures;
        SiblingNotifications &siblings;
        Appearance &appearance;
        // Wallpaper files come through these (none: the program's shared
        // downloader and signer).
        FileDownloader *downloader = nullptr;
        DownloadURLSigner *signer = nullptr;
        // The floating panel a desktop preview shows (none: no panel, as in
        // the command-line tool).
        PreviewPanel *previewPanel = nullptr;
        // Whether the catalog shown may name wallpaper files on this
        // computer (file URLs): a built-in or local catalog may, one from
        // the network may not. Unset: never.
        std::function<bool()> localWallpaperFilesAllowed = {};
        // Rotation's random choices: a uniformly random index from 0 to
        // bound - 1 (unset: the system's generator; tests seed one).
        std::function<int(int bound)> randomIndex = {};

        // The real ones: the system clock and timers, the shared analytics
        // client and the platform's login item, displays, events, import
        // panel, desktop pictures, sibling claims and appearance.
        static Dependencies of(SystemPlatform &platform);
    };

    // The status message's lifetime.
    static constexpr int kStatusToastMs = 3200;

    // Builds the store: makes its folders, restores every setting, reads the
    // login item, then loads imports, lists the displays, takes the cache
    // inventory and installs its event sources (events/StoreEvents: the
    // 60-second timer, wake, desktop and display changes, the appearance,
    // the sibling build's desktop claims, the application's quit). Touches
    // no network, sets no picture, sends no event.
    explicit WallpaperManager(const Dependencies &dependencies, QObject *parent = nullptr);
    ~WallpaperManager() override;

    // 1. Id of the wallpaper last applied; persisted.
    std::optional<QString> activeWallpaperID() const { return m_activeWallpaperID; }
    void setActiveWallpaperID(const std::optional<QString> &id);
    // 2. Apply mode of the active wallpaper; persisted.
    ApplyMode activeApplyMode() const { return m_activeApplyMode; }
    void setActiveApplyMode(ApplyMode mode);
    // 3. Stage of the locked-stage mode; persisted.
    std::optional<int> lockedStageIndex() const { return m_lockedStageIndex; }
    void setLockedStageIndex(std::optional<int> index);
    // 4. Engine for solar wallpapers; persisted. Changes no picture by itself.
    SwitchEngineMode engineMode() const { return m_engineMode; }
    void setEngineMode(SwitchEngineMode mode);
    // 5. An apply without a target sets every display; persisted.
    bool applyToAllScreens() const { return m_applyToAllScreens; }
    void setApplyToAllScreens(bool all);
    // 6. Favourite ids; persisted as a sorted array.
    QSet<QString> favoriteIDs() const { return m_favoriteIDs; }
    void setFavoriteIDs(const QSet<QString> &ids);
    // 7. The rotation switch; persisted. Once started, switching it on
    // restarts the schedule from now (also when no anchor exists), and
    // every assignment sends the rotation-settings event.
    bool autoRotateEnabled() const { return m_autoRotateEnabled; }
    void setAutoRotateEnabled(bool enabled);
    // 8. Rotation schedule; persisted; sends the rotation-settings event.
    AutoRotateSchedule autoRotateSchedule() const { return m_autoRotateSchedule; }
    void setAutoRotateSchedule(AutoRotateSchedule schedule);
    // 9. Rotation pool; persisted; sends the rotation-settings event.
    AutoRotatePool autoRotatePool() const { return m_autoRotatePool; }
    void setAutoRotatePool(AutoRotatePool pool);
    // 10. The custom album; persisted as a sorted array.
    QSet<QString> customRotateIDs() const { return m_customRotateIDs; }
    void setCustomRotateIDs(const QSet<QString> &ids);
    // 11. The weekly plan; persisted with the weekday numbers as keys.
    QMap<RotationWeekday, QString> weekdayAssignments() const { return m_weekdayAssignments; }
    void setWeekdayAssignments(const QMap<RotationWeekday, QString> &plan);
    // 12. Ids recently picked by rotation, oldest first. Not published; its
    // writers store it themselves.
    QStringList recentRotatedIDs() const { return m_recentRotatedIDs; }
    // 13, 14. Time of the scheduled rotation; persisted. No range is applied:
    // callers pass 0-23 and 0-59.
    int rotateHour() const { return m_rotateHour; }
    void setRotateHour(int hour);
    int rotateMinute() const { return m_rotateMinute; }
    void setRotateMinute(int minute);
    // 15. Count of the custom interval; persisted. A value outside 1-99 is
    // published, then assigned again clamped.
    int customRotateValue() const { return m_customRotateValue; }
    void setCustomRotateValue(int value);
    // 16. Unit of the custom interval; persisted.
    CustomRotateUnit customRotateUnit() const { return m_customRotateUnit; }
    void setCustomRotateUnit(CustomRotateUnit unit);
    // 17. The tray's random pick takes favourites only; persisted.
    bool shuffleFavoritesOnly() const { return m_shuffleFavoritesOnly; }
    void setShuffleFavoritesOnly(bool only);
    // 18. The rotation anchor; persisted as seconds since 1970.
    std::optional<QDateTime> lastAutoRotateDate() const { return m_lastAutoRotateDate; }
    void setLastAutoRotateDate(const std::optional<QDateTime> &date);
    // 19. The connected displays.
    QList<DisplayTarget> connectedScreens() const { return m_connectedScreens; }
    // 20. Display name -> id of the wallpaper it was last given; persisted.
    QMap<QString, QString> screenAssignments() const { return m_screenAssignments; }
    void setScreenAssignments(const QMap<QString, QString> &assignments);
    // 21-24. The desktop preview.
    std::optional<WallpaperItem> previewingItem() const { return m_previewingItem; }
    int previewingStageIndex() const { return m_previewingStageIndex; }
    bool isSwitchingPreview() const { return m_isSwitchingPreview; }
    QList<WallpaperItem> previewQueue() const { return m_previewQueue; }
    // 25, 26. The running download.
    std::optional<QString> downloadingID() const { return m_downloadingID; }
    double downloadProgress() const { return m_downloadProgress; }
    // 27. The wallpaper being applied.
    std::optional<QString> applyingWallpaperID() const { return m_applyingWallpaperID; }
    // 28. The status message the views show, and whether it tells of a
    // failure.
    std::optional<QString> statusToast() const { return m_statusToast; }
    bool statusToastIsError() const { return m_statusToastIsError; }
    // 29. Stage last set on the desktop for the active wallpaper.
    std::optional<int> currentAppliedStageIndex() const { return m_currentAppliedStageIndex; }
    // 30, 31. The cache inventory.
    QSet<QString> cachedIDs() const { return m_cachedIDs; }
    qint64 totalCacheBytes() const { return m_totalCacheBytes; }
    // 32. Mirror of the login item's status; never persisted.
    bool launchAtLogin() const { return m_launchAtLogin; }
    // 33. The imported pictures, newest first.
    QList<WallpaperItem> importedWallpapers() const { return m_importedWallpapers; }

    // The store's folders: downloads (one folder per wallpaper), extracted
    // stage pictures, imported pictures and the imports index file.
    QString wallpapersDir() const { return m_wallpapersDir; }
    QString extractedDir() const { return m_extractedDir; }
    QString importsDir() const { return m_importsDir; }
    QString importsIndexURL() const { return m_importsIndexURL; }

    // The catalog list the gallery handed over last; with the imports it is
    // what the app clock, the re-synchronisation, rotation and assignments
    // search. Each assignment emits currentCatalogChanged().
    QList<WallpaperItem> currentCatalog() const { return m_currentCatalog; }
    void setCurrentCatalog(const QList<WallpaperItem> &catalog);
    // The first wallpaper with that id in the catalog list, else the imports.
    std::optional<WallpaperItem> findKnownWallpaper(const QString &id) const;
    // The active wallpaper found that way; nothing when none is active or
    // it is not known.
    std::optional<WallpaperItem> activeWallpaper() const;
    bool didFinishInit() const { return m_didFinishInit; }

    // The sibling build drives the desktop (it claimed it last).
    bool yieldedDesktopControl() const { return m_yieldedDesktopControl; }
    // Each display's picture before a preview, by screen number.
    QMap<quint32, QString> savedDesktopURLs() const { return m_savedDesktopURLs; }
    // The identity of the current preview action.
    QUuid previewSessionToken() const { return m_previewSessionToken; }

    bool isPreviewing() const { return m_previewingItem.has_value(); }
    bool isBusySwitching() const { return m_applyingWallpaperID.has_value() || m_downloadingID.has_value(); }
    // An automatic rotation is running; the last one that failed. Memory
    // only.
    bool isAutoRotating() const { return m_isAutoRotating; }
    std::optional<QDateTime> lastAutoRotateFailureDate() const { return m_lastAutoRotateFailureDate; }

    // Shows a status message; it clears itself after kStatusToastMs unless
    // another text replaced it meanwhile. Every failure that is reported
    // (apply, preview, download, import, removal, login item, a damaged
    // settings file) passes isError.
    Q_INVOKABLE void showToast(const QString &message, bool isError = false);
    // The same, shown for `durationMs` (a longer text that must be read).
    void showToast(const QString &message, bool isError, int durationMs);
    // Adds the wallpaper to the favourites or removes it, and sends the
    // favourite event.
    void toggleFavorite(const WallpaperItem &item);
    // Registers the program as a login item (true) or removes it (false);
    // a failure shows a status message. launchAtLogin then mirrors the
    // resulting status.
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);

    // Local import (imports/LocalImporter): the open panel, importing files
    // (a multi-frame HEIC becomes up to 5 stages; the new records come back
    // in the order of the files), removing an import, and the copied picture
    // of one of the imports.
    QCoro::Task<QList<WallpaperItem>> openImportPanel(bool autoAddToCustomRotate, QWindow *presenter = nullptr);
    QCoro::Task<QList<WallpaperItem>> importLocalImages(const QList<QUrl> &urls, bool autoAddToCustomRotate);
    void removeImportedWallpaper(const WallpaperItem &item);
    std::optional<QString> importedPicturePath(const WallpaperItem &item) const;
    LocalImporter &importer() { return *m_importer; }
    // Wallpaper files (files/WallpaperFiles): where a wallpaper's file is,
    // whether a file is usable, the cache inventory and its size text,
    // emptying the cache, and obtaining a wallpaper's file.
    QString localHEICURL(const WallpaperItem &item) const;
    bool isValidWallpaperFile(const QString &path, bool isLocalImport) const;
    Q_INVOKABLE void refreshCacheInventory();
    Q_INVOKABLE QString formattedCacheSize() const;
    Q_INVOKABLE void clearCache();
    QCoro::Task<Result<QString>> ensureLocalHEIC(const WallpaperItem &item);
    QCoro::Task<> downloadOnly(const WallpaperItem &item);
    WallpaperFiles &files() { return *m_files; }

    // Displays (desktop/DisplayTracker): the display list, a listed display
    // as the system's, a display's name, the title of a display's wallpaper
    // for the settings, a claim of the sibling build (the observer's end).
    void refreshConnectedScreens();
    std::optional<DisplayInfo> screen(const DisplayTarget &target) const;
    QString displayName(const DisplayInfo &display) const;
    std::optional<QString> assignedWallpaperTitle(const QString &displayID, bool isEnglish) const;
    void receiveDesktopClaim(const QString &sender, bool hasSender);
    // Desktop pictures (desktop/DesktopEngine): the stage of a moment, the
    // app clock (timer: force off; wake: force on), the same after an
    // appearance change, and putting the expected pictures back after a
    // desktop or display change.
    int currentStageIndex(const WallpaperItem &item, const QDateTime &at) const;
    QCoro::Task<> evaluateClockSwitchIfNeeded(bool force);
    QCoro::Task<> evaluateAppearanceSwitchIfNeeded();
    QCoro::Task<> syncActiveSpaceIfNeeded();
    // A stage's still on the calling thread (desktop/StageFrames).
    static Result<QString> extractFrameSync(const QString &heicPath, const QString &extractedDir, const QString &itemID,
                                            int stageIndex);
    // Applying (desktop/WallpaperApplier).
    QCoro::Task<> apply(const WallpaperItem &item, ApplyMode mode, std::optional<int> stageIndex, const QString &source,
                        std::optional<DisplayTarget> targetScreen, bool silentToast);
    // The desktop preview (preview/DesktopPreview): starting one (stage
    // none: the hero stage; queue empty: the current queue when it holds
    // the item, else the catalog list and the imports), stepping by -1 or
    // +1, the position text ("5/12"), ending it (restoring the pictures from
    // before it) and keeping the previewed wallpaper (applied with the
    // source "preview").
    QCoro::Task<> startDesktopPreview(const WallpaperItem &item, std::optional<int> stageIndex,
                                      const QList<WallpaperItem> &queue);
    QCoro::Task<> stepDesktopPreview(int offset);
    std::optional<QString> previewQueuePositionText() const;
    QCoro::Task<> endDesktopPreview(bool silent);
    QCoro::Task<> confirmPreview(ApplyMode mode);
    // The application quits: a running preview ends silently, with the
    // pictures from before it back before this returns.
    void endDesktopPreviewBeforeQuit();
    // Puts back the pictures of a preview of this build that was cut short
    // (the program was killed during it), with a status message; nothing
    // when there is none. The application calls it once it runs.
    QCoro::Task<> recoverInterruptedPreview();

    // Rotation (rotation/RotationRunner): the due check (timer and hand-over:
    // false; wake: true), the next due moment, the pool and the pick without
    // repeats, the custom album, the weekly plan (days Monday first), the
    // manual rotation, the tray's random switch and the rule texts in the
    // language asked for.
    void evaluateAutoRotateIfNeeded(bool isWakeEvent);
    std::optional<QDateTime> nextAutoRotateDate(const std::optional<QDateTime> &from = std::nullopt) const;
    QList<WallpaperItem> autoRotateCandidates() const;
    std::optional<WallpaperItem> pickNonRepeatingCandidate(const QList<WallpaperItem> &pool);
    Q_INVOKABLE void toggleCustomRotateID(const QString &id);
    std::optional<QString> weekdayWallpaperID(RotationWeekday day) const;
    std::optional<WallpaperItem> weekdayWallpaper(RotationWeekday day) const;
    void setWeekdayWallpaper(const std::optional<QString> &id, RotationWeekday day);
    QList<RotationWeekday> assignedWeekdays(const QString &id) const;
    int assignedWeekdayCount() const;
    Q_INVOKABLE void autoFillEmptyWeekdays(bool replaceAll);
    QCoro::Task<> rotateNow();
    QCoro::Task<> applyRandom(const QList<WallpaperItem> &list);
    Q_INVOKABLE QString formattedRotateClock() const;
    Q_INVOKABLE QString autoRotateBadgeText(bool isEnglish) const;
    Q_INVOKABLE QString autoRotateRuleSummary(bool isEnglish) const;
    Q_INVOKABLE QString nextAutoRotateSummary(bool isEnglish) const;
    QString rotationBadgeText() const;
    QString rotationRuleSummary() const;
    QString nextRotationSummary() const;

    // Raw-value forms of the enumerations, for the views.
    QString activeWallpaperIDText() const { return m_activeWallpaperID.value_or(QString()); }
    QString activeApplyModeRawValue() const { return rawValue(m_activeApplyMode); }
    QVariant lockedStageIndexVariant() const;
    QString engineModeRawValue() const { return rawValue(m_engineMode); }
    void setEngineModeRawValue(const QString &raw);
    QStringList favoriteIDList() const;
    QString autoRotateScheduleRawValue() const { return rawValue(m_autoRotateSchedule); }
    void setAutoRotateScheduleRawValue(const QString &raw);
    QString autoRotatePoolRawValue() const { return rawValue(m_autoRotatePool); }
    void setAutoRotatePoolRawValue(const QString &raw);
    QStringList customRotateIDList() const;
    void setCustomRotateIDList(const QStringList &ids);
    QVariantMap weekdayAssignmentsMap() const;
    QString customRotateUnitRawValue() const { return rawValue(m_customRotateUnit); }
    void setCustomRotateUnitRawValue(const QString &raw);
    QDateTime lastAutoRotateDateValue() const { return m_lastAutoRotateDate.value_or(QDateTime()); }
    QVariantMap screenAssignmentsMap() const;
    WallpaperItem previewingItemValue() const { return m_previewingItem.value_or(WallpaperItem()); }
    QString downloadingIDText() const { return m_downloadingID.value_or(QString()); }
    QString applyingWallpaperIDText() const { return m_applyingWallpaperID.value_or(QString()); }
    QString statusToastText() const { return m_statusToast.value_or(QString()); }
    QVariant currentAppliedStageIndexVariant() const;
    QStringList cachedIDList() const;

Q_SIGNALS:
    void activeWallpaperIDChanged();
    void activeApplyModeChanged();
    void lockedStageIndexChanged();
    void engineModeChanged();
    void applyToAllScreensChanged();
    void favoriteIDsChanged();
    void autoRotateEnabledChanged();
    void autoRotateScheduleChanged();
    void autoRotatePoolChanged();
    void customRotateIDsChanged();
    void weekdayAssignmentsChanged();
    void rotateHourChanged();
    void rotateMinuteChanged();
    void customRotateValueChanged();
    void customRotateUnitChanged();
    void shuffleFavoritesOnlyChanged();
    void lastAutoRotateDateChanged();
    void connectedScreensChanged();
    void screenAssignmentsChanged();
    void previewingItemChanged();
    void previewingStageIndexChanged();
    void isSwitchingPreviewChanged();
    void previewQueueChanged();
    void downloadingIDChanged();
    void downloadProgressChanged();
    void applyingWallpaperIDChanged();
    void statusToastChanged();
    void currentAppliedStageIndexChanged();
    void cachedIDsChanged();
    void totalCacheBytesChanged();
    void launchAtLoginChanged();
    void importedWallpapersChanged();
    // Emitted with applyingWallpaperIDChanged and downloadingIDChanged.
    void isBusySwitchingChanged();
    void rotationTextsChanged();
    // setCurrentCatalog() was called (every call, also with an equal list).
    void currentCatalogChanged();
    void assignedWeekdayCountChanged();

private:
    // Published properties that only the store's own operations assign.
    void setConnectedScreens(const QList<DisplayTarget> &screens);
    void setPreviewingItem(const std::optional<WallpaperItem> &item);
    void setPreviewingStageIndex(int index);
    void setIsSwitchingPreview(bool switching);
    void setPreviewQueue(const QList<WallpaperItem> &queue);
    void setDownloadingID(const std::optional<QString> &id);
    void setDownloadProgress(double progress);
    void setApplyingWallpaperID(const std::optional<QString> &id);
    void setStatusToast(const std::optional<QString> &message, bool isError = false);
    void setCurrentAppliedStageIndex(std::optional<int> index);
    void setCachedIDs(const QSet<QString> &ids);
    void setTotalCacheBytes(qint64 bytes);
    void setLaunchAtLoginStatus(bool enabled);
    void setImportedWallpapers(const QList<WallpaperItem> &items);
    // Plain state without a notification.
    void setYieldedDesktopControl(bool yielded) { m_yieldedDesktopControl = yielded; }
    void setSavedDesktopURLs(const QMap<quint32, QString> &saved) { m_savedDesktopURLs = saved; }
    void setPreviewSessionToken(const QUuid &token) { m_previewSessionToken = token; }
    void setIsAutoRotating(bool rotating) { m_isAutoRotating = rotating; }
    void setLastAutoRotateFailureDate(const std::optional<QDateTime> &date) { m_lastAutoRotateFailureDate = date; }
    // Not published: stores the list under its key.
    void setRecentRotatedIDs(const QStringList &ids);

    friend void restoreStoreSettings(WallpaperManager &store, const QTimeZone &zone);
    friend class DesktopEngine;
    friend class DesktopPreview;
    friend class DisplayTracker;
    friend class LocalImporter;
    friend class RotationRunner;
    friend class WallpaperApplier;
    friend class WallpaperFiles;
    // Tests set the state that later features' operations set
    // (tests/support/StoreTestAccess.h).
    friend struct StoreTestAccess;

    // The desktop work, for the preview and apply: setting a picture after
    // claiming the desktop, a still made on a worker thread, the file a
    // wallpaper shows now, the per-display record, the claim and the
    // sibling's folders.
    QCoro::Task<std::optional<QiroError>> applyDesktopImage(const DesktopImage &image,
                                                            std::optional<DisplayInfo> target);
    QCoro::Task<Result<QString>> extractFrameAsync(const QString &heicPath, const QString &itemID, int stageIndex);
    QCoro::Task<std::optional<QString>> resolvedDesktopURL(const WallpaperItem &item);
    void recordAssignment(const QString &itemID, const std::optional<DisplayInfo> &target);
    void claimDesktopControl();
    bool isManagedBySiblingInstance(const std::optional<QString> &path) const;
    DesktopEngine &desktop() { return *m_desktop; }
    DesktopPreview &preview() { return *m_preview; }

    // Start-up.
    void makeFolders();
    void loadImportedWallpapers();
    void setupObservers();

    // The rotation-settings event with the current switch, schedule and pool.
    void sendRotationConfigEvent();

    Dependencies m_deps;
    std::unique_ptr<WallpaperFiles> m_files;
    std::unique_ptr<LocalImporter> m_importer;
    std::unique_ptr<DisplayTracker> m_displayTracker;
    std::unique_ptr<DesktopEngine> m_desktop;
    std::unique_ptr<WallpaperApplier> m_applier;
    std::unique_ptr<DesktopPreview> m_preview;
    std::unique_ptr<RotationRunner> m_rotation;
    std::unique_ptr<StoreEvents> m_events;

    // Stored properties, in declaration order.
    std::optional<QString> m_activeWallpaperID;
    ApplyMode m_activeApplyMode = ApplyMode::dynamic;
    std::optional<int> m_lockedStageIndex;
    SwitchEngineMode m_engineMode = SwitchEngineMode::macOSNative;
    bool m_applyToAllScreens = true;
    QSet<QString> m_favoriteIDs;
    bool m_autoRotateEnabled = false;
    AutoRotateSchedule m_autoRotateSchedule = AutoRotateSchedule::daily;
    AutoRotatePool m_autoRotatePool = AutoRotatePool::randomAll;
    QSet<QString> m_customRotateIDs;
    QMap<RotationWeekday, QString> m_weekdayAssignments;
    QStringList m_recentRotatedIDs;
    int m_rotateHour = 8;
    int m_rotateMinute = 0;
    int m_customRotateValue = 6;
    CustomRotateUnit m_customRotateUnit = CustomRotateUnit::hours;
    bool m_shuffleFavoritesOnly = false;
    std::optional<QDateTime> m_lastAutoRotateDate;
    QList<DisplayTarget> m_connectedScreens;
    QMap<QString, QString> m_screenAssignments;
    std::optional<WallpaperItem> m_previewingItem;
    int m_previewingStageIndex = 0;
    bool m_isSwitchingPreview = false;
    QList<WallpaperItem> m_previewQueue;
    std::optional<QString> m_downloadingID;
    double m_downloadProgress = 0;
    std::optional<QString> m_applyingWallpaperID;
    std::optional<QString> m_statusToast;
    bool m_statusToastIsError = false;
    std::optional<int> m_currentAppliedStageIndex;
    QSet<QString> m_cachedIDs;
    qint64 m_totalCacheBytes = 0;
    bool m_launchAtLogin = false;
    QList<WallpaperItem> m_importedWallpapers;
    QString m_wallpapersDir;
    QString m_extractedDir;
    QString m_importsDir;
    QString m_importsIndexURL;
    QList<WallpaperItem> m_currentCatalog;
    bool m_didFinishInit = false;
    bool m_isAutoRotating = false;
    std::optional<QDateTime> m_lastAutoRotateFailureDate;
    QUuid m_previewSessionToken = QUuid::createUuid();
    bool m_yieldedDesktopControl = false;
    QMap<quint32, QString> m_savedDesktopURLs;
};
