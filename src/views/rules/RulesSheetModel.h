#pragma once

#include "views/components/ListEnums.h"
#include "views/components/WallpaperListModel.h"
#include "views/rules/RulesPickerModel.h"
#include "views/rules/RulesSheetRules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QWindow>

#include <qcoro/qcorotask.h>

class AppLocalization;
class CatalogService;
class Clock;
class WallpaperManager;
class WindowController;

// The auto-rotation rules sheet's model, made fresh for each sheet (the
// window controller destroys it with the window). It holds the sheet's own
// state (search text, region chip, the weekday in focus; they start empty,
// "all" and Monday, and the focus is synced when the sheet is made) and
// every decision the sheet shows (RulesSheetRules): its size for the
// presenter, the header, the pool cards and hint, the schedule section, the
// weekly plan and the custom album with their picker list. QML binds to it
// and calls its actions; the actions write the store's properties and call
// its operations, so the store persists and announces each change.
//
// Everything it shows follows the store (settings, favourites, album, plan,
// imports, the catalog list it was handed, the busy flag, the login item),
// the catalog service's visible list and the interface language; all of it
// is announced as changed(). The picker list is a proxy (`filteredCustomWallpapers`) whose
// rows change only with their ids.
class RulesSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")

    // The window that presents the sheet (the gallery, or the settings
    // sheet, which counts as 1280 × 820); set by the sheet's window.
    Q_PROPERTY(QWindow *presenter READ presenter WRITE setPresenter NOTIFY presenterChanged)

    // The sheet's own state.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(Region::Value regionFilter READ regionFilter WRITE setRegionFilter NOTIFY changed)
    Q_PROPERTY(int selectedWeekday READ selectedWeekday NOTIFY changed) // calendar number, Sunday 1
    // The picker list of both panes: the imports and the visible catalog
    // after the region chip and the search.
    Q_PROPERTY(RulesPickerModel *filteredCustomWallpapers READ filteredCustomWallpapers CONSTANT)

    // Frame.
    Q_PROPERTY(bool isEnglish READ isEnglish NOTIFY changed)
    Q_PROPERTY(int sheetWidth READ sheetWidth NOTIFY changed)
    Q_PROPERTY(int sheetHeight READ sheetHeight NOTIFY changed)
    Q_PROPERTY(QString pool READ poolRawValue NOTIFY changed)
    Q_PROPERTY(bool isSplitPane READ isSplitPane NOTIFY changed)
    Q_PROPERTY(bool isWeeklyPlan READ isWeeklyPlan NOTIFY changed)
    Q_PROPERTY(bool autoRotateEnabled READ autoRotateEnabled NOTIFY changed)
    Q_PROPERTY(bool showsEnableCapsule READ showsEnableCapsule NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY changed)
    Q_PROPERTY(bool isBusySwitching READ isBusySwitching NOTIFY changed)
    // The store's status message ("" while none) and whether it tells of a
    // failure: shown at the sheet's top, over the gallery's own.
    Q_PROPERTY(QString statusToast READ statusToast NOTIFY toastChanged)
    Q_PROPERTY(bool statusToastIsError READ statusToastIsError NOTIFY toastChanged)

    // Pool album: one entry per pool, in order: {pool, symbol, title,
    // subtitle, selected}; the hint.
    Q_PROPERTY(QVariantList poolCards READ poolCards NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QString hintSymbol READ hintSymbol NOTIFY changed)
    Q_PROPERTY(bool hintIsOrange READ hintIsOrange NOTIFY changed)

    // Schedule: pills {schedule, title, selected}; the card (ScheduleCard
    // as int: 0 time, 1 interval, 2 wake); hour chips {hour, text,
    // selected}; quick chips {text, selected}.
    Q_PROPERTY(QVariantList schedulePills READ schedulePills NOTIFY changed)
    Q_PROPERTY(int scheduleCard READ scheduleCard NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QVariantList hourChips READ hourChips NOTIFY changed)
    Q_PROPERTY(QVariantList quickChips READ quickChips NOTIFY changed)
    Q_PROPERTY(int customRotateValue READ customRotateValue NOTIFY changed)
    Q_PROPERTY(bool intervalInDays READ intervalInDays NOTIFY changed)

    // Weekly plan: {day, label, isEditing, isToday, hasWallpaper, title,
    // thumbURL, wallpaperID} per weekday, Monday first.
    Q_PROPERTY(QVariantList weekdaySlots READ weekdaySlots NOTIFY changed)
    Q_PROPERTY(int assignedWeekdayCount READ assignedWeekdayCount NOTIFY changed)
    Q_PROPERTY(QString weeklyCountText READ weeklyCountText NOTIFY changed)
    Q_PROPERTY(QString autoFillText READ autoFillText NOTIFY changed)
    Q_PROPERTY(bool canAutoFill READ canAutoFill NOTIFY changed)
    Q_PROPERTY(bool canClearWeek READ canClearWeek NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)

    // Custom album.
    Q_PROPERTY(QString albumCountText READ albumCountText NOTIFY changed)
    Q_PROPERTY(QString selectText READ selectText NOTIFY changed)
    Q_PROPERTY(bool showsFavs READ showsFavs NOTIFY changed)
    Q_PROPERTY(bool canClearAlbum READ canClearAlbum NOTIFY changed)

