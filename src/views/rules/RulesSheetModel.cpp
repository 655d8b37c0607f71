#include "views/rules/RulesSheetModel.h"

#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/EnumTable.h"
#include "engine/WallpaperManager.h"
#include "services/CatalogService.h"
#include "views/components/WindowController.h"

#include <QScopedValueRollback>
#include <QScreen>

namespace {

QString rulesSheetText(bool isEnglish, const QString &zh, const QString &en)
{
    return isEnglish ? en : zh;
}

} // namespace

RulesSheetModel::RulesSheetModel(const Services &services, QObject *parent)
    : QObject(parent), m_services(services), m_known(&services.l10n)
{
    m_picker.setSource(&m_known);
    if (m_services.windows)
        m_parentSize = m_services.windows->sheetParentSize();
    WallpaperManager &manager = m_services.manager;
    for (auto signal : {&WallpaperManager::autoRotateEnabledChanged, &WallpaperManager::autoRotatePoolChanged,
                        &WallpaperManager::autoRotateScheduleChanged, &WallpaperManager::customRotateIDsChanged,
                        &WallpaperManager::weekdayAssignmentsChanged, &WallpaperManager::rotateHourChanged,
                        &WallpaperManager::rotateMinuteChanged, &WallpaperManager::customRotateValueChanged,
                        &WallpaperManager::customRotateUnitChanged, &WallpaperManager::favoriteIDsChanged,
                        &WallpaperManager::launchAtLoginChanged, &WallpaperManager::isBusySwitchingChanged,
                        &WallpaperManager::rotationTextsChanged, &WallpaperManager::assignedWeekdayCountChanged})
        connect(&manager, signal, this, &RulesSheetModel::storeChanged);
    connect(&manager, &WallpaperManager::statusToastChanged, this, &RulesSheetModel::toastChanged);
    connect(&manager, &WallpaperManager::importedWallpapersChanged, this, &RulesSheetModel::knownChanged);
    connect(&m_services.catalog, &CatalogService::visibleWallpapersChanged, this, &RulesSheetModel::knownChanged);
    connect(&m_services.l10n, &AppLocalization::languageChanged, this, &RulesSheetModel::storeChanged);
    // The weekly plan opens on the first weekday that needs a wallpaper.
    m_pool = manager.autoRotatePool();
    connect(&manager, &WallpaperManager::autoRotatePoolChanged, this, [this] {
        const AutoRotatePool pool = m_services.manager.autoRotatePool();
        if (pool == m_pool)
            return;
        m_pool = pool;
        if (pool == AutoRotatePool::weeklyPlan)
            syncSelectedWeekdayFocus();
    });
    m_known.setItems(joinedWallpapers(m_services.manager.importedWallpapers(), m_services.catalog.visibleWallpapers()),
                     m_services.catalog.regions());
    syncSelectedWeekdayFocus();
    refreshMarks();
}

RulesSheetModel::~RulesSheetModel() = default;

void RulesSheetModel::storeChanged()
{
    if (m_writingTime)
        return;
    refreshMarks();
    Q_EMIT changed();
}

void RulesSheetModel::knownChanged()
{
    m_known.setItems(joinedWallpapers(m_services.manager.importedWallpapers(), m_services.catalog.visibleWallpapers()),
                     m_services.catalog.regions());
    storeChanged();
}

void RulesSheetModel::refreshMarks()
{
    QHash<QString, QList<RotationWeekday>> planned;
    for (const WallpaperItem &item : m_known.items()) {
        const QList<RotationWeekday> days = m_services.manager.assignedWeekdays(item.id);
        if (!days.isEmpty())
            planned.insert(item.id, days);
    }
    m_picker.setMarks(m_services.manager.customRotateIDs(), planned, m_focus, isEnglish());
}

void RulesSheetModel::setPresenter(QWindow *presenter)
{
    if (presenter == m_presenter)
        return;
    m_presenter = presenter;
    Q_EMIT presenterChanged();
    Q_EMIT changed();
}

void RulesSheetModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_picker.setFilter(WallpaperRegion(m_region), m_searchText);
    Q_EMIT changed();
}

void RulesSheetModel::setRegionFilter(Region::Value region)
{
    if (region == m_region)
        return;
    m_region = region;
    m_picker.setFilter(WallpaperRegion(m_region), m_searchText);
    Q_EMIT changed();
}

bool RulesSheetModel::isEnglish() const
{
    return m_services.l10n.isEnglish();
}

