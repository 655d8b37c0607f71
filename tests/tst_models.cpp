// Catalog records and their JSON coding, the enumerations, the wallpaper
// texts and regions, the signer's device id / cache-file names / endpoint,
// and the safe path-component rule.
#include "core/SafePath.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "models/ModelEnums.h"
#include "models/WallpaperLocalization.h"
#include "models/WallpaperModels.h"
#include "models/WallpaperTexts.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Builds a stage with the six keys the decoder requires and no English texts. The time text stays
// "06:00" whatever hour is passed, so stageJson(1, 19.5) holds a time and an hour that disagree;
// the decoder takes both as they are.
QJsonObject stageJson(int index, double hour)
{
    return QJsonObject{{"index", index},  {"time", "06:00"}, {"hour", hour},
                       {"label", "清晨"}, {"desc", "晨光"},  {"previewURL", "p/" + QString::number(index)}};
}

// A wallpaper with only the required keys.
QJsonObject minimalItemJson(const QString &id)
{
    // Title, subtitle and location are Chinese on purpose: the text tests tell the raw field from
    // an English fallback by comparing with exactly these strings. heroIndex 0 and stageCount 1
    // agree with the single stage.
    return QJsonObject{{"id", id},
                       {"vol", "VOL.01"},
                       {"title", "标题"},
                       {"subtitle", "副标题"},
                       {"location", "地点"},
                       {"heroIndex", 0},
                       {"stageCount", 1},
                       {"thumbURL", "t.jpg"},
                       {"stages", QJsonArray{stageJson(0, 6)}}};
}

// A wallpaper with every key, none of them at its default.
QJsonObject fullItemJson()
{
    // Starts from the required keys, then overwrites heroIndex, stageCount and stages, so the two
    // stages replace the one from the minimal item.
    QJsonObject o = minimalItemJson("vol05_fuji");
    o["titleEn"] = "Fuji";
    o["subtitleEn"] = "Sub";
    o["locationEn"] = "Japan";
    o["heroIndex"] = 1;
    o["stageCount"] = 2;
    o["fileSizeBytes"] = 123456789;
    o["heicFileName"] = "fuji.heic";
    o["heicURL"] = "https://files.example/fuji.heic";
    // The second stage carries both English texts while the first has neither, which lets one item
    // exercise the present and the absent form of the optional stage keys.
    QJsonObject second = stageJson(1, 19.5);
    second["labelEn"] = "Dusk";
    second["descEn"] = "Evening";
    o["stages"] = QJsonArray{stageJson(0, 6), second};
    o["wishedBy"] = "小明";
    o["wishedByEn"] = "Ming";
    // A present false differs from an absent key both in comparison and in the written JSON, so
    // this counts as a set field.
    o["isLocalImport"] = false;
    o["mode"] = "solar";
    o["series"] = "classic_landmarks";
    o["unlockPack"] = "pack1";
    return o;
}

// Holds what a catalog must have: version, updatedAt and wallpapers. Tests that decode it also
// show that the remaining catalog keys may be left out.
QJsonObject catalogJson(const QJsonArray &wallpapers)
{
    return QJsonObject{{"version", 3}, {"updatedAt", "2024-05-01T00:00:00Z"}, {"wallpapers", wallpapers}};
}

// The order of the two wallpapers matters to the rejection rows: index 0 is the full item with two
// stages, so "wallpapers[0].stages[1]" exists, and index 1 is the minimal one.
QJsonObject fullCatalogJson()
{
    QJsonObject c = catalogJson({fullItemJson(), minimalItemJson("b")});
    c["baseURL"] = "https://cdn.example/";
    c["downloadEndpoint"] = "https://sign.example/x";
    c["latestAppVersion"] = "1.2.0";
    c["downloadPageURL"] = "https://example/download";
    c["featuredIDs"] = QJsonArray{"vol05_fuji"};
    // The two features differ in shape: "classic_collection" has no allowDevices key, while
    // "other" has an empty list. The round trip has to keep an absent list apart from an empty
    // one.
    c["rollouts"] = QJsonObject{
        {"updateRollout",
         QJsonObject{
             {"version", "1.2.0"}, {"percent", 30}, {"zorvoPhasedHours", 48}, {"allowDevices", QJsonArray{"d1"}}}},
        {"features", QJsonObject{{"classic_collection", QJsonObject{{"percent", 100}, {"minAppVersion", "1.1"}}},
                                 {"other", QJsonObject{{"percent", 0}, {"allowDevices", QJsonArray{}}}}}}};
    return c;
}

// Serializes so that decodeCatalog is given text and has to parse it, as it would with a
// downloaded document, instead of taking a ready-made object.
QByteArray bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sets (or, for an undefined value, removes) the value at a key path such as
// "wallpapers[1].stages[0].previewURL".
QJsonValue withValueAt(const QJsonValue &root, QStringList path, const QJsonValue &value)
{
    // End of the recursion: the value itself takes the place of whatever stood here. An undefined
    // value is passed up unchanged, and the caller one level up turns it into a removal.
    if (path.isEmpty())
        return value;
    const QString step = path.takeFirst();
    // Splits a step such as "stages[0]" into the key "stages" and the index 0. A step without
    // brackets does not match and is handled as a plain object key below.
    static const QRegularExpression indexStep("^(\\w*)\\[(\\d+)\\]$");
    if (const auto m = indexStep.match(step); m.hasMatch()) {
        QJsonObject object = root.toObject();
        QJsonArray array = object.value(m.captured(1)).toArray();
        const int i = m.captured(2).toInt();
        // The index must already exist in the array, because QJsonArray's operator[] does not grow
        // it. The array is a copy, so it has to be stored back into the object for the change to
        // show.
        array[i] = withValueAt(array.at(i), path, value);
        object[m.captured(1)] = array;
        return object;
    }
    QJsonObject object = root.toObject();
    // A key that is missing on the way reads as undefined, which toObject() turns into an empty
    // object, so absent parents are created. For "rollouts.extra" the call first descends into
    // "rollouts", then sets "extra" in it.
    const QJsonValue inner = withValueAt(object.value(step), path, value);
    // Undefined can come back just for the last step of a path, since a deeper level returns an
    // object. Thus a removal takes away the named key and leaves its parents in place.
    if (inner.isUndefined())
        object.remove(step);
    else
        object[step] = inner;
    return object;
}

// Splits the path at dots, so "rollouts.features.other.percent" becomes four steps. A key that
// itself contains a dot cannot be addressed this way.
QJsonObject withValueAt(const QJsonObject &root, const QString &path, const QJsonValue &value)
{
    return withValueAt(QJsonValue(root), path.split('.'), value).toObject();
}

// The error text of a failed result, for failure messages.
template <typename T>
const char *why(const Result<T> &result)
{
    // The static buffer keeps the returned pointer valid after the call. There is one buffer per
    // T, and the next call for the same T overwrites it, so the text must be used before that. An
    // ok result gives an empty text, as error() has nothing to tell then.
    static QByteArray text;
    text = result.ok() ? QByteArray() : result.error().description.toUtf8();
    return text.constData();
}

// QVERIFY returns without a value and so cannot be used in a function that returns an item. A
// failed decoding is therefore logged and answered with a default item, and the test fails later,
// at its first comparison.
WallpaperItem decodedItem(const QJsonObject &json)
{
    const Result<WallpaperItem> item = WallpaperCoding::decodeWallpaperItem(json);
    if (!item)
        qWarning() << item.error().description;
    return item ? *item : WallpaperItem{};
}