public:
    // What the sheet is made with; nothing else is read.
    struct Services
    {
        CatalogService &catalog;
        WallpaperManager &manager;
        AppLocalization &l10n;
        // "Today" of the weekly plan.
        Clock &clock;
        // Tells whether the presenter is the settings sheet (none: never).
        WindowController *windows = nullptr;
    };

    explicit RulesSheetModel(const Services &services, QObject *parent = nullptr);
    ~RulesSheetModel() override;

    QWindow *presenter() const { return m_presenter.data(); }
    void setPresenter(QWindow *presenter);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    Region::Value regionFilter() const { return m_region; }
    void setRegionFilter(Region::Value region);
    int selectedWeekday() const { return RotationWeekdays::calendarNumber(m_focus); }
    RotationWeekday focus() const { return m_focus; }
    RulesPickerModel *filteredCustomWallpapers() { return &m_picker; }

    bool isEnglish() const;
    // The size the sheet is laid out for: the one its presenter named when
    // it was made (the gallery's content), else 1280 x 820 over the
    // settings sheet, else the presenter's window; none without a presenter.
    QSizeF parentSize() const;
    QSize sheetSize() const;
    int sheetWidth() const { return sheetSize().width(); }
    int sheetHeight() const { return sheetSize().height(); }
    QString poolRawValue() const;
    bool isSplitPane() const;
    bool isWeeklyPlan() const;
    bool autoRotateEnabled() const;
    bool showsEnableCapsule() const;
    QString summaryText() const;
    bool launchAtLogin() const;
    bool isBusySwitching() const;
    QString statusToast() const;
    bool statusToastIsError() const;

    QVariantList poolCards() const;
    RulesSheetRules::PoolHint hint() const;
    QString hintText() const;
    QString hintSymbol() const;
    bool hintIsOrange() const;

    QVariantList schedulePills() const;
    int scheduleCard() const;
    QString timeText() const;
    QVariantList hourChips() const;
    QVariantList quickChips() const;
    int customRotateValue() const;
    bool intervalInDays() const;

    QVariantList weekdaySlots() const;
    int assignedWeekdayCount() const;
    QString weeklyCountText() const;
    QString autoFillText() const;
    bool canAutoFill() const;
    bool canClearWeek() const;
    QString bannerText() const;

    QString albumCountText() const;
    QString selectText() const;
    bool showsFavs() const;
    bool canClearAlbum() const;

    // Where the sheet goes now (centred on the presenter, on its screen).
    Q_INVOKABLE QPoint placement() const;
    // An adaptive grid's column count and cell width for a width.
    Q_INVOKABLE int gridColumns(qreal width, qreal minimum, qreal maximum, qreal spacing) const;
    Q_INVOKABLE qreal gridCellWidth(qreal width, qreal minimum, qreal maximum, qreal spacing) const;

    // --- Actions -----------------------------------------------------------
    Q_INVOKABLE void setAutoRotateEnabled(bool enabled);
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void rotateNow();
    // The pool and the schedule by raw value; written also when equal.
    Q_INVOKABLE void choosePool(const QString &raw);
    Q_INVOKABLE void chooseSchedule(const QString &raw);
    // The hour chip: the hour, then minute 0.
    Q_INVOKABLE void chooseHour(int hour);
    // The time field's text "HH:mm": the hour, then the minute; false (and
    // nothing written) when it is not a time.
    Q_INVOKABLE bool setTimeText(const QString &text);
    // Whether the time field's text is a whole time "HH:mm".
    Q_INVOKABLE bool isTimeText(const QString &text) const;
    // Up (+1) or Down (-1) on the time field at a caret position.
    Q_INVOKABLE void stepTime(int caretPosition, int delta);
    Q_INVOKABLE void setCustomRotateValue(int value);
    Q_INVOKABLE void setIntervalInDays(bool days);
    Q_INVOKABLE void chooseQuickChip(int index);

    Q_INVOKABLE void selectWeekday(int calendarNumber);
    Q_INVOKABLE void clearDay(int calendarNumber);
    // The picker card of the weekly plan: plans it for the focus, then
    // moves the focus on.
    Q_INVOKABLE void planForFocus(const QString &id);
    Q_INVOKABLE void autoFill();
    Q_INVOKABLE void clearWeek();
    // The weekly plan's Import: the panel over `sheet`; once it answers, the
    // pictures go onto the week from the focus then, and the focus moves
    // on. A sheet closed meanwhile is left alone.
    Q_INVOKABLE void importIntoWeek(QWindow *sheet);

    Q_INVOKABLE void toggleAlbum(const QString &id);
    Q_INVOKABLE void selectShown();
    Q_INVOKABLE void addFavorites();
    Q_INVOKABLE void clearAlbum();
    // The custom album's Import: the store adds the pictures to the album.
    Q_INVOKABLE void importIntoAlbum(QWindow *sheet);
    Q_INVOKABLE void clearSearch() { setSearchText(QString()); }

    // The focus on the first open weekday, else today (when the sheet is
    // made and when the pool becomes the weekly plan).
    void syncSelectedWeekdayFocus();
    void advanceSelectedWeekdayIfNeeded();
    RotationWeekday today() const;

Q_SIGNALS:
    void changed();
    void presenterChanged();
    void toastChanged();

private:
    void storeChanged();
    void knownChanged();
    // Writes the hour and the minute as one change: the sheet never sees
    // the new hour with the old minute.
    void writeTime(int hour, int minute);
    void refreshMarks();
    QSet<QString> knownIDs() const;
    QSet<QString> visibleAndImportedIDs() const;
    RulesSheetRules::PoolCounts poolCounts() const;

    static QCoro::Task<> importIntoWeekTask(QPointer<RulesSheetModel> self, QPointer<WallpaperManager> manager,
                                            QPointer<QWindow> sheet);

    Services m_services;
    QPointer<QWindow> m_presenter;
    // The size the presenter named when the sheet was made (invalid: none).
    QSize m_parentSize;
    QString m_searchText;
    Region::Value m_region = Region::All;
    RotationWeekday m_focus = RotationWeekday::monday;
    // The pool last seen: choosing the pool already chosen keeps the focus.
    AutoRotatePool m_pool;
    // Set while writeTime() writes; the store's changes wait for its end.
    bool m_writingTime = false;
    WallpaperListModel m_known;
    RulesPickerModel m_picker;
};
