// Automatic rotation's decisions over plain values: the pools and the
// non-repeating pick, the weekly plan, the next rotation date of every
// schedule (with daylight-saving days in Europe/Berlin), the due check, the
// manual rotation and random switch, and the rule texts. Random choices come from seeded or scripted generators.
#include "engine/rotation/RotationPools.h"
#include "engine/rotation/RotationRules.h"
#include "engine/rotation/RotationTexts.h"

#include <QLocale>
#include <QTest>

#include <functional>
#include <memory>

using namespace Rotation;
using Action = AutoRotateDecision::Action;

namespace {

// The helpers below all convert through this one zone, so results do not depend on the machine's
// own time zone. initTestCase() checks that it loaded before the other tests run.
const QTimeZone berlin("Europe/Berlin");

// Sets the id and leaves the other fields at their defaults; the rules under test are driven by
// ids here.
WallpaperItem item(const QString &id)
{
    WallpaperItem w;
    w.id = id;
    return w;
}

// The list keeps the order of the ids given, which matters because several tests compare
// candidates in the order of the known list.
QList<WallpaperItem> items(const QStringList &ids)
{
    QList<WallpaperItem> out;
    for (const QString &id : ids)
        out << item(id);
    return out;
}

QStringList ids(const QList<WallpaperItem> &list)
{
    QStringList out;
    for (const WallpaperItem &w : list)
        out << w.id;
    return out;
}

// "2024-01-15 08:00" in Berlin.
QDateTime local(const QString &text)
{
    // The form with seconds is tried first and the form without is the fallback, so "2024-01-15
    // 07:59:59" and "2024-01-15 08:00" both work. The text must name a real date, since the result
    // is dereferenced unchecked.
    const QDateTime parsed = QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
    const QDateTime moment = parsed.isValid() ? parsed : QDateTime::fromString(text, "yyyy-MM-dd HH:mm");
    return *wallClockMoment(moment.date(), moment.time(), berlin);
}

// The offset stays in the text, so 02:30+02:00 and 02:30+01:00, an hour apart on the autumn change
// day, compare as different. A missing moment reads "none", which lets table rows expect it.
QString iso(const std::optional<QDateTime> &moment)
{
    return moment ? moment->toTimeZone(berlin).toString(Qt::ISODate) : QStringLiteral("none");
}

// Gives the scripted values in turn (each bounded), then 0.
RandomIndex scripted(QList<int> values)
{
    // The queue sits behind a shared pointer so that copies of the generator draw from the same
    // script instead of each starting again. A scripted 5 with a bound of 3 gives 5 % 3 = 2.
    auto queue = std::make_shared<QList<int>>(std::move(values));
    return [queue](int bound) { return queue->isEmpty() ? 0 : queue->takeFirst() % bound; };
}

// The defaults describe 08:00 and a custom interval of 6 hours, so a test names just what it
// varies. The pool is not set here and keeps the default of RotationSettings.
RotationSettings settings(AutoRotateSchedule schedule, int hour = 8, int minute = 0, int value = 6,
                          CustomRotateUnit unit = CustomRotateUnit::hours)
{
    RotationSettings s;
    s.enabled = true;
    s.schedule = schedule;
    s.hour = hour;
    s.minute = minute;
    s.customValue = value;
    s.customUnit = unit;
    return s;
}

// Rotation on, daily at 08:00, pool of all, three known wallpapers.
RotationContext context(AutoRotateSchedule schedule = AutoRotateSchedule::daily)
{
    RotationContext c;
    c.settings = settings(schedule);
    c.known = items({"a", "b", "c"});
    return c;
}

// A new generator with the same seed is made for each call, so the decision follows from the
// context, flags and time alone, whatever checks ran earlier.
AutoRotateDecision check(const RotationContext &c, const QDateTime &now, AutoRotateCheck flags = {})
{
    return evaluateAutoRotate(c, flags, now, berlin, seededRandomIndex(7));
}

AutoRotateCheck wake()
{
    AutoRotateCheck flags;
    flags.isWakeEvent = true;
    return flags;
}

} // namespace

// Qt's metatype system has to know both enums before they can be table columns and be read back
// with QFETCH. The macro must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(AutoRotateSchedule)
Q_DECLARE_METATYPE(CustomRotateUnit)