// Goes through the decoder and then overrides two fields, so that the remaining fields hold what
// decoding gives them, such as a file name derived from the id. Later changes to the copy, such as
// mode or vol, are made by the test itself.
WallpaperItem item(const QString &id, const QString &title, const QString &location)
{
    WallpaperItem w = decodedItem(minimalItemJson(id));
    w.title = title;
    w.location = location;
    return w;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration. A
// slot with a partner named like it plus "_data" runs once per row of that partner, and QFETCH
// reads the columns by name, so names and types must agree. A failed check returns from its slot.
// The object has no fields; what outlives a slot is kept in the settings and in the signer's
// endpoint.
class TestModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ------------------------------------------------------------ enumerations

    void rawValuesAndCaseOrder()
    {
        // Both the order and the spelling are pinned. The raw text is what JSON holds, and it need
        // not equal the case name: staticPhoto is written as "static".
        QCOMPARE(allCases<WallpaperMode>(),
                 (QList{WallpaperMode::solar, WallpaperMode::appearance, WallpaperMode::staticPhoto}));
        QCOMPARE(rawValue(WallpaperMode::staticPhoto), QString("static"));

        // Collects the raw texts in case order, so one comparison covers a renamed, a moved, an
        // added and a dropped case.
        QStringList regions;
        for (WallpaperRegion r : allCases<WallpaperRegion>())
            regions << rawValue(r);
        QCOMPARE(regions, (QStringList{"all", "china", "japan", "nordic", "europe", "americas_oceania", "other"}));

        QStringList series;
        for (ClassicSeriesFilter f : allCases<ClassicSeriesFilter>())
            series << rawValue(f);
        QCOMPARE(series, (QStringList{"all", "classic_landmarks", "apple_abstract", "retro_macintosh"}));

        QStringList schedules;
        for (AutoRotateSchedule s : allCases<AutoRotateSchedule>())
            schedules << rawValue(s);
        QCOMPARE(schedules, (QStringList{"daily", "every3Days", "weekly", "onWake", "customInterval"}));

        QStringList pools;
        for (AutoRotatePool p : allCases<AutoRotatePool>())
            pools << rawValue(p);
        QCOMPARE(pools, (QStringList{"all", "favorites", "custom", "weekly_plan"}));
        // Lookup goes by raw text and not by case name. randomAll is found under "all", while
        // "weeklyPlan" finds nothing because that case is stored as "weekly_plan".
        QCOMPARE(fromRawValue<AutoRotatePool>(u"all"), AutoRotatePool::randomAll);
        QCOMPARE(fromRawValue<AutoRotatePool>(u"weeklyPlan"), std::nullopt);

        QCOMPARE(allCases<CustomRotateUnit>(), (QList{CustomRotateUnit::hours, CustomRotateUnit::days}));
        QCOMPARE(rawValue(CustomRotateUnit::days), QString("days"));
        QCOMPARE(rawValue(SwitchEngineMode::macOSNative), QString("macos_native"));
        QCOMPARE(rawValue(SwitchEngineMode::appClock), QString("app_clock"));
        QCOMPARE(rawValue(ApplyMode::lockedStage), QString("locked"));
        // The case name lockedStage is no raw value, as the stored text is "locked". The next
        // check adds that upper and lower case count: "Solar" is not "solar".
        QCOMPARE(fromRawValue<ApplyMode>(u"lockedStage"), std::nullopt);
        QCOMPARE(fromRawValue<WallpaperMode>(u"Solar"), std::nullopt);

        // Enumerations are hashable set members.
        const QSet<WallpaperRegion> set{WallpaperRegion::china, WallpaperRegion::china, WallpaperRegion::other};
        QCOMPARE(set.size(), 2);
    }

    // The calendar number runs from Sunday = 1 to Saturday = 7, whereas Qt's dayOfWeek() runs from
    // Monday = 1 to Sunday = 7. Monday thus goes from 1 to 2 and Sunday from 7 to 1; the rows
    // cover the full week, wrap-around included.
    void weekdays_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("calendarNumber");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        // 2024-01-01 was a Monday.
        QTest::newRow("monday") << QDate(2024, 1, 1) << 2 << "Mon"
                                << "周一";
        QTest::newRow("tuesday") << QDate(2024, 1, 2) << 3 << "Tue"
                                 << "周二";
        QTest::newRow("wednesday") << QDate(2024, 1, 3) << 4 << "Wed"
                                   << "周三";
        QTest::newRow("thursday") << QDate(2024, 1, 4) << 5 << "Thu"
                                  << "周四";
        QTest::newRow("friday") << QDate(2024, 1, 5) << 6 << "Fri"
                                << "周五";
        QTest::newRow("saturday") << QDate(2024, 1, 6) << 7 << "Sat"
                                  << "周六";
        QTest::newRow("sunday") << QDate(2024, 1, 7) << 1 << "Sun"
                                << "周日";
    }
    // Checks the conversions in both directions, date to day to number and back. The rows use the
    // first seven days of January 2024, which began on a Monday, so date.day() - 1 is the expected
    // place in the week: 0 for Monday, 6 for Sunday.
    void weekdays()
    {
        QFETCH(QDate, date);
        QFETCH(int, calendarNumber);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        const std::optional<RotationWeekday> day = RotationWeekdays::of(date);
        QVERIFY(day);
        QCOMPARE(RotationWeekdays::calendarNumber(*day), calendarNumber);
        QCOMPARE(RotationWeekdays::fromCalendarNumber(calendarNumber), day);
        // The raw value is the calendar number as decimal text, so Wednesday is stored as "4" and
        // not as a name.
        QCOMPARE(rawValue(*day), QString::number(calendarNumber));
        QCOMPARE(fromRawValue<RotationWeekday>(QString::number(calendarNumber)), day);
        QCOMPARE(shortLabel(*day, true), en);
        QCOMPARE(shortLabel(*day, false), zh);
        // The week is walked Monday first.
        QCOMPARE(RotationWeekdays::orderedCases().indexOf(*day), date.day() - 1);
    }

    void weekdayOutOfRange()
    {
        // 0 and 8 lie directly outside the accepted range 1 to 7. The last value, 2 to the power
        // of 32, does not fit a 32-bit int and must give no day either.
        for (qint64 n : {qint64(0), qint64(8), qint64(-1), qint64(1) << 32})
            QCOMPARE(RotationWeekdays::fromCalendarNumber(n), std::nullopt);
        // QDate::dayOfWeek() returns 0 for an invalid date, so 0 has to mean "no day" here for the
        // next check, with an invalid date, to hold.
        QCOMPARE(RotationWeekdays::fromQtDayOfWeek(0), std::nullopt);
        QCOMPARE(RotationWeekdays::of(QDate()), std::nullopt);
        // The week order is the declaration order of the enumeration and not the order of the
        // calendar numbers, which would put Sunday first.
        QCOMPARE(RotationWeekdays::orderedCases(), allCases<RotationWeekday>());
        QCOMPARE(RotationWeekdays::orderedCases().first(), RotationWeekday::monday);
        QCOMPARE(RotationWeekdays::orderedCases().last(), RotationWeekday::sunday);
    }

    void labels()
    {
        // The second argument selects English when true and Chinese when false. The labels are
        // separate from the raw texts: the region stored as "other" is shown as "More".
        QCOMPARE(label(WallpaperRegion::other, true), QString("More"));
        QCOMPARE(label(WallpaperRegion::nordic, false), QString("北欧/冰岛"));
        QCOMPARE(label(WallpaperRegion::americasOceania, true), QString("Americas & Oceania"));
        QCOMPARE(label(ClassicSeriesFilter::retroMacintosh, false), QString("复古麦金塔"));
        QCOMPARE(label(ClassicSeriesFilter::classicLandmarks, true), QString("macOS Landmarks"));
        QCOMPARE(localizedTitle(AutoRotateSchedule::every3Days, false), QString("每 3 天"));
        QCOMPARE(localizedTitle(AutoRotateSchedule::onWake, true), QString("On Wake"));
        QCOMPARE(localizedTitle(AutoRotatePool::weeklyPlan, false), QString("每周排班"));
        QCOMPARE(localizedTitle(AutoRotatePool::randomAll, true), QString("All Random"));
    }

    void poolSubtitles_data()
    {
        // The rows give the counts in the order total, favorites, custom, weekly, and a pool shows
        // the one that belongs to it. Zero and negative counts are printed as they come, so custom
        // with -2 reads "-2 selected".
        QTest::addColumn<AutoRotatePool>("pool");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        // Counts: total 0, favorites 12, custom -2, weekly 3.
        QTest::newRow("all") << AutoRotatePool::randomAll << "All 0 wallpapers"
                             << "全部 0 套不重复";
        QTest::newRow("favorites") << AutoRotatePool::favorites << "12 favorited"
                                   << "已收藏 12 套";
        QTest::newRow("custom") << AutoRotatePool::custom << "-2 selected"
                                << "已自选 -2 套";
        QTest::newRow("weekly") << AutoRotatePool::weeklyPlan << "3/7 days set"
                                << "已排 3/7 天";
    }
    void poolSubtitles()
    {
        QFETCH(AutoRotatePool, pool);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        QCOMPARE(localizedSubtitle(pool, true, 0, 12, -2, 3), en);
        QCOMPARE(localizedSubtitle(pool, false, 0, 12, -2, 3), zh);
    }

    // ------------------------------------------------------------ decoding

    void modeText_data()
    {
        // An absent key and a null both mean "no mode" and decode. A present value has to be one
        // of the three raw texts exactly.
        QTest::addColumn<QJsonValue>("mode"); // undefined: key absent
        QTest::addColumn<bool>("decodes");
        // An int column can hold both a case and the lack of one; the rows that fail to decode
        // carry -1 as well, though the test returns before reading it.
        QTest::addColumn<int>("expected"); // -1: no mode
        QTest::newRow("solar") << QJsonValue("solar") << true << int(WallpaperMode::solar);
        QTest::newRow("appearance") << QJsonValue("appearance") << true << int(WallpaperMode::appearance);
        QTest::newRow("static") << QJsonValue("static") << true << int(WallpaperMode::staticPhoto);
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << -1;
        QTest::newRow("Solar") << QJsonValue("Solar") << false << -1;
        QTest::newRow("STATIC") << QJsonValue("STATIC") << false << -1;
        QTest::newRow("case name") << QJsonValue("staticPhoto") << false << -1;
        // An empty text is not taken for an absent mode, unlike the English texts, where an empty
        // string falls back as if it were missing.
        QTest::newRow("empty") << QJsonValue("") << false << -1;
        QTest::newRow("number") << QJsonValue(1) << false << -1;
    }
    // Feeds the same two wallpapers through both entry points, as a catalog and as a bare list,
    // and expects them to agree on success and on the decoded item.
    void modeText()
    {
        QFETCH(QJsonValue, mode);
        QFETCH(bool, decodes);
        QFETCH(int, expected);
        // The wallpaper with the mode is the second of two: one bad wallpaper
        // rejects the whole document, and so the whole imports index.
        const QJsonObject doc =
            withValueAt(catalogJson({minimalItemJson("a"), minimalItemJson("b")}), "wallpapers[1].mode", mode);
        const Result<WallpaperCatalog> catalog = WallpaperCoding::decodeCatalog(bytes(doc));
        QCOMPARE(catalog.ok(), decodes);
        // Takes the array out of the catalog document, so the imports decoder sees the identical
        // records without the surrounding object.
        const Result<QList<WallpaperItem>> imports =
            WallpaperCoding::decodeWallpaperItems(QJsonDocument(doc.value("wallpapers").toArray()).toJson());
        QCOMPARE(imports.ok(), decodes);
        if (!decodes) {
            QCOMPARE(catalog.error().domain, WallpaperCoding::errorDomain);
            // The error text has to name the failing place with index and key, since the first
            // wallpaper is valid and the message alone must lead to the second.
            QVERIFY2(catalog.error().description.contains("wallpapers[1].mode"), why(catalog));
            return;
        }
        const std::optional<WallpaperMode> got = catalog->wallpapers.at(1).mode;
        // Maps a missing mode to -1, the value the rows use for it, so that one comparison serves
        // both outcomes.
        QCOMPARE(got ? int(*got) : -1, expected);
        QCOMPARE(imports->at(1), catalog->wallpapers.at(1));
    }

    void defaultsAreFilledInAndWritten()
    {
        QJsonObject json = minimalItemJson("abc");
        // A null counts as an absent key for an optional field, so the size below comes out as 0
        // and not as an error.
        json["fileSizeBytes"] = QJsonValue::Null;
        // Declares three stages but supplies five, to show that the decoder keeps both the number
        // and the list unchanged.
        json["stageCount"] = 3;
        json["stages"] =
            QJsonArray{stageJson(0, 1), stageJson(1, 2), stageJson(2, 3), stageJson(3, 4), stageJson(4, 5)};
        const WallpaperItem w = decodedItem(json);
        QCOMPARE(w.fileSizeBytes, 0);
        // With no heicFileName key the name is derived from the id. It is the same text that
        // cacheFileNames expects for "abc", so the decoder and WallpaperURLSigner::cacheFileName
        // must stay in step.
        QCOMPARE(w.heicFileName, QString("77a77e7dd4ee501a.heic"));
        QCOMPARE(w.heicURL, QString(""));
        QCOMPARE(w.stageCount, 3); // nothing reconciles it with the stages
        QCOMPARE(w.stages.size(), 5);
        QCOMPARE(w.titleEn, std::nullopt);
        QCOMPARE(w.isLocalImport, std::nullopt);

        const QJsonObject out = WallpaperCoding::toJson(w);
        // The three fields with a default are written out with it, while the optional fields below
        // are left out when they hold no value. Decoding the output again therefore gives an equal
        // item.
        QCOMPARE(out.value("fileSizeBytes"), QJsonValue(0));
        QCOMPARE(out.value("heicFileName"), QJsonValue("77a77e7dd4ee501a.heic"));
        QCOMPARE(out.value("heicURL"), QJsonValue(""));
        for (const char *absent : {"titleEn", "subtitleEn", "locationEn", "wishedBy", "wishedByEn", "isLocalImport",
                                   "mode", "series", "unlockPack"})
            QVERIFY2(!out.contains(absent), absent);
        QVERIFY(!out.value("stages").toArray().first().toObject().contains("labelEn"));
        QCOMPARE(decodedItem(out), w);

        // A present empty file name stays empty.
        json["heicFileName"] = "";
        QCOMPARE(decodedItem(json).heicFileName, QString(""));
        // false is written as false, not left out.
        json["isLocalImport"] = false;
        QCOMPARE(WallpaperCoding::toJson(decodedItem(json)).value("isLocalImport"), QJsonValue(false));
    }

    void everyFieldRoundTrips()
    {
        // Decodes, encodes and decodes again. Comparing the two decoded catalogs alone would miss
        // a field that the decoder drops, so single values are checked against the input as well.
        const Result<WallpaperCatalog> first = WallpaperCoding::decodeCatalog(bytes(fullCatalogJson()));
        QVERIFY2(first.ok(), why(first));
        const WallpaperCatalog &c = *first;
        QCOMPARE(c.version, 3);
        QCOMPARE(c.downloadEndpoint, QString("https://sign.example/x"));
        QCOMPARE(c.featuredIDs, QStringList{"vol05_fuji"});
        // Makes sure that the nested optional parts exist before the next lines dereference them;
        // a failure here leaves the test.
        QVERIFY(c.rollouts && c.rollouts->updateRollout && c.rollouts->features);
        QCOMPARE(c.rollouts->updateRollout->zorvoPhasedHours, 48);
        QCOMPARE(c.rollouts->updateRollout->allowDevices, QStringList{"d1"});
        QCOMPARE(c.rollouts->features->value("classic_collection").minAppVersion, QString("1.1"));
        // The expected value is a present, empty list. An absent list would not compare equal to
        // it, so this catches a decoder that merges the two.
        QCOMPARE(c.rollouts->features->value("other").allowDevices, QStringList{});
        const WallpaperItem &w = c.wallpapers.first();
        QCOMPARE(w.fileSizeBytes, 123456789);
        QCOMPARE(w.stages.at(1).hour, 19.5);
        QCOMPARE(w.stages.at(1).labelEn, QString("Dusk"));
        QCOMPARE(w.isLocalImport, false);
        QCOMPARE(w.mode, WallpaperMode::solar);
        QCOMPARE(w.unlockPack, QString("pack1"));

        // Encoding writes back exactly what came in.
        const QJsonObject encoded = WallpaperCoding::toJson(c);
        // The full item is compared with its input because it sets every key. The minimal second
        // one could not be: encoding adds fileSizeBytes, heicFileName and heicURL, which its input
        // lacks.
        QCOMPARE(encoded.value("wallpapers").toArray().first().toObject(), fullItemJson());
        QCOMPARE(encoded.value("rollouts"), fullCatalogJson().value("rollouts"));
        // Uses the overload that takes an object, so the encoder's output is read back without
        // passing through text.
        const Result<WallpaperCatalog> second = WallpaperCoding::decodeCatalog(encoded);
        QVERIFY(second.ok());
        QCOMPARE(second->wallpapers, c.wallpapers);
        QCOMPARE(WallpaperCoding::toJson(*second), encoded);

        // The imports index in its file form.
        const QByteArray index = WallpaperCoding::encodeWallpaperItems(c.wallpapers);
        // A line break, four spaces and a brace is how the indented form begins a list element;
        // the compact form has no such sequence.
        QVERIFY(index.contains("\n    {")); // pretty-printed
        const Result<QList<WallpaperItem>> items = WallpaperCoding::decodeWallpaperItems(index);
        QVERIFY(items.ok());
        QCOMPARE(*items, c.wallpapers);
        QVERIFY(WallpaperCoding::decodeWallpaperItems("[]").ok());
        // The kind of the outermost value decides: a valid catalog object is refused where a list
        // is expected, while the empty list above is a valid index.
        QVERIFY(!WallpaperCoding::decodeWallpaperItems(bytes(fullCatalogJson())).ok()); // an object, not a list
    }

    void rejectsTheWholeDocument_data()
    {
        // A row changes one place of the full catalog and names the error code for it. A required
        // key that is gone or null gives missingKey, a value of another JSON type gives wrongType,
        // and a number that does not fit the field gives invalidValue.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::addColumn<int>("code");
        const QJsonValue removed(QJsonValue::Undefined);
        using C = WallpaperCoding::ErrorCode;
        QTest::newRow("catalog updatedAt") << "updatedAt" << removed << int(C::missingKey);
        QTest::newRow("catalog version null") << "version" << QJsonValue(QJsonValue::Null) << int(C::missingKey);
        QTest::newRow("catalog version text") << "version" << QJsonValue("3") << int(C::wrongType);
        QTest::newRow("catalog wallpapers") << "wallpapers" << removed << int(C::missingKey);
        QTest::newRow("wallpapers not a list") << "wallpapers" << QJsonValue(QJsonObject{}) << int(C::wrongType);
        // One element of the wrong type is enough to refuse a list; the valid "a" before it is not
        // kept.
        QTest::newRow("featured id number") << "featuredIDs" << QJsonValue(QJsonArray{"a", 1}) << int(C::wrongType);
        QTest::newRow("wallpaper thumbURL") << "wallpapers[1].thumbURL" << removed << int(C::missingKey);
        QTest::newRow("wallpaper id") << "wallpapers[0].id" << removed << int(C::missingKey);
        QTest::newRow("wallpaper stages") << "wallpapers[1].stages" << removed << int(C::missingKey);
        QTest::newRow("wallpaper not an object") << "wallpapers[1]" << QJsonValue("x") << int(C::wrongType);
        // 1.5 is a number, so the type is right, but it is no integer. That is why the code is
        // invalidValue, while the text "2" in the next row gives wrongType.
        QTest::newRow("heroIndex 1.5") << "wallpapers[1].heroIndex" << QJsonValue(1.5) << int(C::invalidValue);
        QTest::newRow("stageCount text") << "wallpapers[1].stageCount" << QJsonValue("2") << int(C::wrongType);
        // 1e300 has no fraction but is far beyond the 64-bit range, so it has to be refused before
        // any conversion to an integer.
        QTest::newRow("fileSizeBytes 1e300")
            << "wallpapers[1].fileSizeBytes" << QJsonValue(1e300) << int(C::invalidValue);
        QTest::newRow("isLocalImport text") << "wallpapers[1].isLocalImport" << QJsonValue("true") << int(C::wrongType);
        // Optional means that a key may be missing, not that a bad value is passed over: a number
        // for titleEn rejects the document.
        QTest::newRow("titleEn number") << "wallpapers[0].titleEn" << QJsonValue(5) << int(C::wrongType);
        QTest::newRow("stage previewURL") << "wallpapers[0].stages[1].previewURL" << removed << int(C::missingKey);
        QTest::newRow("stage hour text") << "wallpapers[0].stages[0].hour" << QJsonValue("6") << int(C::wrongType);
        QTest::newRow("stage index 0.5") << "wallpapers[0].stages[0].index" << QJsonValue(0.5) << int(C::invalidValue);
        QTest::newRow("update rule percent") << "rollouts.updateRollout.percent" << removed << int(C::missingKey);
        QTest::newRow("feature rule percent") << "rollouts.features.other.percent" << removed << int(C::missingKey);
        QTest::newRow("features a list") << "rollouts.features" << QJsonValue(QJsonArray{}) << int(C::wrongType);
        QTest::newRow("allowDevices text")
            << "rollouts.updateRollout.allowDevices" << QJsonValue("d1") << int(C::wrongType);
    }
    void rejectsTheWholeDocument()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(int, code);
        const QJsonObject doc = withValueAt(fullCatalogJson(), path, value);
        // Guards the row itself. Removing a key by a misspelled path would leave the document
        // unchanged, and the decoder would then be tested with valid input.
        QVERIFY(doc != fullCatalogJson());
        const Result<WallpaperCatalog> catalog = WallpaperCoding::decodeCatalog(bytes(doc));
        QVERIFY(!catalog.ok());
        QCOMPARE(catalog.error().domain, WallpaperCoding::errorDomain);
        QCOMPARE(catalog.error().code, code);
        // Asks that the text contain the path and not equal it, so the message may say more, such
        // as the index of a list element.
        QVERIFY2(catalog.error().description.contains(path), why(catalog));
    }

    void notJsonOrNotAnObject()
    {
        // Covers a truncated object, an empty input and valid JSON whose outermost value is a
        // list. The loop asks just for a failure with a text; the error code is checked for
        // malformed text below.
        for (const QByteArray &text : {QByteArray("{\"version\": 1,"), QByteArray(""), QByteArray("[1]")}) {
            const Result<WallpaperCatalog> c = WallpaperCoding::decodeCatalog(text);
            QVERIFY2(!c.ok(), text.constData());
            QVERIFY(!c.error().description.isEmpty());
        }
        QCOMPARE(WallpaperCoding::decodeCatalog(QByteArray("{oops")).error().code, int(WallpaperCoding::notJson));
    }

    // A key or a value from the network shows shortened in an error text.
    void longKeysAndValuesAreShortInErrors()
    {
        // One "k" followed by 2 MiB of "x". The decoder is expected to keep the first 60
        // characters of the key, that is the "k" and 59 times "x".
        const QString longKey = "k" + QString(2 * 1024 * 1024, 'x');
        // The percent is a text, which makes this rule fail with wrongType. It replaces the whole
        // features object, so the error has to be about the long key.
        QJsonObject features{{longKey, QJsonObject{{"percent", "all"}}}};
        QJsonObject doc = withValueAt(fullCatalogJson(), "rollouts.features", features);
        Result<WallpaperCatalog> catalog = WallpaperCoding::decodeCatalog(bytes(doc));
        QVERIFY(!catalog.ok());
        QCOMPARE(catalog.error().code, int(WallpaperCoding::wrongType));
        // The failure message is cut as well, so that a failing run does not print megabytes.
        QVERIFY2(catalog.error().description.size() < 300, qPrintable(catalog.error().description.left(300)));
        // The shortened key ends in an ellipsis and the rest of the path follows it, so the
        // failing field stays readable. Shortening the finished path from its end would lose
        // ".percent".
        QVERIFY2(catalog.error().description.contains("rollouts.features." + longKey.left(60) + "….percent"),
                 why(catalog));

        // Now the path is short and the value is long: a text of 1 MiB that is no valid mode. The
        // message must stay under the same limit.
        doc = withValueAt(fullCatalogJson(), "wallpapers[0].mode", "m" + QString(1024 * 1024, 'y'));
        catalog = WallpaperCoding::decodeCatalog(bytes(doc));
        QVERIFY(!catalog.ok());
        QVERIFY2(catalog.error().description.size() < 300, qPrintable(catalog.error().description.left(300)));
    }

    // The document is written as text because QJsonObject would not keep the difference between 6
    // and 6.0, or between 2 and 2.0, that the parser is to be tested with.
    void integralNumbers()
    {
        // 6 and 6.0 are one hour; 2.0 is an integer; 64-bit sizes stay exact.
        const QByteArray doc = R"({"version": 2.0, "updatedAt": "x", "wallpapers": [
            {"id": "a", "vol": "v", "title": "t", "subtitle": "s", "location": "l", "heroIndex": -1,
             "stageCount": 2, "fileSizeBytes": 9007199254740993, "thumbURL": "u",
             "stages": [{"index": 0, "time": "6", "hour": 6, "label": "l", "desc": "d", "previewURL": "p"},
                        {"index": 0, "time": "6", "hour": 6.0, "label": "l", "desc": "d", "previewURL": "p"}]},
            {"id": "b", "vol": "v", "title": "t", "subtitle": "s", "location": "l", "heroIndex": 0,
             "stageCount": 0, "fileSizeBytes": 9223372036854775807, "thumbURL": "u", "stages": []}]})";
        const Result<WallpaperCatalog> c = WallpaperCoding::decodeCatalog(doc);
        QVERIFY2(c.ok(), why(c));
        QCOMPARE(c->version, 2);
        const WallpaperItem &a = c->wallpapers.at(0);
        // Decoding sets no range for these numbers: a heroIndex of -1 passes, as does the second
        // wallpaper with stageCount 0 and an empty list of stages.
        QCOMPARE(a.heroIndex, -1);
        // 9007199254740993 is 2 to the power of 53 plus 1, the first positive integer a double
        // cannot hold; a detour through double would end in 992. The next check does the same at
        // the upper limit of qint64.
        QCOMPARE(a.fileSizeBytes, Q_INT64_C(9007199254740993));
        QCOMPARE(c->wallpapers.at(1).fileSizeBytes, std::numeric_limits<qint64>::max());
        // The two stages differ just in 6 against 6.0, so they must be equal and, as hash
        // containers need it, have the same hash.
        QCOMPARE(a.stages.at(0), a.stages.at(1));
        QCOMPARE(qHash(a.stages.at(0)), qHash(a.stages.at(1)));
        // Written back as integers, without loss.
        const QJsonObject out = WallpaperCoding::toJson(a);
        QCOMPARE(out.value("fileSizeBytes").toInteger(), Q_INT64_C(9007199254740993));
        QVERIFY(QJsonDocument(out).toJson().contains("\"fileSizeBytes\": 9007199254740993"));
    }

    void unknownKeysAreIgnored()
    {
        // Puts an unknown key into the catalog, a wallpaper, a stage, the rollouts, the update
        // rule and a feature rule. None goes directly into "features", because a key there is the
        // name of a feature and its value would be decoded as a rule.
        QJsonObject doc = fullCatalogJson();
        doc = withValueAt(doc, "extra", QJsonArray{1, 2});
        doc = withValueAt(doc, "wallpapers[0].extra", QJsonObject{{"x", 1}});
        doc = withValueAt(doc, "wallpapers[0].stages[0].extra", QJsonValue::Null);
        doc = withValueAt(doc, "rollouts.extra", true);
        doc = withValueAt(doc, "rollouts.updateRollout.extra", "x");
        doc = withValueAt(doc, "rollouts.features.other.extra", 1.5);
        const Result<WallpaperCatalog> with = WallpaperCoding::decodeCatalog(bytes(doc));
        QVERIFY2(with.ok(), why(with));
        const Result<WallpaperCatalog> without = WallpaperCoding::decodeCatalog(bytes(fullCatalogJson()));
        QCOMPARE(with->wallpapers, without->wallpapers);
        // Both encodings are equal, so unknown keys are dropped on decoding and do not come back
        // when the catalog is written.
        QCOMPARE(WallpaperCoding::toJson(*with), WallpaperCoding::toJson(*without));
    }

    // ------------------------------------------------------------ equality

    void equalityAndHashCoverEveryField()
    {
        // The changes below rely on the full item: resetting titleEn or series makes a difference
        // just because the base has them, and stages[1] exists because it has two stages.
        const WallpaperItem base = decodedItem(fullItemJson());
        QCOMPARE(base, decodedItem(fullItemJson()));
        QCOMPARE(qHash(base), qHash(decodedItem(fullItemJson())));

        // One change per field, in field order; each makes an unequal value
        // with a different hash.
        const QList<std::function<void(WallpaperItem &)>> changes{
            [](WallpaperItem &w) {
            w.id += "x";
            },
            [](WallpaperItem &w) {
            w.vol += "x";
        },
            [](WallpaperItem &w) { w.title += "x"; }, [](WallpaperItem &w) { w.subtitle += "x"; },
            [](WallpaperItem &w) { w.location += "x"; }, [](WallpaperItem &w) { w.titleEn.reset(); },
            [](WallpaperItem &w) { w.subtitleEn = ""; }, [](WallpaperItem &w) { w.locationEn = "x"; },
            [](WallpaperItem &w) { w.heroIndex += 1; }, [](WallpaperItem &w) { w.stageCount += 1; },
            [](WallpaperItem &w) { w.fileSizeBytes += 1; }, [](WallpaperItem &w) { w.heicFileName += "x"; },
            [](WallpaperItem &w) { w.thumbURL += "x"; }, [](WallpaperItem &w) { w.heicURL.clear(); },
            [](WallpaperItem &w) { w.stages[1].descEn.reset(); }, [](WallpaperItem &w) { w.wishedBy.reset(); },
            [](WallpaperItem &w) { w.wishedByEn = "x"; },
            [](WallpaperItem &w) { w.isLocalImport.reset(); }, // absent versus false
            [](WallpaperItem &w) { w.mode = WallpaperMode::appearance; }, [](WallpaperItem &w) { w.series.reset(); },
            [](WallpaperItem &w) { w.unlockPack = "pack2"; },
            };
        // Begins with the hash of the base, so the final count covers both a change that leaves
        // the hash alone and two changes that share one.
        QSet<size_t> hashes{qHash(base)};
        for (qsizetype i = 0; i < changes.size(); ++i) {
            WallpaperItem changed = base;
            changes[i](changed);
            // The number in the message counts from 1 and follows the order of the list above, not
            // the name of the field.
            QVERIFY2(!(changed == base), qPrintable(QString("field %1").arg(i + 1)));
            hashes.insert(qHash(changed));
        }
        // 21 changes and the base make 22 different hashes. A field added to WallpaperItem needs
        // its own change in the list, as this count cannot notice one that is missing there.
        QCOMPARE(hashes.size(), changes.size() + 1);

        // Stages: every field, and a NaN hour equals nothing.
        WallpaperStage stage = base.stages.at(0);
        // NaN compares unequal to itself, so a stage with such an hour is not equal even to
        // itself, and a set or a hash lookup would not find it again.
        stage.hour = std::nan("");
        QVERIFY(!(stage == stage));
        WallpaperStage other = base.stages.at(0);
        other.time += "x";
        QVERIFY(!(other == base.stages.at(0)));

        // Displays: the screen number counts.
        const DisplayTarget one{"HDMI-1", "HDMI-1", 1};
        // Both copies keep the same two texts, so after the change below the screen number alone
        // tells them apart.
        DisplayTarget two = one;
        QCOMPARE(one, two);
        QCOMPARE(qHash(one), qHash(two));
        two.screenNumber = 2;
        QVERIFY(!(one == two));
        // Three values go in, one of them twice, which leaves two. This needs equality and hash to
        // work together.
        QCOMPARE(QSet<DisplayTarget>({one, two, one}).size(), 2);
    }

    // ------------------------------------------------------------ texts

    void englishTitleAndLocation_data()
    {
        // The English title is looked for in the item's own titleEn, then in the built-in table by
        // id, and last it is formed from the id. The location has the first two steps but then
        // stays as it is in Chinese.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QJsonValue>("titleEn");
        QTest::addColumn<QJsonValue>("locationEn");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("location");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("table") << "vol05_fuji" << none << none << false << "Mount Fuji Reflection"
                               << "Japan · Lake Kawaguchi";
        // An empty English text counts as missing, so the table still applies.
        QTest::newRow("empty English") << "vol05_fuji" << QJsonValue("") << QJsonValue("") << false
                                       << "Mount Fuji Reflection"
                                       << "Japan · Lake Kawaguchi";
        QTest::newRow("own English") << "vol05_fuji" << QJsonValue("Fuji") << QJsonValue("Here") << false << "Fuji"
                                     << "Here";
        QTest::newRow("letters") << "vol19_blacksand" << none << none << false << "Reynisfjara Black Sand"
                                 << "Iceland · Vík";
        QTest::newRow("letters 2") << "vol34_kirkjufell_kirkjufellsfoss" << none << none << false
                                   << "Kirkjufell & Falls"
                                   << "Iceland · Snæfellsnes";
        // The id is not in the table. A title can be formed from "vol51_lake_louise", but a
        // location cannot, so the raw field shows even in English.
        QTest::newRow("not in table") << "vol51_lake_louise" << none << none << false << "Lake Louise"
                                      << "地点";
        // For an imported item the raw title and location win in English too, although this one
        // has its own English texts and an id that is in the table.
        QTest::newRow("imported") << "vol05_fuji" << QJsonValue("Fuji") << QJsonValue("Here") << true << "标题"
                                  << "地点";
    }
    void englishTitleAndLocation()
    {
        QFETCH(QString, id);
        QFETCH(QJsonValue, titleEn);
        QFETCH(QJsonValue, locationEn);
        QFETCH(bool, imported);
        QFETCH(QString, title);
        QFETCH(QString, location);
        QJsonObject json = minimalItemJson(id);
        // For the rows with an undefined value this removes a key that the minimal item does not
        // have, so the JSON stays as it was.
        json = withValueAt(json, "titleEn", titleEn);
        json = withValueAt(json, "locationEn", locationEn);
        if (imported)
            json["isLocalImport"] = true;
        const WallpaperItem w = decodedItem(json);
        QCOMPARE(w.localizedTitle(true), title);
        QCOMPARE(w.localizedLocation(true), location);
        // The Chinese form ignores the English fields and the tables and returns the raw text in
        // every row.
        QCOMPARE(w.localizedTitle(false), QString("标题"));
        QCOMPARE(w.localizedLocation(false), QString("地点"));
    }

    void builtInTables()
    {
        // Both tables are keyed by wallpaper id. The exact sizes are pinned, so adding an entry to
        // one of them means changing its number here.
        QCOMPARE(WallpaperLocalization::enMap().size(), 50);
        QCOMPARE(WallpaperRegions::explicitRegionByID().size(), 50);
        QCOMPARE(WallpaperLocalization::enMap().value("vol33_torres_del_paine_pehoe").title,
                 QString("Torres del Paine & Pehoé"));
        QCOMPARE(WallpaperLocalization::enMap().value("vol21_henningsvaer_stadion").title,
                 QString("Henningsvær Stadion"));
        QCOMPARE(WallpaperRegions::explicitRegionByID().value("vol50_big_sur_bixby_bridge"),
                 WallpaperRegion::americasOceania);
        // "all" stands for no restriction and has no words of its own. "other" has words for
        // searching, but classification has five lists, as many as the seven regions less "all"
        // and "other".
        QVERIFY(WallpaperRegions::searchKeywords(WallpaperRegion::all).isEmpty());
        QCOMPARE(WallpaperRegions::searchKeywords(WallpaperRegion::other).size(), 11);
        QCOMPARE(WallpaperRegions::classificationKeywords().size(), 5);
    }

    void titleFromSlug_data()
    {
        // A leading "vol" with digits is dropped, the rest is split at underscores and dashes,
        // empty pieces are skipped, first letters are raised and the pieces are joined with
        // spaces. "vol3__north--cape" leaves "north" and "cape" and becomes "North Cape".
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("vol and underscores") << "vol51_lake_louise"
                                             << "Lake Louise";
        QTest::newRow("upper VOL and dashes") << "VOL7-mont-blanc"
                                              << "Mont Blanc";
        QTest::newRow("no prefix") << "sunrise"
                                   << "Sunrise";
        // When no piece remains, the id is returned whole, prefix and separators included, so the
        // title does not become empty.
        QTest::newRow("nothing left") << "vol12"
                                      << "vol12";
        QTest::newRow("only separators left") << "vol12__-"
                                              << "vol12__-";
        QTest::newRow("empty pieces dropped") << "vol3__north--cape"
                                              << "North Cape";
        // Just the first letter of a piece changes; the capital K and "USA" would be lost if the
        // rest were lowered.
        QTest::newRow("rest unchanged") << "vol3_mcKinley_USA"
                                        << "McKinley USA";
        // Upper-casing ß gives two letters, so the first character cannot be replaced one for one.
        QTest::newRow("full upper-casing") << "ßee_élan"
                                           << "SSee Élan";
        // The prefix needs digits after "vol"; otherwise "volcano" would be cut to "cano".
        QTest::newRow("vol not followed by digits") << "volcano_bay"
                                                    << "Volcano Bay";
    }
    void titleFromSlug()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QCOMPARE(WallpaperLocalization::titleFromSlug(id), title);
    }

    void englishSubtitle_data()
    {
        // A non-empty own subtitle comes first, then the mode decides. Without a mode the stage
        // count does: 0 or 1 reads as a still picture, 2 or more as a solar wallpaper.
        QTest::addColumn<QJsonValue>("subtitleEn");
        QTest::addColumn<QJsonValue>("mode");
        QTest::addColumn<int>("stageCount");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("english");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("own") << QJsonValue("Own") << QJsonValue("appearance") << 2 << false << "Own";
        QTest::newRow("empty own") << QJsonValue("") << QJsonValue("appearance") << 2 << false
                                   << "Light & Dark adaptive wallpaper";
        // With an explicit mode "static" the five stages do not matter, whereas the same count
        // without a mode would give the solar text.
        QTest::newRow("static") << none << QJsonValue("static") << 5 << false << "Imported local wallpaper";
        QTest::newRow("solar") << none << QJsonValue("solar") << 8 << false << "8-stage solar dynamic wallpaper";
        QTest::newRow("solar one stage") << none << QJsonValue("solar") << 1 << false
                                         << "1-stage solar dynamic wallpaper";
        QTest::newRow("no mode, 1 stage") << none << none << 1 << false << "Imported local wallpaper";
        QTest::newRow("no mode, 0 stages") << none << none << 0 << false << "Imported local wallpaper";
        QTest::newRow("no mode, 2 stages") << none << none << 2 << false << "2-stage solar dynamic wallpaper";
        QTest::newRow("imported picture") << none << none << 1 << true << "Imported local wallpaper";
        // Being imported does not change the subtitle here, unlike title and location: the solar
        // mode still yields the text with the number of stages.
        QTest::newRow("imported solar") << none << QJsonValue("solar") << 5 << true
                                        << "5-stage solar dynamic wallpaper";
    }
    void englishSubtitle()
    {
        QFETCH(QJsonValue, subtitleEn);
        QFETCH(QJsonValue, mode);
        QFETCH(int, stageCount);
        QFETCH(bool, imported);
        QFETCH(QString, english);
        QJsonObject json = minimalItemJson("x");
        json = withValueAt(json, "subtitleEn", subtitleEn);
        json = withValueAt(json, "mode", mode);
        // The JSON keeps its single stage, so a text such as "8-stage" shows that the number comes
        // from stageCount and not from the length of the list.
        json["stageCount"] = stageCount;
        if (imported)
            json["isLocalImport"] = true;
        const WallpaperItem w = decodedItem(json);
        QCOMPARE(w.localizedSubtitle(true), english);
        QCOMPARE(w.localizedSubtitle(false), QString("副标题"));
    }

    void wishedBy_data()
    {
        // The fallback goes one way: English uses the Chinese credit when its own is missing or
        // empty, but Chinese does not use the English one. Empty texts on both sides give no
        // credit at all.
        QTest::addColumn<QJsonValue>("zh");
        QTest::addColumn<QJsonValue>("en");
        QTest::addColumn<QString>("english"); // "-": no text
        QTest::addColumn<QString>("chinese");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("both") << QJsonValue("小明") << QJsonValue("Ming") << "Ming"
                              << "小明";
        QTest::newRow("empty English") << QJsonValue("小明") << QJsonValue("") << "小明"
                                       << "小明";
        QTest::newRow("only English") << none << QJsonValue("Ming") << "Ming"
                                      << "-";
        QTest::newRow("both empty") << QJsonValue("") << QJsonValue("") << "-"
                                    << "-";
        QTest::newRow("none") << none << none << "-"
                              << "-";
    }
    void wishedBy()
    {
        QFETCH(QJsonValue, zh);
        QFETCH(QJsonValue, en);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QJsonObject json = withValueAt(minimalItemJson("x"), "wishedBy", zh);
        json = withValueAt(json, "wishedByEn", en);
        const WallpaperItem w = decodedItem(json);
        // Turns a missing credit into "-", the mark the rows use. An empty text would not become
        // "-", so the "both empty" row also shows that nothing is returned there.
        QCOMPARE(w.localizedWishedBy(true).value_or("-"), english);
        QCOMPARE(w.localizedWishedBy(false).value_or("-"), chinese);
    }

    void stageTexts_data()
    {
        // The hour selects the texts by bands that include their lower end: 3.99 is still night
        // and 4.0 is dawn, 7.99 is dawn and 8 is daylight, 19.49 is sunset and 19.5 is the blue
        // hour.
        QTest::addColumn<double>("hour");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("desc");
        const QString night = "Quiet starry night · Dark-mode friendly";
        QTest::newRow("3.99") << 3.99 << "Midnight Stars" << night;
        QTest::newRow("4.0") << 4.0 << "Soft Dawn"
                             << "Muted morning glow · Gentle eye-comfort palette";
        QTest::newRow("7.99") << 7.99 << "Soft Dawn"
                              << "Muted morning glow · Gentle eye-comfort palette";
        QTest::newRow("8") << 8.0 << "Soft Daylight"
                           << "Soft low-glare daylight · Comfortable for long sessions";
        QTest::newRow("11") << 11.0 << "Crisp Midday"
                            << "Clear balanced daylight · Crisp & understated";
        QTest::newRow("16") << 16.0 << "Golden Sunset"
                            << "Warm golden-hour clouds · Calm evening glow";
        QTest::newRow("19.49") << 19.49 << "Golden Sunset"
                               << "Warm golden-hour clouds · Calm evening glow";
        QTest::newRow("19.5") << 19.5 << "Blue Hour"
                              << "Deep indigo twilight · Refined & serene";
        QTest::newRow("22.0") << 22.0 << "Starry Night" << night;
        QTest::newRow("22.5") << 22.5 << "Starry Night" << night;
        // The label changes from "Starry Night" to "Midnight Stars" somewhere after 22.5 and no
        // later than 23.5; the description is the same on both sides.
        QTest::newRow("23.5") << 23.5 << "Midnight Stars" << night;
        // Hours outside the bands end in the night texts. NaN does too, as its comparisons with
        // the band limits are false.
        QTest::newRow("negative") << -1.0 << "Midnight Stars" << night;
        QTest::newRow("NaN") << std::nan("") << "Midnight Stars" << night;
    }
    void stageTexts()
    {
        QFETCH(double, hour);
        QFETCH(QString, label);
        QFETCH(QString, desc);
        // Sets just what the lookup needs: a Chinese label without a keyword and an empty English
        // label, which counts as missing. The hour alone then decides.
        WallpaperStage stage;
        stage.hour = hour;
        stage.label = "清晨";
        stage.labelEn = "";
        QCOMPARE(WallpaperLocalization::stageLabelEn(stage), label);
        QCOMPARE(WallpaperLocalization::stageDescEn(stage), desc);

        // Keywords in the Chinese label win at any hour, the stage's own
        // English over both.
        stage.label = "北极光之夜";
        QCOMPARE(WallpaperLocalization::stageLabelEn(stage), QString("Midnight Aurora"));
        QCOMPARE(WallpaperLocalization::stageDescEn(stage),
                 QString("Aurora glow over tranquil night skies · Easy on the eyes"));
        // Replaces the label while labelEn is still empty and descEn still unset, so the keyword
        // is what is tested. The own texts are set after this, because they would hide it.
        stage.label = "银河";
        QCOMPARE(WallpaperLocalization::stageLabelEn(stage), QString("Milky Way"));
        QCOMPARE(WallpaperLocalization::stageDescEn(stage), QString("Milky Way brilliance in calm midnight darkness"));
        stage.labelEn = "Own";
        stage.descEn = "Own text";
        QCOMPARE(WallpaperLocalization::stageLabelEn(stage), QString("Own"));
        QCOMPARE(WallpaperLocalization::stageDescEn(stage), QString("Own text"));
    }

    void classify_data()
    {
        // Imported items go to "other" at once. Then the table by id applies, and after it the
        // keyword lists are tried region by region against title, location and locationEn.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QJsonValue>("locationEn");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<WallpaperRegion>("region");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("imported in China") << "imp1"
                                           << "家"
                                           << "中国 · 北京" << none << true << WallpaperRegion::other;
        // The title and the location both hold Chinese keywords, yet the table entry for this id
        // decides.
        QTest::newRow("table wins") << "vol15_baikal"
                                    << "长城"
                                    << "中国" << none << false << WallpaperRegion::other;
        QTest::newRow("English location")
            << "x1"
            << "海"
            << "海边" << QJsonValue("Iceland · South") << false << WallpaperRegion::nordic;
        QTest::newRow("ignoring case") << "x2"
                                       << "海"
                                       << "海边" << QJsonValue("ICELAND") << false << WallpaperRegion::nordic;
        QTest::newRow("china list first") << "x3"
                                          << "日本"
                                          << "中国" << none << false << WallpaperRegion::china;
        // The European word is in the title and the Japanese one in the location, and Japan still
        // wins. The order of the region lists counts, not the order of the fields.
        QTest::newRow("japan before europe") << "x4"
                                             << "Alps"
                                             << "富士" << none << false << WallpaperRegion::japan;
        QTest::newRow("word order inside text") << "x5"
                                                << "Norway"
                                                << "瑞士" << none << false << WallpaperRegion::nordic;
        // Keywords match as plain parts of the text without regard to case, so "Ukulele" counts
        // for Europe through its first two letters.
        QTest::newRow("UK inside a word") << "x6"
                                          << "Ukulele"
                                          << "海" << none << false << WallpaperRegion::europe;
        QTest::newRow("no word") << "x7"
                                 << "海"
                                 << "海边" << none << false << WallpaperRegion::other;
        // Only the raw fields count, not the English fallback from the id.
        QTest::newRow("fallback not used") << "vol99_japan_trip"
                                           << "海"
                                           << "海边" << none << false << WallpaperRegion::other;
    }
    void classify()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, location);
        QFETCH(QJsonValue, locationEn);
        QFETCH(bool, imported);
        QFETCH(WallpaperRegion, region);
        // Title, location and locationEn are set in the JSON before decoding, so classify is given
        // an item as it would come from a catalog.
        QJsonObject json = minimalItemJson(id);
        json["title"] = title;
        json["location"] = location;
        json = withValueAt(json, "locationEn", locationEn);
        if (imported)
            json["isLocalImport"] = true;
        QCOMPARE(WallpaperRegions::classify(decodedItem(json)), region);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("matches");
        // A query of white space is empty after trimming and matches all five items. The expected
        // lists follow the order in which the test adds the items.
        QTest::newRow("blank") << " \n\t " << QStringList{"fuji", "swiss", "imported", "light", "plain"};
        // This match comes from the item being an import. The fuji, swiss and plain items have no
        // mode and one stage, so their English fallback subtitle would be "Imported local
        // wallpaper" too; search must not read that fallback.
        QTest::newRow("LOCAL") << "LOCAL" << QStringList{"imported"};
        // None of this item's texts holds the word; what sets it apart from the "plain" item,
        // which does not match, is mainly its appearance mode.
        QTest::newRow("abstract") << "abstract" << QStringList{"light"};
        // The item has no Latin text with "alps". It is found through the words of its region,
        // which follows from the Chinese location.
        QTest::newRow("alps") << "alps" << QStringList{"swiss"};
        QTest::newRow("Swiss Alps") << "Swiss Alps" << QStringList{"swiss"};
        QTest::newRow("English title fallback") << "mount fuji" << QStringList{"fuji"};
        QTest::newRow("trimmed") << "  Mount Fuji\n" << QStringList{"fuji"};
        QTest::newRow("vol") << "vol.09" << QStringList{"plain"};
        QTest::newRow("subtitle") << "双色" << QStringList{"light"};
        // Region words match in both directions: here the query contains the word 日本, and in the
        // next row the query "lp" is itself a part of a region word.
        QTest::newRow("query holds a region word") << "去日本玩" << QStringList{"fuji"};
        QTest::newRow("region word holds the query") << "lp" << QStringList{"swiss"};
        // Finds fuji through 日本 and the import through its location 本地, so a single character is a
        // valid query.
        QTest::newRow("part of a region word") << "本" << QStringList{"fuji", "imported"};
        // The fuji item has this credit, and all five items have a stage labelled 清晨, so the two
        // empty results show that neither field is searched.
        QTest::newRow("credit not searched") << "Ming" << QStringList{};
        QTest::newRow("stage not searched") << "清晨" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, matches);
        QList<WallpaperItem> items;
        WallpaperItem fuji = item("vol05_fuji", "富士山倒影", "日本 · 河口湖");
        fuji.wishedByEn = "Ming";
        items << fuji;
        WallpaperItem swiss = item("zz_swiss", "雪山", "瑞士 · 采尔马特");
        items << swiss;
        WallpaperItem imported = item("imported", "我的照片", "本地");
        imported.isLocalImport = true;
        items << imported;
        WallpaperItem light = item("light", "浅色", "海边");
        light.subtitle = "浅深双色";
        light.mode = WallpaperMode::appearance;
        items << light;
        WallpaperItem plain = item("plain", "海", "海边");
        plain.vol = "VOL.09";
        items << plain;

        QStringList got;
        for (const WallpaperItem &w : items) {
            // Shortens two ids to the names used in the rows; the other three ids serve as they
            // are.
            if (w.matchesSearchQuery(query))
                got << (w.id == "vol05_fuji" ? "fuji" : w.id == "zz_swiss" ? "swiss" : w.id);
        }
        QCOMPARE(got, matches);
    }

    // ------------------------------------------------------------ signer

    void cacheFileNames_data()
    {
        // The names are fixed to the digit, because a changed derivation would look for cached
        // pictures under another name. An empty id has a name too, and an id outside ASCII goes in
        // as UTF-8.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("abc") << "abc"
                             << "77a77e7dd4ee501a.heic";
        QTest::newRow("empty") << ""
                               << "c9ca4cfff960f68e.heic";
        QTest::newRow("UTF-8") << "雪山"
                               << "9dfc234ce87e909d.heic";
        QTest::newRow("catalog id") << "vol05_fuji"
                                    << "29d2b76ec09e041a.heic";
    }
    void cacheFileNames()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(WallpaperURLSigner::cacheFileName(id), name);
        // The name is made of hexadecimal digits and a suffix whatever the id contains, so it can
        // be joined to a directory without further checks.
        QVERIFY(isSafePathComponent(name));
    }

    void deviceID()
    {
        // The first check counts on finding no stored id. One left over from elsewhere would be
        // returned as it is and need not have the expected form.
        TempHome home;
        const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        const QString first = WallpaperURLSigner::anonymousDeviceID();
        QVERIFY2(form.match(first).hasMatch(), qPrintable(first));
        // The first call stores the new id and the second reads it back, which keeps the id the
        // same from then on.
        QCOMPARE(Settings().string("qiro_anonymous_device_id"), first);
        QCOMPARE(WallpaperURLSigner::anonymousDeviceID(), first);

        // An empty or non-text value is replaced by a new id, which then stays.
        for (const QVariant &stored : {QVariant(""), QVariant(5)}) {
            // Storing an unusable value has to lead to a new id and not to the first one, so the
            // function may not answer from a copy kept in memory.
            Settings().setValue("qiro_anonymous_device_id", stored);
            const QString renewed = WallpaperURLSigner::anonymousDeviceID();
            QVERIFY(form.match(renewed).hasMatch());
            QVERIFY(renewed != first);
            QCOMPARE(WallpaperURLSigner::anonymousDeviceID(), renewed);
        }

        // A stored id is kept as it is, whatever its form.
        Settings().setValue("qiro_anonymous_device_id", "Given-ID");
        QCOMPARE(WallpaperURLSigner::anonymousDeviceID(), QString("Given-ID"));

        // Threads that find none at the same time agree on one.
        Settings().remove("qiro_anonymous_device_id");
        // Eight tasks start with no stored id. Looking for an id and storing a new one must be one
        // step under a lock; otherwise two tasks could both find none and return different ids.
        QList<QFuture<QString>> runs;
        for (int i = 0; i < 8; ++i)
            runs << QtConcurrent::run([] { return WallpaperURLSigner::anonymousDeviceID(); });
        QSet<QString> ids;
        // result() waits for its task, so all of them are finished before the setting is compared.
        for (QFuture<QString> &run : runs)
            ids.insert(run.result());
        QCOMPARE(ids.size(), 1);
        QCOMPARE(Settings().string("qiro_anonymous_device_id"), *ids.begin());
    }

    void endpoint()
    {
        // Settings and endpoint must both start without an override, or the built-in address would
        // not be seen in the first check.
        TempHome home;
        WallpaperURLSigner::resetEndpoint();
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://sign.qiro.invalid/qiro-api/wallpaper-url"));
        // The setting supplies just the host; scheme and path stay the same. It takes effect
        // without a reset, so the address is built when it is asked for.
        Settings().setValue("config.signingHost", "sign.example.org");
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://sign.example.org/qiro-api/wallpaper-url"));

        // An endpoint set directly is used whole, after trimming, and takes precedence over the
        // host setting that is still stored.
        WallpaperURLSigner::setEndpoint("  https://a.example/sign \n");
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://a.example/sign"));
        // A text that is blank after trimming is ignored and the earlier endpoint stays. Clearing
        // it takes resetEndpoint().
        WallpaperURLSigner::setEndpoint(" \n\t ");
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://a.example/sign"));
        WallpaperURLSigner::setEndpoint("");
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://a.example/sign"));

        // The reset removes just the direct endpoint, so the address falls back to the stored host
        // and not to the built-in one.
        WallpaperURLSigner::resetEndpoint();
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://sign.example.org/qiro-api/wallpaper-url"));
    }

    // ------------------------------------------------------------ paths

    void safePathComponent_data()
    {
        // A safe name is a single path element: not empty, not "." or "..", without slash,
        // backslash or NUL, and at most 255 bytes long.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "vol05_fuji" << true;
        QTest::newRow("file name") << "77a77e7dd4ee501a.heic" << true;
        // Just the exact names "." and ".." are refused. Other names that begin with dots are
        // ordinary file names.
        QTest::newRow("three dots") << "..." << true;
        QTest::newRow("dot prefix") << ".hidden" << true;
        QTest::newRow("Chinese") << "雪山" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("parent") << "../etc" << false;
        QTest::newRow("absolute") << "/etc" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        // Joined from parts because a string literal converted to QString would end at the NUL. C
        // file functions stop there as well and would see just "a".
        QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("255 bytes") << QString(255, 'a') << true;
        QTest::newRow("256 bytes") << QString(256, 'a') << false;
        // The limit counts UTF-8 bytes and not characters. U+96EA takes three bytes, so 85 of them
        // make 255 and pass, while 86 make 258 and fail.
        QTest::newRow("85 Chinese = 255 bytes") << QString(85, QChar(0x96EA)) << true;
        QTest::newRow("86 Chinese = 258 bytes") << QString(86, QChar(0x96EA)) << false;
    }
    void safePathComponent()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(isSafePathComponent(name), safe);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