QSizeF RulesSheetModel::parentSize() const
{
    // The size its presenter named (the gallery's content, without the
    // toolbar), else the settings sheet's 1280 x 820, else the window's.
    QWindow *presenter = m_presenter.data();
    if (!presenter)
        return {};
    if (m_parentSize.isValid())
        return QSizeF(m_parentSize);
    if (m_services.windows && m_services.windows->builtWindow(WindowController::settingsID) == presenter)
        return QSizeF(1280, 820);
    return QSizeF(presenter->size());
}

QSize RulesSheetModel::sheetSize() const
{
    std::optional<QRectF> area;
    if (QWindow *presenter = m_presenter.data()) {
        if (QScreen *screen = presenter->screen())
            area = QRectF(screen->availableGeometry());
    }
    return RulesSheetRules::sheetSize(m_services.manager.autoRotatePool(), parentSize(), area);
}

QPoint RulesSheetModel::placement() const
{
    QWindow *presenter = m_presenter.data();
    if (!presenter)
        return {};
    std::optional<QRect> area;
    if (QScreen *screen = presenter->screen())
        area = screen->availableGeometry();
    return RulesSheetRules::sheetPosition(presenter->geometry(), sheetSize(), area);
}

int RulesSheetModel::gridColumns(qreal width, qreal minimum, qreal maximum, qreal spacing) const
{
    return RulesSheetRules::adaptiveColumns(width, minimum, maximum, spacing).count;
}

qreal RulesSheetModel::gridCellWidth(qreal width, qreal minimum, qreal maximum, qreal spacing) const
{
    return RulesSheetRules::adaptiveColumns(width, minimum, maximum, spacing).cellWidth;
}

QString RulesSheetModel::poolRawValue() const
{
    return rawValue(m_services.manager.autoRotatePool());
}

bool RulesSheetModel::isSplitPane() const
{
    return RulesSheetRules::isSplitPane(m_services.manager.autoRotatePool());
}

bool RulesSheetModel::isWeeklyPlan() const
{
    return m_services.manager.autoRotatePool() == AutoRotatePool::weeklyPlan;
}

bool RulesSheetModel::autoRotateEnabled() const
{
    return m_services.manager.autoRotateEnabled();
}

bool RulesSheetModel::showsEnableCapsule() const
{
    const WallpaperManager &manager = m_services.manager;
    return RulesSheetRules::headerStatus(manager.autoRotateEnabled(), manager.autoRotatePool(),
                                         manager.assignedWeekdayCount(), int(manager.customRotateIDs().size()))
           == RulesSheetRules::HeaderStatus::enableCapsule;
}

QString RulesSheetModel::summaryText() const
{
    return m_services.manager.nextAutoRotateSummary(isEnglish());
}

bool RulesSheetModel::launchAtLogin() const
{
    return m_services.manager.launchAtLogin();
}

bool RulesSheetModel::isBusySwitching() const
{
    return m_services.manager.isBusySwitching();
}

RulesSheetRules::PoolCounts RulesSheetModel::poolCounts() const
{
    const WallpaperManager &manager = m_services.manager;
    RulesSheetRules::PoolCounts counts;
    counts.total = m_services.catalog.visibleWallpapers().size() + manager.importedWallpapers().size();
    counts.favorites = manager.favoriteIDs().size();
    counts.custom = manager.customRotateIDs().size();
    counts.weekly = manager.assignedWeekdayCount();
    return counts;
}

QVariantList RulesSheetModel::poolCards() const
{
    const bool english = isEnglish();
    const RulesSheetRules::PoolCounts counts = poolCounts();
    QVariantList cards;
    for (AutoRotatePool pool : allCases<AutoRotatePool>()) {
        cards.append(QVariantMap{{QStringLiteral("pool"), rawValue(pool)},
                                 {QStringLiteral("symbol"), RulesSheetRules::poolSymbol(pool)},
                                 {QStringLiteral("title"), localizedTitle(pool, english)},
                                 {QStringLiteral("subtitle"), RulesSheetRules::poolSubtitle(pool, english, counts)},
                                 {QStringLiteral("selected"), pool == m_services.manager.autoRotatePool()}});
    }
    return cards;
}

RulesSheetRules::PoolHint RulesSheetModel::hint() const
{
    const RulesSheetRules::PoolCounts counts = poolCounts();
    return RulesSheetRules::poolHint(m_services.manager.autoRotatePool(), int(counts.favorites), int(counts.custom),
                                     int(counts.weekly));
}

QString RulesSheetModel::hintText() const
{
    return RulesSheetRules::poolHintText(hint(), isEnglish());
}

