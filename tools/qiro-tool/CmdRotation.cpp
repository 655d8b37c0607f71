// The rotation commands: the next rotation date, the rule texts and the
// manual rotation.
#include "Tool.h"
#include "ToolCatalog.h"

#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "engine/WallpaperManager.h"
#include "engine/rotation/RotationContext.h"
#include "engine/rotation/RotationRules.h"
#include "engine/rotation/RotationTexts.h"
#include "platform/SystemPlatform.h"

#include <QRegularExpression>

using namespace tool;

namespace {

// Registers three commands around rotation. The first computes a date from its arguments without
// building a store, the second prints texts derived from a store's rotation settings, and the
// third carries out a rotation and judges it by whether the stored anchor moved. Each takes its
// options out of a copy of the arguments and treats leftover words as wrong usage, so this is
// settled before a store is built.
const char *nextUsage =
    "rotation next --schedule S --time HH:MM --anchor ISO8601 [--value N --unit hours|days] [--tz ZONE]";

// "HH:MM" with an hour 0-23 and a minute 0-59.
std::optional<QTime> clockTime(const QString &text)
{
    // The hour may have one digit but the minute needs two: "7:05" matches, while "7:5" and
    // "24:00" do not.
    static const QRegularExpression pattern(QStringLiteral("^([01]?\\d|2[0-3]):([0-5]\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern has already bounded both numbers, so the QTime is valid.
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

ToolCommand next("rotation next",
                 "--schedule S --time HH:MM --anchor ISO8601 [--value N --unit hours|days] [--tz ZONE]  "
                 "the next rotation date (ISO 8601 local time) or none",
                 [](const QStringList &input) {
    QStringList args = input;
    const QString scheduleText = takeOption(args, QStringLiteral("--schedule"));
    // The time, value and unit have fallbacks, and these pass through the same checks as typed
    // values. The schedule and anchor have none, so leaving one out gives an empty text and the
    // usage message.
    const QString timeText = takeOption(args, QStringLiteral("--time"), QStringLiteral("08:00"));
    const QString anchorText = takeOption(args, QStringLiteral("--anchor"));
    const QString valueText = takeOption(args, QStringLiteral("--value"), QStringLiteral("6"));
    const QString unitText = takeOption(args, QStringLiteral("--unit"), QStringLiteral("hours"));
    const QString zoneText = takeOption(args, QStringLiteral("--tz"));
    if (!args.isEmpty() || scheduleText.isEmpty() || anchorText.isEmpty())
        return fail(QStringLiteral("usage: ") + QString::fromLatin1(nextUsage));

    const std::optional<AutoRotateSchedule> schedule = fromRawValue<AutoRotateSchedule>(scheduleText);
    if (!schedule)
        return fail(QStringLiteral("unknown schedule: ") + scheduleText);
    const std::optional<QTime> time = clockTime(timeText);
    if (!time)
        return fail(QStringLiteral("the time must be HH:MM (00:00 to 23:59): ") + timeText);
    bool ok = false;
    const int value = valueText.toInt(&ok);
    // toInt clears `ok` for text such as "6.5" or "six", so these are refused along with 0 and
    // 100.
    if (!ok || value < 1 || value > 99)
        return fail(QStringLiteral("the value must be a whole number from 1 to 99: ") + valueText);
    const std::optional<CustomRotateUnit> unit = fromRawValue<CustomRotateUnit>(unitText);
    if (!unit)
        return fail(QStringLiteral("the unit must be hours or days: ") + unitText);
    // An unknown zone name gives an invalid QTimeZone rather than an error, hence the check that
    // follows.
    const QTimeZone zone = zoneText.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(zoneText.toUtf8());
    if (!zone.isValid())
        return fail(QStringLiteral("unknown time zone: ") + zoneText);

    // An anchor with an offset (or Z) is a moment; one without is a local
    // time of the zone.
    QDateTime anchor = QDateTime::fromString(anchorText, Qt::ISODate);
    // Qt reads a text without an offset as local time of the system's zone, so its date and time
    // are read again in the chosen zone. With --tz Asia/Tokyo, 09:00 means 09:00 in Tokyo, while
    // 09:00Z skips this step and stays 18:00 there. If the zone yields no moment, the anchor
    // becomes invalid and the next check refuses it.
    if (anchor.isValid() && anchor.timeSpec() == Qt::LocalTime)
        anchor = Rotation::wallClockMoment(anchor.date(), anchor.time(), zone).value_or(QDateTime());
    if (!anchor.isValid())
        return fail(QStringLiteral("the anchor must be an ISO 8601 date and time: ") + anchorText);

    // The settings are filled from the arguments alone, so the stored rotation rules have no part
    // in the result.
    Rotation::RotationSettings settings;
    settings.enabled = true;
    settings.schedule = *schedule;
    settings.hour = time->hour();
    settings.minute = time->minute();
    settings.customValue = value;
    settings.customUnit = *unit;
    const std::optional<QDateTime> next = Rotation::nextScheduledDate(settings, anchor, zone);
    // Converting to the zone makes the printed clock time the zone's own, whatever offset the
    // anchor carried.
    out() << (next ? next->toTimeZone(zone).toString(Qt::ISODate) : QStringLiteral("none")) << '\n';
    return 0;
});

ToolCommand texts("rotation texts", "[--lang en|zh]  the rotation badge, rule summary and next-rotation line",
                  [](const QStringList &input) {
    QStringList args = input;
    const QString lang = takeOption(args, QStringLiteral("--lang"));
    if (!args.isEmpty() || (!lang.isEmpty() && lang != QLatin1String("en") && lang != QLatin1String("zh")))
        return fail(QStringLiteral("usage: rotation texts [--lang en|zh]"));
    // The check above leaves only "en", "zh" or nothing, so a given language that is not "en" is
    // Chinese.
    const bool isEnglish = lang.isEmpty() ? AppLocalization::isEnglishCurrent() : lang == QLatin1String("en");

    SystemPlatform platform;
    const WallpaperManager store(WallpaperManager::Dependencies::of(platform));
    const Rotation::RotationContext context = Rotation::rotationContextOf(store);
    const Clock &clock = Clock::system();
    out() << "badge: " << Rotation::autoRotateBadgeText(context.settings, isEnglish) << '\n'
          << "summary: " << Rotation::autoRotateRuleSummary(context.settings, isEnglish) << '\n'
          << "next: " << Rotation::nextAutoRotateSummary(context, clock.now(), clock.timeZone(), isEnglish) << '\n';
    return 0;
});

ToolCommand rotateNow("rotate-now",
                      "[--catalog FILE]  rotates to the next wallpaper now under the stored rules, through the "
                      "store with the configured desktop back-end, and prints the status message",
                      [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString catalogFile = takeOption(args, QStringLiteral("--catalog"));
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: rotate-now [--catalog FILE]"));
    QString error;
    const std::optional<ToolCatalog> catalog = loadCatalog(catalogFile, &error);
    if (!catalog)
        return fail(error);

    SystemPlatform platform;
    WallpaperManager store(catalog->storeDependencies(platform));
    store.setCurrentCatalog(catalog->wallpapers);
    // Either source is enough: imported wallpapers can be rotated to even when the catalog is
    // empty.
    if (store.currentCatalog().isEmpty() && store.importedWallpapers().isEmpty())
        return fail(QStringLiteral("there is no wallpaper to rotate to"));

    // A rotation that applied its wallpaper moves the rotation anchor.
    const std::optional<QDateTime> anchor = store.lastAutoRotateDate();
    // The wait ends when the rotation has finished, so the message and anchor read below belong to
    // its result. The earlier anchor must be taken before this call, or there would be nothing to
    // compare with.
    QCoro::waitFor(store.rotateNow());
    const QString message = store.statusToastText();
    // An unchanged anchor means that no wallpaper was applied, and the message goes to stderr with
    // status 1. On a first rotation the anchor goes from no value to a date, which also counts as
    // moved.
    if (store.lastAutoRotateDate() == anchor) {
        err() << message << Qt::endl;
        return 1;
    }
    out() << message << Qt::endl;
    return 0;
});

} // namespace