class TestRotation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the other slots and skips them if it fails, so a system without
    // zone data gives one clear message instead of many wrong dates.
    void initTestCase() { QVERIFY2(berlin.isValid(), "the Europe/Berlin zone is needed (tzdata)"); }

    // --- Pools and the pick ---

    void candidatesByPool()
    {
        // Results follow the order of this list, not that of the sets: the favourites are written
        // as c, a but come out as a, c. "gone" is in the album and in the plan but not here, so it
        // is dropped from both.
        const QList<WallpaperItem> known = items({"a", "b", "c", "d"});
        const QSet<QString> favorites{"c", "a"};
        const QSet<QString> album{"d", "gone"};
        const WeekdayPlan plan{{RotationWeekday::monday, "b"}, {RotationWeekday::friday, "gone"}};
        QCOMPARE(ids(autoRotateCandidates(AutoRotatePool::randomAll, known, favorites, album, plan)),
                 QStringList({"a", "b", "c", "d"}));
        QCOMPARE(ids(autoRotateCandidates(AutoRotatePool::favorites, known, favorites, album, plan)),
                 QStringList({"a", "c"}));
        QCOMPARE(ids(autoRotateCandidates(AutoRotatePool::custom, known, favorites, album, plan)), QStringList{"d"});
        QCOMPARE(ids(autoRotateCandidates(AutoRotatePool::weeklyPlan, known, favorites, album, plan)),
                 QStringList{"b"});
        // A pool with no known wallpaper falls back to every known one.
        QCOMPARE(ids(autoRotateCandidates(AutoRotatePool::favorites, known, {"x"}, album, plan)),
                 QStringList({"a", "b", "c", "d"}));
        // The fallback to the known wallpapers has nothing to offer when none are known, so the
        // result stays empty and callers must handle that.
        QVERIFY(autoRotateCandidates(AutoRotatePool::favorites, {}, favorites, album, plan).isEmpty());
    }

    void pickCycle()
    {
        const QList<WallpaperItem> pool = items({"A", "B", "C"});
        // A on screen, B picked before: only C is left.
        Pick pick = pickNonRepeatingCandidate(pool, QString("A"), {"B"}, seededRandomIndex(1));
        QCOMPARE(pick.item->id, QString("C"));
        // The new pick is appended to the history. That history goes into the next call, where B
        // and C are both used and A is free again because C is now on screen.
        QCOMPARE(*pick.history, QStringList({"B", "C"}));
        // C on screen: only A is left.
        pick = pickNonRepeatingCandidate(pool, QString("C"), *pick.history, seededRandomIndex(1));
        QCOMPARE(pick.item->id, QString("A"));
        QCOMPARE(*pick.history, QStringList({"B", "C", "A"}));
        // A on screen and the pool used up: a new cycle that starts with A.
        for (int first : {0, 1}) {
            const Pick next = pickNonRepeatingCandidate(pool, QString("A"), *pick.history, scripted({first}));
            const QString expected = first == 0 ? "B" : "C";
            // With the pool used up, its ids leave the history and A, still on screen, opens the
            // new cycle. B and C remain to choose from, so a scripted 0 takes B and a scripted 1
            // takes C.
            QCOMPARE(next.item->id, expected);
            QCOMPARE(*next.history, QStringList({"A", expected}));
        }
    }

    // Starts with "a" on screen and an empty history. The first four picks use up b to e in an
    // order set by the seed, and the fifth can then only be "a", so five picks cover the pool
    // exactly once.
    void pickTakesEveryWallpaperOnceBeforeRepeating()
    {
        const QList<WallpaperItem> pool = items({"a", "b", "c", "d", "e"});
        for (quint32 seed : {1u, 2u, 3u, 4u}) {
            // One generator serves the whole run, so its sequence moves on from pick to pick.
            const RandomIndex random = seededRandomIndex(seed);
            std::optional<QString> active = QString("a");
            QStringList history;
            QStringList picked;
            for (int i = 0; i < 5; ++i) {
                const Pick pick = pickNonRepeatingCandidate(pool, active, history, random);
                // The wallpaper on screen must not be picked again, or a rotation would bring no
                // visible change.
                QVERIFY(pick.item->id != active);
                picked << pick.item->id;
                // The returned history and the new active id are carried into the next call by
                // hand; the picker gets its state through its arguments.
                history = *pick.history;
                active = pick.item->id;
            }
            picked.sort();
            QCOMPARE(picked, QStringList({"a", "b", "c", "d", "e"}));
        }
    }

    // A single wallpaper is returned even when it is already on screen, as there is no other
    // choice. No history comes back in either case, which tells the caller to leave the stored one
    // alone rather than to clear it.
    void pickFromPoolOfOneOrNone()
    {
        const QStringList history{"x", "y"};
        for (const std::optional<QString> &active : {std::optional<QString>(), std::optional<QString>("only")}) {
            const Pick pick = pickNonRepeatingCandidate(items({"only"}), active, history, seededRandomIndex(3));
            QCOMPARE(pick.item->id, QString("only"));
            QVERIFY(!pick.history); // stays as it was
        }
        const Pick none = pickNonRepeatingCandidate({}, QString("a"), history, seededRandomIndex(3));
        QVERIFY(!none.item);
        QVERIFY(!none.history);
    }

    void anotherPoolsHistoryIsKept()
    {
        // "fav" was picked while the favourites rotated; the album (x, y) now
        // runs out and resets without touching it.
        const Pick pick = pickNonRepeatingCandidate(items({"x", "y"}), QString("y"), {"fav", "x"}, scripted({0}));
        QCOMPARE(pick.item->id, QString("x"));
        // x is in the history and y is on screen, so neither can be picked and the cycle resets.
        // The reset removes x and y but keeps "fav", then y is added as the active one and x as
        // the new pick.
        QCOMPARE(*pick.history, QStringList({"fav", "y", "x"}));
    }

    // --- The weekly plan ---

    void weekdayEntries()
    {
        // Wednesday holds an empty text, which reads as no assignment although the entry exists.
        // The test carries it along to show that changes to other days leave it in place.
        WeekdayPlan plan{{RotationWeekday::sunday, "a"}, {RotationWeekday::wednesday, ""}};
        QCOMPARE(weekdayWallpaperID(plan, RotationWeekday::sunday), std::optional<QString>("a"));
        QVERIFY(!weekdayWallpaperID(plan, RotationWeekday::wednesday)); // stored empty text
        QVERIFY(!weekdayWallpaperID(plan, RotationWeekday::monday));

        // The function returns a changed plan, so the result has to be assigned back.
        plan = withWeekdayWallpaper(plan, QString("a"), RotationWeekday::monday);
        plan = withWeekdayWallpaper(plan, QString("b"), RotationWeekday::friday);
        // The days are listed Monday first, with Sunday at the end, although Sunday was entered
        // before Monday. The next check shows that ids are compared with case.
        QCOMPARE(assignedWeekdays(plan, "a"),
                 QList<RotationWeekday>({RotationWeekday::monday, RotationWeekday::sunday}));
        QCOMPARE(assignedWeekdays(plan, "A"), QList<RotationWeekday>());

        // The empty text and no id both remove the day.
        plan = withWeekdayWallpaper(plan, QString(""), RotationWeekday::monday);
        plan = withWeekdayWallpaper(plan, std::nullopt, RotationWeekday::friday);
        plan = withWeekdayWallpaper(plan, QString(""), RotationWeekday::thursday);
        // Clearing Thursday, which was not planned, changes nothing. Monday and Friday are gone,
        // and the empty Wednesday entry is still stored because nothing asked for that day to be
        // removed.
        QCOMPARE(plan, (WeekdayPlan{{RotationWeekday::sunday, "a"}, {RotationWeekday::wednesday, ""}}));

        const QList<WallpaperItem> known = items({"z", "a"});
        // A plan entry yields a wallpaper only if its id is in the known list. With "z" alone
        // known, Sunday's "a" gives no result.
        QCOMPARE(weekdayWallpaper(plan, RotationWeekday::sunday, known)->id, QString("a"));
        QVERIFY(!weekdayWallpaper(plan, RotationWeekday::sunday, items({"z"})));
    }

    // Four days have entries but two of the ids are unknown, so Monday and Friday count. The count
    // and the set of days must agree, as both describe which days are really planned.
    void assignedCountWithUnknownIds()
    {
        const WeekdayPlan plan{{RotationWeekday::monday, "a"},
                               {RotationWeekday::tuesday, "gone"},
                               {RotationWeekday::friday, "b"},
                               {RotationWeekday::sunday, "lost"}};
        QCOMPARE(assignedWeekdayCount(plan, items({"a", "b", "c"})), 2);
        QCOMPARE(plannedWeekdays(plan, items({"a", "b", "c"})),
                 (QSet<RotationWeekday>{RotationWeekday::monday, RotationWeekday::friday}));
        // Before any wallpaper is known every entry counts.
        QCOMPARE(assignedWeekdayCount(plan, {}), 4);
        // An empty known list is taken as "not loaded yet", not as "nothing exists". Otherwise a
        // full plan would look empty for a moment at startup.
        QCOMPARE(plannedWeekdays(plan, {}).size(), 4);
        QCOMPARE(assignedWeekdayCount({}, items({"a"})), 0);
    }

    void autoFillOrder()
    {
        // One favourite, one album wallpaper, one other: Monday to Wednesday
        // take them in that order, the rest of the week repeats them.
        const QList<WallpaperItem> known = items({"other", "albumOnly", "fav"});
        // "fav" belongs to the favourites and to the album but is used once, as a favourite. The
        // known list is deliberately in the reverse order, so a fill that simply followed it would
        // fail here.
        const AutoFill fill =
            autoFillEmptyWeekdays({}, false, known, {"fav"}, {"albumOnly", "fav"}, seededRandomIndex(5));
        QVERIFY(!fill.cleared);
        QCOMPARE(fill.entries.size(), 7);
        const QList<RotationWeekday> &week = RotationWeekdays::orderedCases();
        for (int i = 0; i < 7; ++i) {
            // Entries run in week order and repeat what was written into the plan, so a caller can
            // read either one.
            QCOMPARE(fill.entries.at(i).first, week.at(i));
            QCOMPARE(fill.plan.value(week.at(i)), fill.entries.at(i).second);
        }
        QCOMPARE(fill.entries.at(0).second, QString("fav"));
        QCOMPARE(fill.entries.at(1).second, QString("albumOnly"));
        QCOMPARE(fill.entries.at(2).second, QString("other"));
        // Three wallpapers cannot fill seven days without repeats. From Thursday on the choice
        // depends on the seed, so membership is checked rather than a fixed id.
        for (int i = 3; i < 7; ++i)
            QVERIFY(QStringList({"fav", "albumOnly", "other"}).contains(fill.entries.at(i).second));

        // Each group is shuffled on its own: favourites always come first.
        const QList<WallpaperItem> many = items({"p", "q", "f1", "r", "f2"});
        for (quint32 seed = 0; seed < 8; ++seed) {
            const AutoFill f = autoFillEmptyWeekdays({}, false, many, {"f1", "f2"}, {}, seededRandomIndex(seed));
            // The two favourites are compared as a set because their order between them is random.
            // Several seeds are tried so that one lucky shuffle cannot hide a favourite placed too
            // late.
            QCOMPARE((QSet<QString>{f.entries.at(0).second, f.entries.at(1).second}), (QSet<QString>{"f1", "f2"}));
            QSet<QString> firstFive;
            for (int i = 0; i < 5; ++i)
                firstFive.insert(f.entries.at(i).second);
            // Five wallpapers fill the first five days with no repeat, whichever seed is used;
            // reuse starts once the supply is exhausted.
            QCOMPARE(firstFive.size(), 5);
        }
    }

    void autoFillKeepsPlannedDaysAndOverwritesUnknownOnes()
    {
        // Tuesday's id is not in the known list, so the day is treated as empty and may be
        // overwritten. Sunday has no entry. The other five days have known wallpapers and must
        // survive.
        const WeekdayPlan plan{{RotationWeekday::monday, "a"},    {RotationWeekday::tuesday, "gone"},
                               {RotationWeekday::wednesday, "b"}, {RotationWeekday::thursday, "c"},
                               {RotationWeekday::friday, "a"},    {RotationWeekday::saturday, "b"}};
        const QList<WallpaperItem> known = items({"a", "b", "c", "d"});
        const AutoFill fill = autoFillEmptyWeekdays(plan, false, known, {}, {}, seededRandomIndex(2));
        // Tuesday and Sunday are empty; d is the one unused wallpaper.
        QCOMPARE(fill.entries.size(), 2);
        // a, b and c are already planned, so the first empty day takes the unused d. By Sunday
        // nothing unused is left, and its id is a random repeat, which is why just the day is
        // checked below.
        QCOMPARE(fill.entries.at(0), std::make_pair(RotationWeekday::tuesday, QString("d")));
        QCOMPARE(fill.entries.at(1).first, RotationWeekday::sunday);
        QCOMPARE(fill.plan.value(RotationWeekday::monday), QString("a"));

        // Every day planned: nothing to fill.
        const AutoFill full = autoFillEmptyWeekdays(fill.plan, false, known, {}, {}, seededRandomIndex(2));
        // The filled plan goes back in as input. With no day left to fill, the entry list is empty
        // and the plan comes back equal, so a second run is harmless.
        QVERIFY(full.entries.isEmpty());
        QCOMPARE(full.plan, fill.plan);
    }

    void autoFillReplaceAll()
    {
        const QList<WallpaperItem> known = items({"1", "2", "3", "4", "5", "6", "7"});
        WeekdayPlan plan;
        for (RotationWeekday day : RotationWeekdays::orderedCases())
            plan.insert(day, "1");
        // All seven days hold "1" beforehand. With replace-all the old entries are dropped first,
        // so "1" counts as unused again and seven wallpapers can cover seven days.
        const AutoFill fill = autoFillEmptyWeekdays(plan, true, known, {}, {}, seededRandomIndex(11));
        QVERIFY(fill.cleared);
        QCOMPARE(fill.entries.size(), 7);
        QSet<QString> chosen;
        for (const auto &[day, id] : fill.entries)
            chosen.insert(id);
        QCOMPARE(chosen.size(), 7); // seven different wallpapers, one per day
    }

    void autoFillWithoutKnownWallpapers()
    {
        const WeekdayPlan plan{{RotationWeekday::monday, "a"}};
        for (bool replaceAll : {false, true}) {
            // Replace-all must not clear the plan when there is nothing to put in its place:
            // Monday's "a" survives both modes, and the cleared flag stays false.
            const AutoFill fill = autoFillEmptyWeekdays(plan, replaceAll, {}, {"a"}, {}, seededRandomIndex(1));
            QVERIFY(!fill.cleared);
            QVERIFY(fill.entries.isEmpty());
            QCOMPARE(fill.plan, plan);
        }
    }

    // --- Next rotation date ---

    void nextDate_data()
    {
        // One row is one run of nextDate(), and the column names must match the names fetched
        // there. Anchor and result carry their offset in the text, so moments in the repeated
        // autumn hour are unambiguous. Rows without a custom interval carry 6 hours as filler.
        QTest::addColumn<AutoRotateSchedule>("schedule");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("value");
        QTest::addColumn<CustomRotateUnit>("unit");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("next");
        const auto hours = CustomRotateUnit::hours;
        const auto days = CustomRotateUnit::days;
        // 2024-01-15 is a Monday.
        QTest::newRow("daily, anchor before the time")
            << AutoRotateSchedule::daily << "08:00" << 6 << hours << "2024-01-15T07:59:00+01:00"
            << "2024-01-15T08:00:00+01:00";
        // The next date lies strictly after the anchor. If an anchor at exactly 08:00 gave 08:00
        // the same day, a finished rotation would be due again at once.
        QTest::newRow("daily, anchor at the time")
            << AutoRotateSchedule::daily << "08:00" << 6 << hours << "2024-01-15T08:00:00+01:00"
            << "2024-01-16T08:00:00+01:00";
        QTest::newRow("daily, over the year's end")
            << AutoRotateSchedule::daily << "08:00" << 6 << hours << "2024-12-31T22:00:00+01:00"
            << "2025-01-01T08:00:00+01:00";
        // 06:30 UTC is 07:30 in Berlin, still before 08:00, so the same day's slot is next.
        // Comparing the UTC clock or date alone could choose wrongly near a boundary.
        QTest::newRow("daily, anchor in another zone")
            << AutoRotateSchedule::daily << "08:00" << 6 << hours << "2024-01-15T06:30:00Z"
            << "2024-01-15T08:00:00+01:00";
        // Three calendar days are added to the anchor's day and then the set time is applied: 15 +
        // 3 = 18. Unlike the daily rule, an anchor before the set time does not win a slot on its
        // own day.
        QTest::newRow("every 3 days, anchor before the time")
            << AutoRotateSchedule::every3Days << "08:00" << 6 << hours << "2024-01-15T07:30:00+01:00"
            << "2024-01-18T08:00:00+01:00";
        QTest::newRow("every 3 days, anchor late")
            << AutoRotateSchedule::every3Days << "21:45" << 6 << hours << "2024-01-15T23:00:00+01:00"
            << "2024-01-18T21:45:00+01:00";
        QTest::newRow("weekly, anchor in the evening")
            << AutoRotateSchedule::weekly << "08:00" << 6 << hours << "2024-01-15T21:00:00+01:00"
            << "2024-01-22T08:00:00+01:00";
        // The same result as for the evening anchor above: a week is counted from the anchor's
        // date, and its time of day plays no part.
        QTest::newRow("weekly, anchor before the time")
            << AutoRotateSchedule::weekly << "08:00" << 6 << hours << "2024-01-15T07:00:00+01:00"
            << "2024-01-22T08:00:00+01:00";
        // A custom interval starts from the anchor's exact moment and ignores the set time of
        // 08:00, so 10:15 plus 6 hours gives 16:15.
        QTest::newRow("custom 6 hours") << AutoRotateSchedule::customInterval << "08:00" << 6 << hours
                                        << "2024-01-15T10:15:00+01:00"
                                        << "2024-01-15T16:15:00+01:00";
        QTest::newRow("custom 1 hour") << AutoRotateSchedule::customInterval << "08:00" << 1 << hours
                                       << "2024-01-15T23:30:00+01:00"
                                       << "2024-01-16T00:30:00+01:00";
        QTest::newRow("custom 2 days") << AutoRotateSchedule::customInterval << "08:00" << 2 << days
                                       << "2024-01-15T10:15:00+01:00"
                                       << "2024-01-17T10:15:00+01:00";
        // Waking has no date that could be computed ahead, so the result is empty, written as
        // "none".
        QTest::newRow("on wake") << AutoRotateSchedule::onWake << "08:00" << 6 << hours << "2024-01-15T10:15:00+01:00"
                                 << "none";

        // Daylight saving in Berlin: 2024-03-31 02:00 becomes 03:00,
        // 2024-10-27 03:00 becomes 02:00.
        QTest::newRow("skipped time: after the gap")
            << AutoRotateSchedule::daily << "02:30" << 6 << hours << "2024-03-30T12:00:00+01:00"
            << "2024-03-31T03:00:00+02:00";
        // 02:00 is the first minute that does not exist on that day. Like 02:30 in the row above,
        // it moves to 03:00, the first moment after the gap.
        QTest::newRow("skipped time: its first minute")
            << AutoRotateSchedule::daily << "02:00" << 6 << hours << "2024-03-30T12:00:00+01:00"
            << "2024-03-31T03:00:00+02:00";
        // From this anchor to the result 22 real hours pass. Adding a fixed 24 hours to the
        // previous 08:00 would land at 09:00 instead.
        QTest::newRow("spring forward keeps the wall clock")
            << AutoRotateSchedule::daily << "08:00" << 6 << hours << "2024-03-30T09:00:00+01:00"
            << "2024-03-31T08:00:00+02:00";
        // The anchor is the moment at which the skipped 02:30 ran. The following day goes back to
        // 02:30, so the shift to 03:00 does not stick.
        QTest::newRow("day after the gap")
            << AutoRotateSchedule::daily << "02:30" << 6 << hours << "2024-03-31T03:00:00+02:00"
            << "2024-04-01T02:30:00+02:00";
        QTest::newRow("repeated time: first occurrence")
            << AutoRotateSchedule::daily << "02:30" << 6 << hours << "2024-10-26T12:00:00+02:00"
            << "2024-10-27T02:30:00+02:00";
        // 02:30 comes round again an hour later with offset +01:00. That second occurrence must
        // not count as a new slot, so the next date is on the 28th.
        QTest::newRow("repeated time: once a day")
            << AutoRotateSchedule::daily << "02:30" << 6 << hours << "2024-10-27T02:30:00+02:00"
            << "2024-10-28T02:30:00+01:00";
        // The anchor lies in the second pass through the hour, after both occurrences of 02:30, so
        // the day's slot is behind it.
        QTest::newRow("repeated time: anchor in the second")
            << AutoRotateSchedule::daily << "02:30" << 6 << hours << "2024-10-27T02:40:00+01:00"
            << "2024-10-28T02:30:00+01:00";
        QTest::newRow("weekly over the change")
            << AutoRotateSchedule::weekly << "08:00" << 6 << hours << "2024-03-25T09:00:00+01:00"
            << "2024-04-01T08:00:00+02:00";
        // 28 + 3 = 31 March, where 02:15 falls into the gap. The interval rules go through the
        // same handling of skipped times as the daily one.
        QTest::newRow("every 3 days into the gap")
            << AutoRotateSchedule::every3Days << "02:15" << 6 << hours << "2024-03-28T10:00:00+01:00"
            << "2024-03-31T03:00:00+02:00";
        // The custom interval is real time, so 24 hours across the missing hour end at 09:00 on
        // the clock, not at 08:00.
        QTest::newRow("custom hours count elapsed time")
            << AutoRotateSchedule::customInterval << "08:00" << 24 << hours << "2024-03-30T08:00:00+01:00"
            << "2024-03-31T09:00:00+02:00";
        // Days in a custom interval are blocks of 24 hours. 99 of them from 15 January reach 23
        // April, and the spring change moves the clock from 10:15 to 11:15.
        QTest::newRow("custom 99 days") << AutoRotateSchedule::customInterval << "08:00" << 99 << days
                                        << "2024-01-15T10:15:00+01:00"
                                        << "2024-04-23T11:15:00+02:00";
    }

    void nextDate()
    {
        QFETCH(AutoRotateSchedule, schedule);
        QFETCH(QString, time);
        QFETCH(int, value);
        QFETCH(CustomRotateUnit, unit);
        QFETCH(QString, anchor);
        QFETCH(QString, next);
        const QTime clock = QTime::fromString(time, "HH:mm");
        const RotationSettings s = settings(schedule, clock.hour(), clock.minute(), value, unit);
        const QDateTime from = QDateTime::fromString(anchor, Qt::ISODate);
        QVERIFY(from.isValid());
        QCOMPARE(iso(nextScheduledDate(s, from, berlin)), next);

        // The store's form: the same from an explicit anchor or the stored one.
        RotationContext c;
        // The context holds the anchor as its stored last rotation, and no explicit one is passed.
        // Now is set 60 seconds later so that counting from now by mistake would show: 6 hours
        // from 10:15 would then give 16:16.
        c.settings = s;
        c.lastAutoRotateDate = from;
        const QDateTime now = from.addSecs(60);
        QCOMPARE(iso(nextAutoRotateDate(c, std::nullopt, now, berlin)), next);
        // With rotation off there is no next date, even when an anchor is handed in explicitly.
        c.settings.enabled = false;
        QVERIFY(!nextAutoRotateDate(c, from, now, berlin));
    }

    void nextDateWithoutAnchorCountsFromNow()
    {
        RotationContext c = context(AutoRotateSchedule::customInterval);
        const QDateTime now = local("2024-01-15 10:00");
        // Neither a stored nor an explicit anchor exists, so the default 6 hours are counted from
        // now: 10:00 becomes 16:00.
        QCOMPARE(iso(nextAutoRotateDate(c, std::nullopt, now, berlin)), QString("2024-01-15T16:00:00+01:00"));
    }

    void wallClockMoments()
    {
        const auto at = [](int y, int m, int d, int h, int min) {
            return iso(wallClockMoment(QDate(y, m, d), QTime(h, min), berlin));
        };
        // The last minute before the gap keeps its winter offset. 02:30 and 03:00 then give the
        // same moment, so two different clock times can map to one instant on this day.
        QCOMPARE(at(2024, 3, 31, 1, 59), QString("2024-03-31T01:59:00+01:00"));
        QCOMPARE(at(2024, 3, 31, 2, 30), QString("2024-03-31T03:00:00+02:00"));
        QCOMPARE(at(2024, 3, 31, 3, 0), QString("2024-03-31T03:00:00+02:00"));
        // Of the two 02:30 moments the first, still in summer time, is chosen. 03:00 occurs once
        // on this day, after the repeated hour, and has the winter offset.
        QCOMPARE(at(2024, 10, 27, 2, 30), QString("2024-10-27T02:30:00+02:00"));
        QCOMPARE(at(2024, 10, 27, 3, 0), QString("2024-10-27T03:00:00+01:00"));
        // A zone without changes, and hours beyond the day.
        QCOMPARE(wallClockMoment(QDate(2024, 3, 31), QTime(2, 30), QTimeZone::utc())->toMSecsSinceEpoch(),
                 QDateTime(QDate(2024, 3, 31), QTime(2, 30), QTimeZone::utc()).toMSecsSinceEpoch());
        // Hour 25 rolls over to 01:30 on the following day instead of being rejected. An invalid
        // date gives no moment at all, so callers must check before they dereference.
        QCOMPARE(iso(dayAtClock(QDate(2024, 1, 15), 25, 30, berlin)), QString("2024-01-16T01:30:00+01:00"));
        QVERIFY(!wallClockMoment(QDate(), QTime(8, 0), berlin));
    }

    void nextWeeklyPlanSlot()
    {
        // The calls below pass the slot's hour and minute, the planned days, the last rotation and
        // now. The last rotation decides whether today's slot is still open; without one it counts
        // as open.
        const QSet<RotationWeekday> monday{RotationWeekday::monday};
        const QDateTime mon0700 = local("2024-01-15 07:00");
        const QDateTime mon0900 = local("2024-01-15 09:00");
        // Before today's slot.
        QCOMPARE(iso(nextWeeklyPlanDate(8, 0, monday, std::nullopt, mon0700, berlin)),
                 QString("2024-01-15T08:00:00+01:00"));
        // The slot has passed and is not done: it is still the next one.
        QCOMPARE(iso(nextWeeklyPlanDate(8, 0, monday, local("2024-01-14 20:00"), mon0900, berlin)),
                 QString("2024-01-15T08:00:00+01:00"));
        QCOMPARE(iso(nextWeeklyPlanDate(8, 0, monday, std::nullopt, mon0900, berlin)),
                 QString("2024-01-15T08:00:00+01:00"));
        // Done today: the same weekday a week on.
        QCOMPARE(iso(nextWeeklyPlanDate(8, 0, monday, local("2024-01-15 08:00"), mon0900, berlin)),
                 QString("2024-01-22T08:00:00+01:00"));
        // Another day of the week.
        QCOMPARE(iso(nextWeeklyPlanDate(8, 0, {RotationWeekday::thursday, RotationWeekday::sunday}, std::nullopt,
                                        mon0900, berlin)),
                 QString("2024-01-18T08:00:00+01:00"));
        // With no planned days there is no slot to find, so the result is empty.
        QVERIFY(!nextWeeklyPlanDate(8, 0, {}, std::nullopt, mon0900, berlin));
        // The spring-forward Sunday.
        QCOMPARE(
            iso(nextWeeklyPlanDate(2, 30, {RotationWeekday::sunday}, std::nullopt, local("2024-03-30 12:00"), berlin)),
            QString("2024-03-31T03:00:00+02:00"));

        // Through the store's form: days are planned by known wallpapers.
        RotationContext c = context();
        c.settings.pool = AutoRotatePool::weeklyPlan;
        // Monday's slot at 08:00 is still open at 09:00, yet its id is unknown, so the day is not
        // planned and Wednesday is next. Once the known list is empty, the Monday entry counts
        // again.
        c.weekdayAssignments = {{RotationWeekday::monday, "gone"}, {RotationWeekday::wednesday, "b"}};
        QCOMPARE(iso(nextAutoRotateDate(c, std::nullopt, mon0900, berlin)), QString("2024-01-17T08:00:00+01:00"));
        c.known.clear(); // before the gallery hands its list over every entry counts
        QCOMPARE(iso(nextAutoRotateDate(c, std::nullopt, mon0900, berlin)), QString("2024-01-15T08:00:00+01:00"));
    }

    // --- The due check ---

    void guardsStopEverything()
    {
        RotationContext c = context();
        c.lastAutoRotateDate = local("2024-01-14 08:00"); // a day ago: due
        const QDateTime now = local("2024-01-15 09:00");
        // Shows that this context rotates when nothing blocks it. Without this check, the
        // "nothing" results below could have some other cause than the guard being tried.
        QCOMPARE(check(c, now).action, Action::rotate);

        // Pairs a label for the failure message with a change to the context or the flags that
        // should block rotation by itself.
        QList<std::pair<const char *, std::function<void(RotationContext &, AutoRotateCheck &)>>> guards{
            {"off", [](RotationContext &x, AutoRotateCheck &) { x.settings.enabled = false; }},
            {"previewing", [](RotationContext &, AutoRotateCheck &f) { f.isPreviewing = true; }},
            {"yielded", [](RotationContext &, AutoRotateCheck &f) { f.yieldedDesktopControl = true; }},
            {"busy", [](RotationContext &, AutoRotateCheck &f) { f.isBusySwitching = true; }},
            {"rotating", [](RotationContext &, AutoRotateCheck &f) { f.isAutoRotating = true; }},
            {"nothing known", [](RotationContext &x, AutoRotateCheck &) { x.known.clear(); }},
        };
        for (const auto &[name, apply] : guards) {
            // Tried with and without an anchor because the unguarded outcome differs: a missing
            // anchor would normally set one. A guard has to stop that too, not just the rotation.
            for (bool noAnchor : {false, true}) {
                RotationContext guarded = c;
                if (noAnchor)
                    guarded.lastAutoRotateDate.reset();
                // The wake flag is set for the whole table, so a wake event is shown not to get
                // past the guards. The context is copied above, so one guard's change does not
                // leak into the next.
                AutoRotateCheck flags = wake();
                apply(guarded, flags);
                QVERIFY2(check(guarded, now, flags).action == Action::nothing, name);
            }
        }
    }

    void firstCheckOnlySetsTheAnchor()
    {
        // The wake schedule is absent from this list because it rotates on a wake without an
        // anchor. For these four, rotating at the first check would change the desktop the moment
        // the feature is switched on.
        for (auto schedule : {AutoRotateSchedule::daily, AutoRotateSchedule::every3Days, AutoRotateSchedule::weekly,
                              AutoRotateSchedule::customInterval}) {
            const AutoRotateDecision decision = check(context(schedule), local("2024-01-15 09:00"));
            QCOMPARE(decision.action, Action::setAnchor);
            QVERIFY(!decision.item);
        }
    }

    void dailyDue()
    {
        RotationContext c = context();
        c.lastAutoRotateDate = local("2024-01-15 07:59");
        // One second before 08:00 is too early, and 08:00 itself is due, so the comparison with
        // the next date includes equality.
        QCOMPARE(check(c, local("2024-01-15 07:59:59")).action, Action::nothing);
        const AutoRotateDecision due = check(c, local("2024-01-15 08:00"));
        QCOMPARE(due.action, Action::rotate);
        QCOMPARE(due.source, QString("auto_rotate"));
        QVERIFY(QStringList({"a", "b", "c"}).contains(due.item->id));
        // The context began with an empty history, so the one to store holds just the new pick.
        QCOMPARE(*due.history, QStringList{due.item->id});

        // With the anchor exactly at the set time, today's slot is done. The next one opens at
        // 08:00 tomorrow and not a minute earlier.
        c.lastAutoRotateDate = local("2024-01-15 08:00");
        QCOMPARE(check(c, local("2024-01-16 07:59")).action, Action::nothing);
        QCOMPARE(check(c, local("2024-01-16 08:00")).action, Action::rotate);
    }

    void intervalSteps_data()
    {
        // The two moments in a row are the last minute before the rotation is due and the minute
        // it becomes due, so a rule that is a minute off in either direction fails.
        QTest::addColumn<AutoRotateSchedule>("schedule");
        QTest::addColumn<int>("value");
        QTest::addColumn<CustomRotateUnit>("unit");
        QTest::addColumn<QString>("notYet");
        QTest::addColumn<QString>("due");
        // Anchor Monday 2024-01-15 07:30, set time 08:00.
        QTest::newRow("every 3 days") << AutoRotateSchedule::every3Days << 6 << CustomRotateUnit::hours
                                      << "2024-01-18 07:59"
                                      << "2024-01-18 08:00";
        QTest::newRow("weekly") << AutoRotateSchedule::weekly << 6 << CustomRotateUnit::hours << "2024-01-22 07:59"
                                << "2024-01-22 08:00";
        // The two custom rows count from the anchor's 07:30, not from 08:00: 5 hours give 12:30,
        // and 2 days give 07:30 on the 17th.
        QTest::newRow("custom 5 hours") << AutoRotateSchedule::customInterval << 5 << CustomRotateUnit::hours
                                        << "2024-01-15 12:29"
                                        << "2024-01-15 12:30";
        QTest::newRow("custom 2 days") << AutoRotateSchedule::customInterval << 2 << CustomRotateUnit::days
                                       << "2024-01-17 07:29"
                                       << "2024-01-17 07:30";
    }

    void intervalSteps()
    {
        QFETCH(AutoRotateSchedule, schedule);
        QFETCH(int, value);
        QFETCH(CustomRotateUnit, unit);
        QFETCH(QString, notYet);
        QFETCH(QString, due);
        RotationContext c = context(schedule);
        c.settings.customValue = value;
        c.settings.customUnit = unit;
        // Both checks use this same anchor. check() returns a decision and leaves the context as
        // it was, so the first call cannot affect the second.
        c.lastAutoRotateDate = local("2024-01-15 07:30");
        QCOMPARE(check(c, local(notYet)).action, Action::nothing);
        QCOMPARE(check(c, local(due)).action, Action::rotate);
    }

    void onWake()
    {
        RotationContext c = context(AutoRotateSchedule::onWake);
        const QDateTime anchor = local("2024-01-15 09:00");
        // A wake without an anchor rotates; a timer check never does.
        QCOMPARE(check(c, anchor, wake()).action, Action::rotate);
        QCOMPARE(check(c, anchor).action, Action::nothing);
        c.lastAutoRotateDate = anchor;
        // Wakes within 30 minutes of the last rotation are ignored, so a laptop opened and closed
        // repeatedly does not change its wallpaper each time. 1799 seconds is too soon, 1800 is
        // enough.
        QCOMPARE(check(c, anchor.addSecs(1799), wake()).action, Action::nothing);
        QCOMPARE(check(c, anchor.addSecs(1800), wake()).action, Action::rotate);
        // A whole day has passed, but without the wake flag this schedule stays quiet.
        QCOMPARE(check(c, anchor.addSecs(86400)).action, Action::nothing);
    }

    void failureCooldown()
    {
        RotationContext c = context();
        c.lastAutoRotateDate = local("2024-01-14 08:00");
        const QDateTime failed = local("2024-01-15 09:00");
        AutoRotateCheck timer;
        timer.lastFailureDate = failed;
        // The rotation has been due since 08:00, so only the recent failure holds it back. The
        // pause lasts 300 seconds: 299999 ms is still inside it, and exactly 300 s is outside.
        QCOMPARE(check(c, failed.addSecs(10), timer).action, Action::nothing);
        QCOMPARE(check(c, failed.addMSecs(299999), timer).action, Action::nothing);
        QCOMPARE(check(c, failed.addSecs(300), timer).action, Action::rotate);
        AutoRotateCheck wakeCheck = wake();
        wakeCheck.lastFailureDate = failed;
        // A wake check ignores the pause, so a rotation that failed before sleep can be retried
        // straight away.
        QCOMPARE(check(c, failed.addSecs(10), wakeCheck).action, Action::rotate);
    }

    void rotationPicksFromThePoolWithoutRepeats()
    {
        RotationContext c = context();
        // The favourites are b and c, and b is on screen, which leaves c whatever the seed. The
        // "x" in the history is not a favourite, and it stays in front of the new entry.
        c.settings.pool = AutoRotatePool::favorites;
        c.favoriteIDs = {"b", "c"};
        c.activeWallpaperID = "b";
        c.recentRotatedIDs = {"x"};
        c.lastAutoRotateDate = local("2024-01-14 08:00");
        const AutoRotateDecision decision = check(c, local("2024-01-15 09:00"));
        QCOMPARE(decision.item->id, QString("c"));
        QCOMPARE(*decision.history, QStringList({"x", "c"}));
    }

    void weeklyPlanSlot()
    {
        RotationContext c = context();
        c.settings.pool = AutoRotatePool::weeklyPlan;
        // The check below passes no wake flag and still rotates, which shows that the plan goes by
        // its set time and not by this schedule.
        c.settings.schedule = AutoRotateSchedule::onWake; // plays no part
        c.weekdayAssignments = {{RotationWeekday::monday, "b"}, {RotationWeekday::tuesday, "gone"}};
        c.lastAutoRotateDate = local("2024-01-14 20:00");

        QCOMPARE(check(c, local("2024-01-15 07:59")).action, Action::nothing);
        // Once open, the slot stays due for the rest of its day, so a computer switched on at
        // 23:00 still gets Monday's wallpaper.
        for (const char *at : {"2024-01-15 08:00", "2024-01-15 23:00"}) {
            const AutoRotateDecision decision = check(c, local(at));
            QCOMPARE(decision.action, Action::rotate);
            QCOMPARE(decision.item->id, QString("b"));
            QCOMPARE(decision.source, QString("auto_rotate_weekly"));
            // A planned wallpaper is not a random pick, so the history of the non-repeating pools
            // must stay as it is.
            QVERIFY(!decision.history);
        }
        // The slot is done once the anchor lies at or after it (also after a restart).
        c.lastAutoRotateDate = local("2024-01-15 08:00");
        QCOMPARE(check(c, local("2024-01-15 10:00")).action, Action::nothing);

        // Already on screen, or no known wallpaper for the day: only the anchor.
        c.lastAutoRotateDate = local("2024-01-14 20:00");
        c.activeWallpaperID = "b";
        // Setting the anchor marks the day's slot as done without a switch. If the answer were
        // "nothing" instead, the same open slot would be looked at again on each later check.
        QCOMPARE(check(c, local("2024-01-15 08:00")).action, Action::setAnchor);
        QCOMPARE(check(c, local("2024-01-16 08:00")).action, Action::setAnchor); // "gone"
        QCOMPARE(check(c, local("2024-01-17 08:00")).action, Action::setAnchor); // no entry

        // A failure holds the timer off for 300 s here too.
        c.activeWallpaperID.reset();
        AutoRotateCheck timer;
        // The active id was cleared just above, because with "b" on screen the result would be an
        // anchor and not a rotation. 08:04 is 240 s after the failure and still held back; 08:05
        // is exactly 300 s.
        timer.lastFailureDate = local("2024-01-15 08:00");
        QCOMPARE(check(c, local("2024-01-15 08:04"), timer).action, Action::nothing);
        QCOMPARE(check(c, local("2024-01-15 08:05"), timer).action, Action::rotate);
    }

    void weeklyPlanSlotOnTheSpringForwardDay()
    {
        RotationContext c = context();
        c.settings.pool = AutoRotatePool::weeklyPlan;
        c.settings.hour = 2;
        c.settings.minute = 30;
        c.weekdayAssignments = {{RotationWeekday::sunday, "c"}};
        c.lastAutoRotateDate = local("2024-03-30 12:00");
        // Written with explicit offsets because local() maps a clock time to one moment and cannot
        // express the second 02:30 in autumn. The two moments here are just one real minute apart.
        const QDateTime beforeGap = QDateTime::fromString("2024-03-31T01:59:00+01:00", Qt::ISODate);
        const QDateTime afterGap = QDateTime::fromString("2024-03-31T03:00:00+02:00", Qt::ISODate);
        QCOMPARE(check(c, beforeGap).action, Action::nothing);
        QCOMPARE(check(c, afterGap).action, Action::rotate);
        // The repeated 02:30 on the fall-back day runs once, at its first occurrence.
        c.lastAutoRotateDate = QDateTime::fromString("2024-10-27T02:30:00+02:00", Qt::ISODate);
        // This is an hour after the anchor and reads 02:30 again. The anchor already covers the
        // day's slot, so it is not run twice.
        QCOMPARE(check(c, QDateTime::fromString("2024-10-27T02:30:00+01:00", Qt::ISODate)).action, Action::nothing);
    }

    // --- The manual rotation and the random switch ---

    void rotateNow()
    {
        RotationContext c = context();
        // The manual action does not depend on the enabled switch, nor on a due date, since the
        // context has no anchor here.
        c.settings.enabled = false; // works with rotation off too
        c.activeWallpaperID = "a";
        c.recentRotatedIDs = {"b"};
        const QDateTime sunday = local("2024-01-21 12:00");
        ManualRotation now = decideRotateNow(c, false, sunday, berlin, true, seededRandomIndex(4));
        QCOMPARE(now.action, ManualRotation::Action::rotate);
        // "a" is on screen and "b" is in the history, so "c" is the one choice left and the seed
        // does not matter. Manual picks extend the same history as automatic ones.
        QCOMPARE(now.item->id, QString("c"));
        QCOMPARE(now.source, QString("auto_rotate_manual"));
        QCOMPARE(*now.history, QStringList({"b", "c"}));

        // Passing true as the second argument blocks the action, and so does an empty known list.
        // Both give "nothing" rather than a message.
        QCOMPARE(decideRotateNow(c, true, sunday, berlin, true, seededRandomIndex(4)).action,
                 ManualRotation::Action::nothing);
        RotationContext empty = c;
        empty.known.clear();
        QCOMPARE(decideRotateNow(empty, false, sunday, berlin, true, seededRandomIndex(4)).action,
                 ManualRotation::Action::nothing);

        c.settings.pool = AutoRotatePool::weeklyPlan;
        // Sunday has an entry, but its id is unknown, so it counts as unassigned. The user gets a
        // message and not a substitute from the other wallpapers; the flag before the generator
        // selects English or Chinese.
        c.weekdayAssignments = {{RotationWeekday::monday, "b"}, {RotationWeekday::sunday, "gone"}};
        now = decideRotateNow(c, false, sunday, berlin, true, seededRandomIndex(4));
        QCOMPARE(now.action, ManualRotation::Action::showMessage);
        QCOMPARE(now.message, QString("No wallpaper assigned for Sun"));
        QCOMPARE(decideRotateNow(c, false, sunday, berlin, false, seededRandomIndex(4)).message,
                 QString("今天（周日）暂未指定排班壁纸"));
        // Monday's wallpaper, also when it is the one on screen.
        c.activeWallpaperID = "b";
        now = decideRotateNow(c, false, local("2024-01-22 06:00"), berlin, true, seededRandomIndex(4));
        // 06:00 is before the 08:00 slot, yet a manual request takes the day's wallpaper at once.
        // It is applied even though "b" is already active, whereas the automatic check would just
        // set the anchor.
        QCOMPARE(now.action, ManualRotation::Action::rotate);
        QCOMPARE(now.item->id, QString("b"));
        QCOMPARE(now.source, QString("auto_rotate_weekly_manual"));
        QVERIFY(!now.history);
    }

    void randomSwitch()
    {
        const QList<WallpaperItem> list = items({"a", "b", "c"});
        // With the favourites switch off the favourites set has no effect: the whole list counts,
        // minus the active "a".
        QCOMPARE(ids(randomSwitchCandidates(list, false, {"b"}, QString("a"))), QStringList({"b", "c"}));
        QCOMPARE(ids(randomSwitchCandidates(list, true, {"b", "c", "x"}, QString("b"))), QStringList{"c"});
        // No favourite in the list: the whole list.
        QCOMPARE(ids(randomSwitchCandidates(list, true, {"x"}, std::nullopt)), QStringList({"a", "b", "c"}));
        // Only the active wallpaper: it is applied again.
        QCOMPARE(ids(randomSwitchCandidates(items({"a"}), false, {}, QString("a"))), QStringList{"a"});
        // "a" is the sole favourite and also active. Dropping it would leave nothing, so it is
        // kept, and the choice does not widen to b and c.
        QCOMPARE(ids(randomSwitchCandidates(list, true, {"a"}, QString("a"))), QStringList{"a"});

        // Toggling removes an id that is present and adds one that is not, and the result is a new
        // set.
        QCOMPARE(toggledCustomRotateID({"a", "b"}, "a"), QSet<QString>{"b"});
        QCOMPARE(toggledCustomRotateID({"b"}, "a"), (QSet<QString>{"a", "b"}));
    }

    // --- Texts ---

    void badgeAndSummary_data()
    {
        // The pool column holds stored text values, which the test turns into the enum. The badge
        // is the short form and the summary adds the pool; both are given in English and Chinese.
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<AutoRotateSchedule>("schedule");
        QTest::addColumn<QString>("pool");
        QTest::addColumn<int>("value");
        QTest::addColumn<CustomRotateUnit>("unit");
        QTest::addColumn<QString>("badgeEn");
        QTest::addColumn<QString>("badgeZh");
        QTest::addColumn<QString>("summaryEn");
        QTest::addColumn<QString>("summaryZh");
        const auto h = CustomRotateUnit::hours;
        QTest::newRow("off") << false << AutoRotateSchedule::daily << "all" << 6 << h << "Auto-Rotate"
                             << "自动轮换"
                             << "Off"
                             << "未开启";
        QTest::newRow("daily") << true << AutoRotateSchedule::daily << "all" << 6 << h << "Daily 07:05"
                               << "每日 07:05"
                               << "Daily 07:05 · All Random"
                               << "每日 07:05 · 随机全部";
        QTest::newRow("every 3 days") << true << AutoRotateSchedule::every3Days << "favorites" << 6 << h
                                      << "3-Day 07:05"
                                      << "3日 07:05"
                                      << "3-Day 07:05 · Favorites"
                                      << "3日 07:05 · 我的收藏";
        QTest::newRow("weekly") << true << AutoRotateSchedule::weekly << "custom" << 6 << h << "Weekly 07:05"
                                << "每周 07:05"
                                << "Weekly 07:05 · Custom Album"
                                << "每周 07:05 · 自定义相册";
        QTest::newRow("on wake") << true << AutoRotateSchedule::onWake << "all" << 6 << h << "On Wake"
                                 << "唤醒轮换"
                                 << "On Wake · All Random"
                                 << "唤醒轮换 · 随机全部";
        QTest::newRow("custom hours") << true << AutoRotateSchedule::customInterval << "all" << 12 << h << "Every 12h"
                                      << "每 12 小时"
                                      << "Every 12h · All Random"
                                      << "每 12 小时 · 随机全部";
        QTest::newRow("custom days") << true << AutoRotateSchedule::customInterval << "all" << 3
                                     << CustomRotateUnit::days << "Every 3d"
                                     << "每 3 天"
                                     << "Every 3d · All Random"
                                     << "每 3 天 · 随机全部";
        // The schedule says on wake, but the weekly plan replaces it in both texts. The summary
        // names the plan and its daily time, with no separate pool part.
        QTest::newRow("weekly plan") << true << AutoRotateSchedule::onWake << "weekly_plan" << 6 << h << "Weekly 07:05"
                                     << "排班 07:05"
                                     << "Weekly Plan · Daily 07:05"
                                     << "每周排班 · 每日 07:05";
    }

    void badgeAndSummary()
    {
        QFETCH(bool, enabled);
        QFETCH(AutoRotateSchedule, schedule);
        QFETCH(QString, pool);
        QFETCH(int, value);
        QFETCH(CustomRotateUnit, unit);
        // The time is 07:05 in each row because both parts need a leading zero; a formatter
        // without padding would write 7:5.
        RotationSettings s = settings(schedule, 7, 5, value, unit);
        s.enabled = enabled;
        // The conversion returns an optional that is dereferenced directly, so a pool text in the
        // table must be a valid stored value.
        s.pool = *fromRawValue<AutoRotatePool>(pool);
        QTEST(autoRotateBadgeText(s, true), "badgeEn");
        QTEST(autoRotateBadgeText(s, false), "badgeZh");
        QTEST(autoRotateRuleSummary(s, true), "summaryEn");
        QTEST(autoRotateRuleSummary(s, false), "summaryZh");
        QCOMPARE(formattedRotateClock(7, 5), QString("07:05"));
    }

    void nextLine_data()
    {
        // The rule column is a keyword of this test, which nextLine() turns into settings. The
        // anchor is the last rotation and decides which slot is next; now decides how that slot is
        // worded.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        // Mondays: 2024-01-15 and 2024-01-22.
        QTest::newRow("off") << "off"
                             << "2024-01-15 07:00"
                             << "2024-01-15 07:30"
                             << "Paused"
                             << "未开启";
        QTest::newRow("plan without days") << "plan-empty"
                                           << "2024-01-15 07:00"
                                           << "2024-01-15 07:30"
                                           << "Assign weekdays first"
                                           << "请先为星期指定壁纸";
        QTest::newRow("on wake") << "wake"
                                 << "2024-01-15 07:00"
                                 << "2024-01-15 07:30"
                                 << "Next: On next wake"
                                 << "下次轮换：下次唤醒电脑时";
        // From this anchor the next slot was 08:00 on the 14th, almost a day before now. A date in
        // the past is not printed; the text says the rotation is about to happen.
        QTest::newRow("ready") << "daily"
                               << "2024-01-14 07:00"
                               << "2024-01-15 07:30"
                               << "Next: Ready now"
                               << "下次轮换：即将执行";
        QTest::newRow("today") << "daily"
                               << "2024-01-15 07:00"
                               << "2024-01-15 07:30"
                               << "Next: Today 08:00"
                               << "下次轮换：今天 08:00";
        QTest::newRow("tomorrow") << "daily"
                                  << "2024-01-15 09:00"
                                  << "2024-01-15 09:30"
                                  << "Next: Tomorrow 08:00"
                                  << "下次轮换：明天 08:00";
        // Three days on from the 15th is the 18th, beyond tomorrow, so the line switches to a
        // date.
        QTest::newRow("later") << "every3"
                               << "2024-01-15 09:00"
                               << "2024-01-15 09:30"
                               << "Next: Jan 18, 08:00"
                               << "下次轮换：1月18日 08:00";
        QTest::newRow("plan today") << "plan"
                                    << "2024-01-14 09:00"
                                    << "2024-01-15 07:30"
                                    << "Next: Today 08:00 (Mon)"
                                    << "下次轮换：今天 08:00（周一）";
        // Monday's slot at 08:00 has passed, but the anchor is from Sunday, so it is still open
        // and shown as ready instead of moving on to Thursday.
        QTest::newRow("plan ready") << "plan"
                                    << "2024-01-14 09:00"
                                    << "2024-01-15 10:00"
                                    << "Next: Ready now"
                                    << "下次轮换：即将执行";
        QTest::newRow("plan tomorrow") << "plan"
                                       << "2024-01-17 09:00"
                                       << "2024-01-17 09:30"
                                       << "Next: Tomorrow 08:00 (Thu)"
                                       << "下次轮换：明天 08:00（周四）";
        // The anchor sits exactly on Monday's slot, so that one is done and Thursday is next.
        // Three days ahead, the plan names the weekday where the other schedules give a date.
        QTest::newRow("plan later") << "plan"
                                    << "2024-01-15 08:00"
                                    << "2024-01-15 09:30"
                                    << "Next: Thu 08:00"
                                    << "下次轮换：周四 08:00";
    }

    void nextLine()
    {
        QFETCH(QString, rule);
        QFETCH(QString, anchor);
        QFETCH(QString, now);
        RotationContext c = context();
        if (rule == "off")
            c.settings.enabled = false;
        if (rule == "wake")
            c.settings.schedule = AutoRotateSchedule::onWake;
        if (rule == "every3")
            c.settings.schedule = AutoRotateSchedule::every3Days;
        // Both plan keywords select the pool. The empty variant still has an entry, but for an
        // unknown id, so it proves that the hint depends on usable days and not on stored ones.
        if (rule.startsWith("plan")) {
            c.settings.pool = AutoRotatePool::weeklyPlan;
            if (rule == "plan-empty")
                c.weekdayAssignments = {{RotationWeekday::monday, "gone"}};
            else
                c.weekdayAssignments = {{RotationWeekday::monday, "a"}, {RotationWeekday::thursday, "b"}};
        }
        c.lastAutoRotateDate = local(anchor);
        // Dates are written the same whatever the default locale is.
        const QLocale before;
        // This locale has its own digits and month names, so text built with the default locale
        // would not match the expected "Jan 18, 08:00".
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const QString english = nextAutoRotateSummary(c, local(now), berlin, true);
        const QString chinese = nextAutoRotateSummary(c, local(now), berlin, false);
        // The default is restored before the comparisons because a failing QTEST leaves the
        // function at once, and the foreign locale would then stay set for later rows.
        QLocale::setDefault(before);
        QTEST(english, "english");
        QTEST(chinese, "chinese");
    }
};

// Date rules and texts need no window system, so a core application is enough. The moc include
// supplies the meta-object code for the test class defined above.
QTEST_GUILESS_MAIN(TestRotation)
#include "tst_rotation.moc"