QString RulesSheetModel::hintSymbol() const
{
    return RulesSheetRules::poolHintSymbol(hint());
}

bool RulesSheetModel::hintIsOrange() const
{
    return hint() == RulesSheetRules::PoolHint::favorites || hint() == RulesSheetRules::PoolHint::custom;
}

QVariantList RulesSheetModel::schedulePills() const
{
    QVariantList pills;
    for (AutoRotateSchedule schedule : allCases<AutoRotateSchedule>()) {
        pills.append(QVariantMap{{QStringLiteral("schedule"), rawValue(schedule)},
                                 {QStringLiteral("title"), localizedTitle(schedule, isEnglish())},
                                 {QStringLiteral("selected"), schedule == m_services.manager.autoRotateSchedule()}});
    }
    return pills;
}

int RulesSheetModel::scheduleCard() const
{
    return int(
        RulesSheetRules::scheduleCard(m_services.manager.autoRotatePool(), m_services.manager.autoRotateSchedule()));
}

QString RulesSheetModel::statusToast() const
{
    return m_services.manager.statusToastText();
}

bool RulesSheetModel::statusToastIsError() const
{
    return m_services.manager.statusToastIsError();
}

QString RulesSheetModel::timeText() const
{
    return RulesSheetRules::timeText(m_services.manager.rotateHour(), m_services.manager.rotateMinute());
}

QVariantList RulesSheetModel::hourChips() const
{
    QVariantList chips;
    for (int hour : RulesSheetRules::hourChips(m_services.manager.autoRotatePool())) {
        chips.append(QVariantMap{
            {QStringLiteral("hour"), hour},
            {QStringLiteral("text"), RulesSheetRules::hourChipText(hour)},
            {QStringLiteral("selected"), RulesSheetRules::isHourChipSelected(hour, m_services.manager.rotateHour(),
                                                                             m_services.manager.rotateMinute())}});
    }
    return chips;
}

QVariantList RulesSheetModel::quickChips() const
{
    QVariantList chips;
    for (const RulesSheetRules::QuickChip &chip : RulesSheetRules::quickChips()) {
        chips.append(QVariantMap{{QStringLiteral("text"), rulesSheetText(isEnglish(), chip.chinese, chip.english)},
                                 {QStringLiteral("selected"),
                                  RulesSheetRules::isQuickChipSelected(chip, m_services.manager.customRotateValue(),
                                                                       m_services.manager.customRotateUnit())}});
    }
    return chips;
}

int RulesSheetModel::customRotateValue() const
{
    return m_services.manager.customRotateValue();
}

bool RulesSheetModel::intervalInDays() const
{
    return m_services.manager.customRotateUnit() == CustomRotateUnit::days;
}

RotationWeekday RulesSheetModel::today() const
{
    const QDate date = m_services.clock.now().toTimeZone(m_services.clock.timeZone()).date();
    const std::optional<RotationWeekday> day = RotationWeekdays::of(date);
    return RulesSheetRules::todayOf(day ? RotationWeekdays::calendarNumber(*day) : 0);
}

QSet<QString> RulesSheetModel::knownIDs() const
{
    QSet<QString> ids;
    for (const QList<WallpaperItem> &list :
         {m_services.manager.currentCatalog(), m_services.manager.importedWallpapers()}) {
        for (const WallpaperItem &item : list)
            ids.insert(item.id);
    }
    return ids;
}

QSet<QString> RulesSheetModel::visibleAndImportedIDs() const
{
    QSet<QString> ids;
    for (const WallpaperItem &item : m_known.items())
        ids.insert(item.id);
    return ids;
}

QVariantList RulesSheetModel::weekdaySlots() const
{
    const bool english = isEnglish();
    const RotationWeekday now = today();
    const QSet<QString> known = knownIDs();
    const RulesSheetRules::WeekPlan plan = m_services.manager.weekdayAssignments();
    QVariantList days;
    for (RotationWeekday day : RotationWeekdays::orderedCases()) {
        std::optional<WallpaperItem> item;
        if (RulesSheetRules::resolves(plan, day, known))
            item = m_services.manager.findKnownWallpaper(plan.value(day));
        days.append(QVariantMap{{QStringLiteral("day"), RotationWeekdays::calendarNumber(day)},
                                {QStringLiteral("label"), shortLabel(day, english)},
                                {QStringLiteral("isEditing"), day == m_focus},
                                {QStringLiteral("isToday"), day == now},
                                {QStringLiteral("hasWallpaper"), item.has_value()},
                                {QStringLiteral("title"),
                                 item ? item->localizedTitle(english)
                                      : rulesSheetText(english, QStringLiteral("待指定"), QStringLiteral("Not set"))},
                                {QStringLiteral("thumbURL"), item ? item->thumbURL : QString()},
                                {QStringLiteral("wallpaperID"), item ? item->id : QString()}});
    }
    return days;
}

int RulesSheetModel::assignedWeekdayCount() const
{
    return m_services.manager.assignedWeekdayCount();
}

QString RulesSheetModel::weeklyCountText() const
{
    const int n = assignedWeekdayCount();
    return isEnglish() ? QStringLiteral("%1/7").arg(n) : QStringLiteral("已排 %1/7 天").arg(n);
}

QString RulesSheetModel::autoFillText() const
{
    if (assignedWeekdayCount() == 7)
        return rulesSheetText(isEnglish(), QStringLiteral("随机换一批"), QStringLiteral("Reroll 7"));
    return rulesSheetText(isEnglish(), QStringLiteral("随机填满"), QStringLiteral("Auto-Fill"));
}

bool RulesSheetModel::canAutoFill() const
{
    return !m_services.manager.importedWallpapers().isEmpty() || !m_services.catalog.visibleWallpapers().isEmpty();
}

bool RulesSheetModel::canClearWeek() const
{
    return assignedWeekdayCount() > 0;
}

QString RulesSheetModel::bannerText() const
{
    const QString day = shortLabel(m_focus, isEnglish());
    return isEnglish() ? QStringLiteral("Picking for %1 — click any card below").arg(day)
                       : QStringLiteral("正在为「%1」选图 — 点击下方任意壁纸即指定").arg(day);
}

QString RulesSheetModel::albumCountText() const
{
    const qsizetype selected = m_services.manager.customRotateIDs().size();
    const qsizetype total = poolCounts().total;
    return isEnglish() ? QStringLiteral("%1/%2").arg(selected).arg(total)
                       : QStringLiteral("已选 %1/%2").arg(selected).arg(total);
}

QString RulesSheetModel::selectText() const
{
    if (RulesSheetRules::isFilterActive(WallpaperRegion(m_region), m_searchText))
        return rulesSheetText(isEnglish(), QStringLiteral("全选当前"), QStringLiteral("Select Shown"));
    return rulesSheetText(isEnglish(), QStringLiteral("全选"), QStringLiteral("All"));
}

bool RulesSheetModel::showsFavs() const
{
    return !m_services.manager.favoriteIDs().isEmpty();
}

bool RulesSheetModel::canClearAlbum() const
{
    return !m_services.manager.customRotateIDs().isEmpty();
}

// --- Actions -------------------------------------------------------------------

void RulesSheetModel::setAutoRotateEnabled(bool enabled)
{
    m_services.manager.setAutoRotateEnabled(enabled);
}

void RulesSheetModel::setLaunchAtLogin(bool enabled)
{
    m_services.manager.setLaunchAtLogin(enabled);
}

void RulesSheetModel::rotateNow()
{
    auto rotating = m_services.manager.rotateNow();
    Q_UNUSED(rotating) // runs on by itself; the busy flag shows it
}

void RulesSheetModel::choosePool(const QString &raw)
{
    if (const std::optional<AutoRotatePool> pool = fromRawValue<AutoRotatePool>(raw))
        m_services.manager.setAutoRotatePool(*pool);
}

void RulesSheetModel::chooseSchedule(const QString &raw)
{
    if (const std::optional<AutoRotateSchedule> schedule = fromRawValue<AutoRotateSchedule>(raw))
        m_services.manager.setAutoRotateSchedule(*schedule);
}

void RulesSheetModel::chooseHour(int hour)
{
    writeTime(hour, 0);
}

bool RulesSheetModel::setTimeText(const QString &text)
{
    const std::optional<std::pair<int, int>> time = RulesSheetRules::parseTime(text);
    if (!time)
        return false;
    writeTime(time->first, time->second);
    return true;
}

bool RulesSheetModel::isTimeText(const QString &text) const
{
    return RulesSheetRules::parseTime(text).has_value();
}

void RulesSheetModel::writeTime(int hour, int minute)
{
    {
        const QScopedValueRollback writing(m_writingTime, true);
        m_services.manager.setRotateHour(hour);
        m_services.manager.setRotateMinute(minute);
    }
    storeChanged();
}

void RulesSheetModel::stepTime(int caretPosition, int delta)
{
    const auto [hour, minute] = RulesSheetRules::stepTime(m_services.manager.rotateHour(),
                                                          m_services.manager.rotateMinute(), caretPosition, delta);
    writeTime(hour, minute);
}

void RulesSheetModel::setCustomRotateValue(int value)
{
    m_services.manager.setCustomRotateValue(value);
}

void RulesSheetModel::setIntervalInDays(bool days)
{
    m_services.manager.setCustomRotateUnit(days ? CustomRotateUnit::days : CustomRotateUnit::hours);
}

void RulesSheetModel::chooseQuickChip(int index)
{
    const QList<RulesSheetRules::QuickChip> &chips = RulesSheetRules::quickChips();
    if (index < 0 || index >= chips.size())
        return;
    m_services.manager.setCustomRotateValue(chips.at(index).value);
    m_services.manager.setCustomRotateUnit(chips.at(index).unit);
}

void RulesSheetModel::selectWeekday(int calendarNumber)
{
    const std::optional<RotationWeekday> day = RotationWeekdays::fromCalendarNumber(calendarNumber);
    if (!day || *day == m_focus)
        return;
    m_focus = *day;
    storeChanged();
}

void RulesSheetModel::clearDay(int calendarNumber)
{
    const std::optional<RotationWeekday> day = RotationWeekdays::fromCalendarNumber(calendarNumber);
    if (!day)
        return;
    m_services.manager.setWeekdayWallpaper(std::nullopt, *day);
    selectWeekday(calendarNumber);
}

void RulesSheetModel::planForFocus(const QString &id)
{
    m_services.manager.setWeekdayWallpaper(id, m_focus);
    advanceSelectedWeekdayIfNeeded();
}

void RulesSheetModel::autoFill()
{
    m_services.manager.autoFillEmptyWeekdays(assignedWeekdayCount() == 7);
}

void RulesSheetModel::clearWeek()
{
    m_services.manager.setWeekdayAssignments({});
    selectWeekday(RotationWeekdays::calendarNumber(RotationWeekday::monday));
}

void RulesSheetModel::syncSelectedWeekdayFocus()
{
    const RotationWeekday focus =
        RulesSheetRules::syncedFocus(m_services.manager.weekdayAssignments(), knownIDs(), today());
    selectWeekday(RotationWeekdays::calendarNumber(focus));
}

void RulesSheetModel::advanceSelectedWeekdayIfNeeded()
{
    const RotationWeekday focus =
        RulesSheetRules::advancedFocus(m_focus, m_services.manager.weekdayAssignments(), knownIDs());
    selectWeekday(RotationWeekdays::calendarNumber(focus));
}

void RulesSheetModel::importIntoWeek(QWindow *sheet)
{
    auto importing = importIntoWeekTask(this, &m_services.manager, sheet);
    Q_UNUSED(importing) // runs on by itself
}

QCoro::Task<> RulesSheetModel::importIntoWeekTask(QPointer<RulesSheetModel> self, QPointer<WallpaperManager> manager,
                                                  QPointer<QWindow> sheet)
{
    auto opening = manager->openImportPanel(false, sheet.data());
    const QList<WallpaperItem> items = co_await opening;
    // A sheet closed meanwhile, or nothing imported: the plan stays.
    if (!self || !manager || items.isEmpty())
        co_return;
    QStringList ids;
    for (const WallpaperItem &item : items)
        ids.append(item.id);
    // The focus of the moment the panel answered.
    for (const auto &[day, id] : RulesSheetRules::weekAssignments(self->m_focus, ids))
        manager->setWeekdayWallpaper(id, day);
    self->advanceSelectedWeekdayIfNeeded();
}

void RulesSheetModel::toggleAlbum(const QString &id)
{
    m_services.manager.toggleCustomRotateID(id);
}

void RulesSheetModel::selectShown()
{
    m_services.manager.setCustomRotateIDs(
        RulesSheetRules::albumWithShown(m_services.manager.customRotateIDs(), m_picker.ids()));
}

void RulesSheetModel::addFavorites()
{
    m_services.manager.setCustomRotateIDs(RulesSheetRules::albumWithFavorites(
        m_services.manager.customRotateIDs(), m_services.manager.favoriteIDs(), visibleAndImportedIDs()));
}

void RulesSheetModel::clearAlbum()
{
    m_services.manager.setCustomRotateIDs({});
}

void RulesSheetModel::importIntoAlbum(QWindow *sheet)
{
    // The store adds the pictures to the album itself.
    auto importing = m_services.manager.openImportPanel(true, sheet);
    Q_UNUSED(importing) // runs on by itself
}

#include "moc_RulesSheetModel.cpp"
