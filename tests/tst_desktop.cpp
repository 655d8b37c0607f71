// The store's desktop work: the stage of a moment, kinds and apply paths,
// display names, stage stills (clamping, names, never a broken still),
// applying (every path, its pause, messages, event, failures, displays,
// preview interplay), the app clock, the re-synchronisation, the sibling
// build's claims over a private session bus, and qiro-tool applying a
// generated wallpaper to the root window of an Xvfb through the X11
// back-end.
//
// Stores are built in a temporary home with real HEIC files, a fake clock
// and scheduler, FakeDesktopPictures (the desktop's wallpaper store), fake
// displays and appearance, and analytics recorded at the request.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "engine/WallpaperManager.h"
#include "engine/desktop/ApplyRules.h"
#include "engine/desktop/DisplayRules.h"
#include "engine/desktop/DisplayTracker.h"
#include "engine/desktop/StageFrames.h"
#include "engine/desktop/StageRules.h"
#include "imaging/HeicWriter.h"
#include "platform/DesktopRules.h"
#include "platform/LinuxDesktopPictures.h"
#include "services/AnalyticsService.h"
#include "services/WallpaperErrors.h"
#include "support/CaptureServer.h"
#include "support/FileWriteCounter.h"
#include "support/GnomeSession.h"
#include "support/PrivateBus.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/StoreTestAccess.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
#include "support/ToolRun.h"
#include "support/VirtualScreen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace {

// The date and hour every fixture's clock starts at. 09:30 is 9.5, past 6.5 and before 12 in the
// hours below, so a solar wallpaper begins at stage 0. Tests that need another stage keep this
// date and set another time.
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());
// Hours of the four solar stages as decimals, 20.5 being 20:30. They run in step with both label
// lists by index, and with the frames of the generated HEIC, so a change here shifts the stages
// and messages expected throughout.
const QList<double> kHours{6.5, 12, 18, 20.5};
const QStringList kLabels{QStringLiteral("清晨"), QStringLiteral("正午"), QStringLiteral("黄昏"),
                          QStringLiteral("夜晚")};
const QStringList kLabelsEn{QStringLiteral("Dawn"), QStringLiteral("Noon"), QStringLiteral("Dusk"),
                            QStringLiteral("Night")};

// Compares channel by channel, since a colour that went through HEIC and JPEG does not come back
// exact. With the default tolerance, 200 against 235 passes (35 apart) and 200 against 241 does
// not (41). An invalid QColor reads 0 in each channel, so it compares as black.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A macro and not a function because QVERIFY2 returns from the function it stands in: inside a
// helper it would end the helper and let the test run on. The arguments appear more than once in
// the expansion, so pass plain reads without side effects.
#define VERIFY_COLOUR(actual, expected)                                                                                \
    QVERIFY2(near((actual), (expected)),                                                                               \
             qPrintable(QStringLiteral("%1 is not near %2").arg((actual).name(), QColor(expected).name())))

// Reads the file afresh at each call, so it sees what is on disk at that moment. A file that is
// missing or cannot be decoded gives an invalid colour.
QColor centreOf(const QString &picture)
{
    const QImage image(picture);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

WallpaperStage stage(int index, double hour, const QString &label, const QString &labelEn)
{
    WallpaperStage s;
    s.index = index;
    s.hour = hour;
    s.label = label;
    s.labelEn = labelEn;
    return s;
}

// Indexes follow the order of the given list, which is not sorted: for 18, 6.5, 12 the stage at 18
// has index 0 and the first label. Past the fourth stage value() yields empty labels.
QList<WallpaperStage> solarStages(const QList<double> &hours)
{
    QList<WallpaperStage> stages;
    for (int i = 0; i < hours.size(); ++i)
        stages.append(stage(i, hours[i], kLabels.value(i), kLabelsEn.value(i)));
    return stages;
}

// The two noMode kinds leave the item's mode unset, so its kind has to be worked out from the
// number of stages: one counts as a static photo, two as solar. Test tables carry these values as
// int and cast them back.
enum class Kind { solar, appearance, staticPhoto, noModeOne, noModeTwo };

// A catalog wallpaper whose file is a HEIC in the test's home, named by a
// file URL (copied into the cache by the first apply).
WallpaperItem wallpaper(const QString &id, Kind kind, const QString &folder)
{
    WallpaperItem item;
    item.id = id;
    item.vol = QStringLiteral("VOL.3");
    item.title = QStringLiteral("湖");
    item.titleEn = QStringLiteral("Lake");
    item.heicFileName = WallpaperURLSigner::cacheFileName(id);
    // Pictures written into the HEIC. Each case keeps this equal to its number of stages, so that
    // stage i has a frame i to be compared with testFrameColor(i).
    int frames = 1;
    switch (kind) {
    case Kind::solar:
        item.mode = WallpaperMode::solar;
        item.stages = solarStages(kHours);
        // The stage a locked apply falls back to when none is asked for. It is neither the first
        // nor the stage of 09:30, so a test can tell the fallback from both.
        item.heroIndex = 2;
        frames = 4;
        break;
    case Kind::appearance:
        item.mode = WallpaperMode::appearance;
        // Light comes first and dark second; the position counts here, not the hour. The hours 12
        // and 0 are out of order on purpose of the data: picking by position gives 0 for light and
        // 1 for dark.
        item.stages = {stage(0, 12, QStringLiteral("浅色"), QStringLiteral("Light")),
                       stage(1, 0, QStringLiteral("深色"), QStringLiteral("Dark"))};
        frames = 2;
        break;
    case Kind::staticPhoto:
        item.mode = WallpaperMode::staticPhoto;
        item.stages = solarStages({12});
        break;
    case Kind::noModeOne:
        item.stages = solarStages({12});
        break;
    case Kind::noModeTwo:
        item.stages = solarStages({6.5, 18});
        frames = 2;
        break;
    }
    item.stageCount = item.stages.size();
    const QString path = folder + QStringLiteral("/sources/") + id + QStringLiteral(".heic");
    // Written once per id, so calling this again for the same id gives an item with the same file.
    // Asking for one id with two kinds in one folder would keep the first kind's number of frames.
    if (!QFileInfo::exists(path))
        TestWallpapers::writeHeic(path, frames);
    item.heicURL = QUrl::fromLocalFile(path).toString();
    return item;
}

// A store with the test doubles in a temporary home, its analytics recorded,
// the interface in English.
struct Fixture : StoreDoubles
{
    // Declared before the other members, so it is made first and destroyed last of them. The
    // store, declared last, goes first, while the analytics, the network and the home it works
    // with still exist; the doubles in the base class outlive them all.
    TempHome home;
    CaptureServer server;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    // Null until build() is called. cache(), still(), apply() and toast() go through it, so a test
    // has to build first.
    std::unique_ptr<WallpaperManager> store;

    explicit Fixture(int displayCount = 1) : StoreDoubles(kStart, displayCount)
    {
        // Endpoint, site and host name are in the settings before the service is made, so it finds
        // them whether it reads them at once or at the first event.
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, server.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        settings.setValue(AnalyticsService::hostnameKey, "app.test");
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        analytics->setScreenSizeProvider([] { return std::optional<QSize>(QSize(1920, 1080)); });
        // The language belongs to the whole process, not to the fixture. Tests that switch to
        // Chinese do not switch back; the next fixture does it here, and expected English messages
        // depend on that.
        AppLocalization::shared().setLanguage(AppLanguage::en);
    }

    // Makes a store on this fixture's doubles; a given otherSiblings takes the place of the fake
    // claims and must outlive the store.
    WallpaperManager &build(SiblingNotifications *otherSiblings = nullptr)
    {
        // The earlier store goes before the next one is made, so two stores never act on the same
        // doubles and settings at once.
        store.reset();
        WallpaperManager::Dependencies deps = dependencies(*analytics, nullptr, otherSiblings);
        // The test wallpapers point at file URLs in the home instead of a server, and this lets
        // the store accept them.
        deps.localWallpaperFilesAllowed = [] { return true; };
        store = std::make_unique<WallpaperManager>(deps);
        return *store;
    }

    WallpaperItem item(const QString &id, Kind kind) { return wallpaper(id, kind, home.path()); }

    // The wallpaper's file in the cache, as an earlier download left it.
    void cache(const WallpaperItem &item)
    {
        const QString local = store->localHEICURL(item);
        // Nothing has been downloaded yet, so the cache folder may be absent, and QFile::copy
        // makes no folders itself. It does not replace an existing file either.
        QDir().mkpath(QFileInfo(local).path());
        QFile::copy(QUrl(item.heicURL).toLocalFile(), local);
    }

    // Where the store is expected to put a stage's still: the id and the stage number make the
    // name, so stage 2 of "lake" is lake_stage_2.jpg in the extracted folder.
    QString still(const QString &id, int stage) const
    {
        return store->extractedDir() + QStringLiteral("/%1_stage_%2.jpg").arg(id).arg(stage);
    }

    // Runs an apply to its end and returns how long it waited on the
    // scheduler before recording its state (0: it did not wait).
    int apply(const WallpaperItem &item, ApplyMode mode = ApplyMode::dynamic, std::optional<int> stageIndex = {},
              const QString &source = QStringLiteral("gallery"), std::optional<DisplayTarget> target = {},
              bool silent = false)
    {
        scheduler.advance(10000); // earlier messages cleared: nothing is pending
        bool done = false;
        // The lambda has a name because a coroutine reaches its captures through the lambda
        // object: called on a temporary, it would resume with captures that are gone. For the same
        // reason the object stays in scope while the loop below drives the task.
        auto run = [&]() -> QCoro::Task<> {
            auto applying = store->apply(item, mode, stageIndex, source, target, silent);
            co_await applying;
            done = true;
        };
        auto task = run();
        int waited = 0;
        QElapsedTimer limit;
        limit.start();
        // Two kinds of time run here. Real work gets real time, at most 30 seconds; the fake
        // scheduler moves one millisecond per turn, and only while something is pending. The steps
        // counted are thus the length of the wait: 180 for the pause before recording. A task that
        // does not end in time gives -1, which no test accepts.
        while (!done && limit.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!done && scheduler.pendingCount() > 0) {
                scheduler.advance(1);
                ++waited;
            }
        }
        return done ? waited : -1;
    }

    // Blocks in an event loop until the task ends. Nothing here moves the fake scheduler, so a
    // task that waits on it belongs in apply(), which does.
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    QList<QJsonObject> events() const { return network.sent(QStringLiteral("app_wallpaper_apply")); }
    QString toast() const { return store->statusToastText(); }
    // Displays count from 1, as in the connector names FAKE-1, FAKE-2 and so on. A display without
    // a known picture gives an empty string.
    QString shown(int display) const
    {
        return desktopPictures.shown(QStringLiteral("FAKE-%1").arg(display)).value_or(QString());
    }
};

// A desktop whose last two flags are chosen by the test: following the hours of the day, and
// following light and dark. The first three stay on, so a difference between two tests comes from
// these two.
DesktopCapabilities following(bool day, bool appearance)
{
    return DesktopCapabilities{true, true, true, day, appearance};
}

} // namespace

// The slots share no members: each test that needs a store makes its own fixture, and so its own
// home, clock and doubles. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- rules -------------------------------------------------------------

    void stageOfTheMoment_data()
    {
        QTest::addColumn<QList<double>>("hours");
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("expected");
        // Before the first hour the last stage of the evening still holds: 05:00 is 5.0, below
        // 6.5, so the answer wraps to the stage at 20.5, index 3. A stage begins exactly at its
        // hour, which the rows at 06:30 and 12:00 pin down.
        QTest::newRow("05:00 before the first") << kHours << "05:00" << 3;
        QTest::newRow("06:30 at the first") << kHours << "06:30" << 0;
        QTest::newRow("11:59") << kHours << "11:59" << 0;
        QTest::newRow("12:00") << kHours << "12:00" << 1;
        QTest::newRow("23:59") << kHours << "23:59" << 3;
        // The answer is a position in the catalog's own order. At 13:00 the latest hour already
        // reached is 12, which stands at position 2 although it would be second in a sorted list.
        QTest::newRow("catalog order unsorted") << QList<double>{18, 6.5, 12} << "13:00" << 2;
        // Two stages share hour 12, at positions 1 and 2. At 12:00 the later position wins; a
        // minute before, neither has begun and the stage at 6 holds.
        QTest::newRow("equal hours: the later one") << QList<double>{6, 12, 12, 18} << "12:00" << 2;
        QTest::newRow("equal hours, before") << QList<double>{6, 12, 12, 18} << "11:59" << 0;
    }

    void stageOfTheMoment()
    {
        QFETCH(QList<double>, hours);
        QFETCH(QString, at);
        QFETCH(int, expected);
        WallpaperItem item;
        item.mode = WallpaperMode::solar;
        item.stages = solarStages(hours);
        QCOMPARE(StageRules::stageIndexFor(item, QTime::fromString(at, "HH:mm"), std::nullopt), expected);
    }

    // For an appearance wallpaper the desktop's light or dark picks the stage, and an unknown
    // appearance counts as light. At 12:00 the hours 12 and 0 would give stage 0; dark gives 1, so
    // the hour plays no part. Dark with a single stage falls back to 0, since there is no second
    // one.
    void stageOfTheAppearance()
    {
        WallpaperItem one;
        one.mode = WallpaperMode::appearance;
        one.stages = solarStages({12});
        WallpaperItem two = one;
        two.stages = solarStages({12, 0});
        const std::optional<QString> dark = QStringLiteral("Dark");
        QCOMPARE(StageRules::stageIndexFor(one, QTime(12, 0), dark), 0);
        QCOMPARE(StageRules::stageIndexFor(two, QTime(12, 0), dark), 1);
        QCOMPARE(StageRules::stageIndexFor(two, QTime(12, 0), std::nullopt), 0);
        QCOMPARE(StageRules::stageIndexFor(two, QTime(12, 0), QStringLiteral("Light")), 0);
        // An item without stages still gives 0 and not an error, so a caller has to check for
        // stages itself before using the index.
        WallpaperItem none;
        none.mode = WallpaperMode::solar;
        QCOMPARE(StageRules::stageIndexFor(none, QTime(12, 0), dark), 0);

        // The store reads the desktop's appearance (and its clock's zone).
        Fixture f;
        WallpaperManager &store = f.build();
        QCOMPARE(store.currentStageIndex(two, f.clock.now()), 0);
        f.appearance.setDark(true);
        QCOMPARE(store.currentStageIndex(two, f.clock.now()), 1);
    }

    void kindsAndPaths_data()
    {
        // Enum values travel as int through the table and are cast back in the test, which also
        // makes a failed comparison print plain numbers.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("expectedKind");
        QTest::addColumn<int>("expectedPath");
        using K = StageRules::WallpaperKind;
        using P = ApplyRules::ApplyPath;
        const int dyn = int(ApplyMode::dynamic), locked = int(ApplyMode::lockedStage);
        const int native = int(SwitchEngineMode::macOSNative), clock = int(SwitchEngineMode::appClock);
        // The rows show the order of the choices. A static photo stays one even if a locked stage
        // was asked; after that, a locked stage wins over the engine; appearance ignores the
        // engine; and only for a dynamic solar wallpaper does the engine choose between the native
        // and the app-clock path.
        QTest::newRow("static, locked asked")
            << int(Kind::staticPhoto) << locked << clock << int(K::staticPhoto) << int(P::staticPhoto);
        QTest::newRow("no mode, 1 stage")
            << int(Kind::noModeOne) << dyn << native << int(K::staticPhoto) << int(P::staticPhoto);
        QTest::newRow("no mode, 2 stages")
            << int(Kind::noModeTwo) << dyn << native << int(K::solar) << int(P::solarNative);
        QTest::newRow("solar, clock") << int(Kind::solar) << dyn << clock << int(K::solar) << int(P::solarAppClock);
        QTest::newRow("solar, locked") << int(Kind::solar) << locked << native << int(K::solar) << int(P::lockedStage);
        QTest::newRow("appearance, clock")
            << int(Kind::appearance) << dyn << clock << int(K::appearance) << int(P::appearance);
        QTest::newRow("appearance, locked")
            << int(Kind::appearance) << locked << clock << int(K::appearance) << int(P::lockedStage);
    }

    void kindsAndPaths()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, engine);
        QFETCH(int, expectedKind);
        QFETCH(int, expectedPath);
        // Only the item's fields matter here, but wallpaper() also writes its HEIC, and this gives
        // it a folder that goes away with the row.
        QTemporaryDir dir;
        const WallpaperItem item = wallpaper(QStringLiteral("w"), Kind(kind), dir.path());
        QCOMPARE(int(StageRules::kindOf(item)), expectedKind);
        QCOMPARE(int(ApplyRules::applyPath(StageRules::kindOf(item), ApplyMode(mode), SwitchEngineMode(engine))),
                 expectedPath);
    }

    void displayNames()
    {
        const auto display = [](int position, const QString &name) {
            return FakeDisplays::makeDisplay(position, name);
        };
        // Three displays share one name and one has none, which are the two cases where a
        // display's own name cannot serve as its key.
        const QList<DisplayInfo> list{display(1, "Studio Display"), display(2, ""), display(3, "Studio Display"),
                                      display(4, "Studio Display")};
        const QList<DisplayTarget> en = DisplayRules::displayTargets(list, true);
        QStringList names;
        for (const DisplayTarget &target : en) {
            // The name doubles as the id, and the saved assignments use it as their key, so two
            // displays must never end up with the same one.
            QCOMPARE(target.id, target.name);
            names.append(target.name);
        }
        // The nameless display is numbered by its place in the list, hence "Display 2". Equal
        // names are numbered among themselves: the first keeps its name, and those in third and
        // fourth place become (2) and (3), not (3) and (4).
        QCOMPARE(names, QStringList({"Studio Display", "Display 2", "Studio Display (2)", "Studio Display (3)"}));
        QCOMPARE(en[2].screenNumber, list[2].screenNumber);
        QCOMPARE(DisplayRules::displayTargets(list, false)[1].name, QStringLiteral("显示器 2"));
        // A display missing from the list: its own name, else "Display".
        QCOMPARE(DisplayRules::displayName(list[3], en), QStringLiteral("Studio Display (3)"));
        QCOMPARE(DisplayRules::displayName(display(9, "LG"), en), QStringLiteral("LG"));
        QCOMPARE(DisplayRules::displayName(display(9, ""), en), QStringLiteral("Display"));
    }

    void picturesInsideFolders()
    {
        // The check works on cleaned paths: "x/../a.jpg" is still inside, and a slash at the end
        // of the folder makes no difference.
        QVERIFY(DisplayRules::isInsideFolder("/d/Qiro/extracted/a.jpg", "/d/Qiro/extracted"));
        QVERIFY(DisplayRules::isInsideFolder("/d/Qiro/extracted/x/../a.jpg", "/d/Qiro/extracted/"));
        // The two steps up lead from /d/Qiro/extracted to /d, so the path ends as /d/etc/passwd. A
        // comparison of the raw text would have found the folder's name at its start and let it
        // through.
        QVERIFY(!DisplayRules::isInsideFolder("/d/Qiro/extracted/../../etc/passwd", "/d/Qiro/extracted"));
        QVERIFY(!DisplayRules::isInsideFolder("/d/Qiro/extracted", "/d/Qiro/extracted"));
        // "/d/Qiro" is the beginning of "/d/Qiro-Dev" as text but not as a folder, so the match
        // has to end at a slash. The other refusals are the folder itself, relative paths and an
        // empty folder, which contains nothing.
        QVERIFY(!DisplayRules::isInsideFolder("/d/Qiro-Dev/extracted/a.jpg", "/d/Qiro"));
        QVERIFY(!DisplayRules::isInsideFolder("relative/a.jpg", "relative"));
        QVERIFY(!DisplayRules::isInsideFolder("/a.jpg", ""));
    }

    // ---- stage stills ------------------------------------------------------

    void extractionClampsAndNames()
    {
        QTemporaryDir dir;
        const QString heic = dir.filePath("w.heic");
        QVERIFY(writeTestHeic(heic, 4, QSize(32, 18)));
        // Not created beforehand: the first extraction makes the folder itself.
        const QString out = dir.filePath("extracted");

        // Four frames are numbered 0 to 3. Stage 7 is clamped to frame 3 for the picture, but the
        // file keeps the number asked for; likewise -1 shows frame 0 under the name
        // lake_stage_-1.jpg. A caller that wants the clamped number in the name must clamp first,
        // as the store does for a locked stage.
        const Result<QString> seven = StageFrames::extractFrameSync(heic, out, "lake", 7);
        QVERIFY(seven);
        QCOMPARE(*seven, out + "/lake_stage_7.jpg");
        VERIFY_COLOUR(centreOf(*seven), testFrameColor(3));
        const Result<QString> negative = StageFrames::extractFrameSync(heic, out, "lake", -1);
        QVERIFY(negative);
        QCOMPARE(*negative, out + "/lake_stage_-1.jpg");
        VERIFY_COLOUR(centreOf(*negative), testFrameColor(0));

        // A still once made is used as it is: the HEIC file is not opened.
        QVERIFY(QFile::remove(heic));
        QCOMPARE(StageFrames::extractFrameSync(heic, out, "lake", 7).value(), *seven);

        // Stage 2 has no still yet, so this time the HEIC is needed, and it has just been removed.
        // Stage 7 with the same arguments succeeded a moment ago from its finished still.
        const Result<QString> unreadable = StageFrames::extractFrameSync(heic, out, "lake", 2);
        QVERIFY(!unreadable);
        QCOMPARE(unreadable.error().domain, QStringLiteral("Qiro"));
        QCOMPARE(unreadable.error().code, 101);
        QCOMPARE(unreadable.error().description, QStringLiteral("Unable to read HEIC image source"));

        // An id from the network never becomes part of a path.
        for (const QString &id : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("a/b")}) {
            // The HEIC is gone at this point, yet the error is about the input and not the
            // unreadable image: the id is checked before any file is touched.
            const Result<QString> unsafe = StageFrames::extractFrameSync(heic, out, id, 0);
            QVERIFY(!unsafe);
            QCOMPARE(unsafe.error().domain, WallpaperError::inputDomain);
        }
        // Only the stills for 7 and -1 are there; the failed extraction and the refused ids have
        // left no file behind.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
    }

    // A still is complete under its name or not there: two extractions of
    // one stage at once both succeed and leave one whole still; a failed
    // write leaves nothing that a later extraction would trust.
    void extractionsAtOnceLeaveOneWholeStill()
    {
        QTemporaryDir dir;
        const QString heic = dir.filePath("w.heic");
        QVERIFY(writeTestHeic(heic, 3, QSize(320, 180)));
        const QString out = dir.filePath("extracted");

        // Eight runs ask for the same stage from the thread pool, so several can find the still
        // missing at the same time and start making it. Each must report success with the same
        // path, whichever of them got its file into place.
        QList<QFuture<Result<QString>>> runs;
        for (int i = 0; i < 8; ++i)
            runs.append(QtConcurrent::run(&StageFrames::extractFrameSync, heic, out, QStringLiteral("w"), 2));
        for (QFuture<Result<QString>> &run : runs) {
            const Result<QString> still = run.result();
            QVERIFY(still);
            QCOMPARE(*still, out + "/w_stage_2.jpg");
        }
        VERIFY_COLOUR(centreOf(out + "/w_stage_2.jpg"), testFrameColor(2));
        // Hidden files are listed too, so a temporary file left over under a name starting with a
        // dot would show up here.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"w_stage_2.jpg"});
    }

    void failedStillLeavesNothing()
    {
        QTemporaryDir dir;
        const QString heic = dir.filePath("w.heic");
        QVERIFY(writeTestHeic(heic, 3, QSize(32, 18)));
        const QString out = dir.filePath("extracted");
        QVERIFY(QDir().mkpath(out));

        // Something that is not a still under its name is never trusted.
        QVERIFY(QDir().mkpath(out + "/w_stage_0.jpg"));
        const Result<QString> blocked = StageFrames::extractFrameSync(heic, out, "w", 0);
        QVERIFY(!blocked);
        QCOMPARE(blocked.error().code, 103);
        QCOMPARE(blocked.error().description, QStringLiteral("Unable to create static cache image"));
        QVERIFY(QDir(out + "/w_stage_0.jpg").removeRecursively());
        // With the obstacle gone the same call works, so the failure was not remembered, and the
        // listing shows that it left no temporary file.
        QVERIFY(StageFrames::extractFrameSync(heic, out, "w", 0));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"w_stage_0.jpg"});

        // A folder that cannot be written (where permissions bind: not for
        // root, which these checks may run as).
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::ExeOwner));
        // Root may write in spite of the permissions, and then the extraction would rightly
        // succeed, so the failure is expected only where the folder really refuses.
        if (!QFileInfo(out).isWritable()) {
            const Result<QString> failed = StageFrames::extractFrameSync(heic, out, "w", 1);
            QVERIFY(!failed);
            QCOMPARE(failed.error().code, 103);
            QVERIFY(!QFileInfo::exists(out + "/w_stage_1.jpg"));
        }
        // Write access comes back before the retry, and the temporary folder needs it as well to
        // be able to remove its contents at the end.
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Result<QString> again = StageFrames::extractFrameSync(heic, out, "w", 1);
        QVERIFY(again);
        VERIFY_COLOUR(centreOf(*again), testFrameColor(1));
    }

    // ---- applying ----------------------------------------------------------

    void staticIsRecordedAsLockedZero()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        const WallpaperItem item = f.item("still", Kind::staticPhoto);
        // Stage 3 is asked of a wallpaper with one stage. The static path ignores the number and
        // records a locked stage 0, and it does not wait on the scheduler.
        QCOMPARE(f.apply(item, ApplyMode::lockedStage, 3), 0);
        QCOMPARE(f.desktopPictures.calls.size(), 1);
        // A static photo is handed to the desktop as the cached HEIC itself; no still is made for
        // it, unlike a locked stage of a solar wallpaper.
        QCOMPARE(f.desktopPictures.calls[0].file, store.localHEICURL(item));
        QCOMPARE(f.desktopPictures.calls[0].connectors, QStringList{"FAKE-1"});
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("still"));
        QCOMPARE(store.activeApplyMode(), ApplyMode::lockedStage);
        QCOMPARE(store.lockedStageIndex(), std::optional<int>(0));
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(0));
        QCOMPARE(f.toast(), QStringLiteral("Applied wallpaper: Lake"));
        QCOMPARE(store.applyingWallpaperID(), std::nullopt);
        QCOMPARE(store.screenAssignments(), (QMap<QString, QString>{{"Display 1", "still"}}));
        // value(0) gives an empty object if no event was sent, so the comparisons below fail with
        // a message instead of reading past the end of the list.
        const QJsonObject event = f.events().value(0);
        QCOMPARE(event.value("mode").toString(), QStringLiteral("locked_stage"));
        QCOMPARE(event.value("engine").toString(), QStringLiteral("native"));
        // Flags travel as the strings "0" and "1". The apply itself had to fetch the file, so it
        // was not cached.
        QCOMPARE(event.value("was_cached").toString(), QStringLiteral("0"));
        QCOMPARE(event.value("display_scope").toString(), QStringLiteral("all"));
        QCOMPARE(event.value("source").toString(), QStringLiteral("gallery"));
        QCOMPARE(event.value("wallpaper_id").toString(), QStringLiteral("still"));
        QCOMPARE(event.value("vol").toString(), QStringLiteral("VOL.3"));
        QCOMPARE(event.value("lang").toString(), QStringLiteral("en"));
    }

    void lockedStageClamps_data()
    {
        // A QVariant so that a row can say "no stage asked" with an invalid value, which a plain
        // int could not tell from a number.
        QTest::addColumn<QVariant>("asked");
        QTest::addColumn<int>("locked");
        QTest::addColumn<QString>("message");
        QTest::newRow("past the last") << QVariant(9) << 3 << "Applied wallpaper: Lake · Night";
        QTest::newRow("negative") << QVariant(-2) << 0 << "Applied wallpaper: Lake · Dawn";
        // Without a number the wallpaper's hero stage is taken: index 2, whose English label is
        // Dusk.
        QTest::newRow("none: the hero") << QVariant() << 2 << "Applied wallpaper: Lake · Dusk";
    }

    void lockedStageClamps()
    {
        QFETCH(QVariant, asked);
        QFETCH(int, locked);
        QFETCH(QString, message);
        Fixture f;
        WallpaperManager &store = f.build();
        const WallpaperItem item = f.item("lake", Kind::solar);
        QCOMPARE(f.apply(item, ApplyMode::lockedStage, asked.isValid() ? std::optional(asked.toInt()) : std::nullopt),
                 0);
        QCOMPARE(f.desktopPictures.calls.size(), 1);
        // The still bears the clamped number, so asking for 9 gives lake_stage_3.jpg: the store
        // clamps before it extracts. StageFrames called directly with 7 would keep the 7 in the
        // name.
        QCOMPARE(f.desktopPictures.calls[0].file, f.still("lake", locked));
        VERIFY_COLOUR(centreOf(f.still("lake", locked)), testFrameColor(locked));
        QCOMPARE(store.activeApplyMode(), ApplyMode::lockedStage);
        QCOMPARE(store.lockedStageIndex(), std::optional<int>(locked));
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(locked));
        QCOMPARE(f.toast(), message);
        // Stills count towards the cache.
        QVERIFY(store.totalCacheBytes() > QFileInfo(store.localHEICURL(item)).size());
    }

    void appClockShowsTheStillOfNow()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem item = f.item("lake", Kind::solar);
        QCOMPARE(f.apply(item), 0);
        QCOMPARE(f.desktopPictures.calls.last().file, f.still("lake", 0)); // 09:30: the 6.5 stage
        QCOMPARE(store.activeApplyMode(), ApplyMode::dynamic);
        QCOMPARE(store.lockedStageIndex(), std::nullopt);
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(0));
        QCOMPARE(f.toast(), QStringLiteral("Applied dynamic wallpaper: Lake (Dawn)"));
        QCOMPARE(f.events().last().value("engine").toString(), QStringLiteral("clock"));

        // The language changes on a running store, and the next message and event already use it:
        // both read it when they are made.
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        // 19:00 lies between the hours 18 and 20.5, so the stage is 2, with the Chinese label of
        // dusk in the message.
        f.clock.set(QDateTime(kStart.date(), QTime(19, 0), QTimeZone::utc()));
        // The file is in the cache by now, and the wait is still 0: the app-clock path has no
        // pause either way.
        QCOMPARE(f.apply(item), 0);
        QCOMPARE(f.desktopPictures.calls.last().file, f.still("lake", 2));
        QCOMPARE(f.toast(), QStringLiteral("已设为动态壁纸：湖（当前：黄昏）"));
        QCOMPARE(f.events().last().value("lang").toString(), QStringLiteral("zh"));
    }

    // Under the native engine a desktop that follows the day gets every
    // stage's still with its hour; the clock then leaves it alone.
    void nativeSolarOnAFollowingDesktop()
    {
        Fixture f;
        f.desktopPictures.setCapabilities(following(true, true));
        WallpaperManager &store = f.build();
        const WallpaperItem item = f.item("lake", Kind::solar);
        QCOMPARE(f.apply(item), 0);
        QCOMPARE(f.desktopPictures.calls.size(), 1);
        // One call carries all four stages. The desktop gets the source file for reference and,
        // for each stage, a still with its hour, so it can switch without the app.
        const FakeDesktopPictures::Call call = f.desktopPictures.calls[0];
        QCOMPARE(call.kind, FakeDesktopPictures::Call::Kind::dynamic);
        QCOMPARE(call.dynamic->kind, DynamicDesktopPicture::Kind::solar);
        QCOMPARE(call.dynamic->source, store.localHEICURL(item));
        QCOMPARE(call.dynamic->stills.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(call.dynamic->stills[i].file, f.still("lake", i));
            QCOMPARE(call.dynamic->stills[i].hour, kHours[i]);
            VERIFY_COLOUR(centreOf(call.dynamic->stills[i].file), testFrameColor(i));
        }
        QCOMPARE(f.toast(), QStringLiteral("Set as Dynamic Wallpaper: Lake"));
        // The stage of now is recorded although the desktop does the switching, so the store can
        // still tell which one is showing.
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(0));
        QCOMPARE(f.shown(1), store.localHEICURL(item));

        // At 13:00 stage 1 is due and the evaluation is forced, yet no second call follows. A
        // still set here would replace the dynamic picture and end the desktop's own switching.
        f.clock.set(QDateTime(kStart.date(), QTime(13, 0), QTimeZone::utc()));
        f.run(store.evaluateClockSwitchIfNeeded(true));
        QCOMPARE(f.desktopPictures.calls.size(), 1);
    }

    // Elsewhere the native engine shows the still of now and the clock keeps
    // it current, as it does under the app-clock engine.
    void nativeSolarElsewhereKeptCurrent()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        const WallpaperItem item = f.item("lake", Kind::solar);
        // The clock looks the active wallpaper up by its id in the catalog; with an empty list it
        // would find nothing and change nothing.
        store.setCurrentCatalog({item});
        QCOMPARE(f.apply(item), 0);
        QCOMPARE(f.desktopPictures.calls.last().kind, FakeDesktopPictures::Call::Kind::set);
        QCOMPARE(f.desktopPictures.calls.last().file, f.still("lake", 0));
        // The message is that of the native engine even though a plain still was set: the path
        // decides the wording, and the desktop's abilities decide how the picture is set.
        QCOMPARE(f.toast(), QStringLiteral("Set as Dynamic Wallpaper: Lake"));

        // 12:00 is exactly the hour of stage 1, so it is due, and a change of stage needs no
        // force.
        f.clock.set(QDateTime(kStart.date(), QTime(12, 0), QTimeZone::utc()));
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(f.shown(1), f.still("lake", 1));
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(1));
    }

    void appearanceFollowsTheDesktopsLightAndDark()
    {
        {
            Fixture f;
            // Following the day is off and following the appearance is on, which shows that an
            // appearance wallpaper needs only the second to be handed over whole.
            f.desktopPictures.setCapabilities(following(false, true));
            f.build();
            const WallpaperItem coast = f.item("coast", Kind::appearance);
            f.store->setCurrentCatalog({coast});
            QCOMPARE(f.apply(coast), 0);
            const FakeDesktopPictures::Call call = f.desktopPictures.calls.value(0);
            QCOMPARE(call.kind, FakeDesktopPictures::Call::Kind::dynamic);
            QCOMPARE(call.dynamic->kind, DynamicDesktopPicture::Kind::appearance);
            QCOMPARE(call.dynamic->stills.size(), 2);
            VERIFY_COLOUR(centreOf(call.dynamic->stills[0].file), testFrameColor(0));
            VERIFY_COLOUR(centreOf(call.dynamic->stills[1].file), testFrameColor(1));
            QCOMPARE(f.toast(), QStringLiteral("Set as Light & Dark wallpaper: Lake"));
            // The desktop switches by itself: an appearance change sets nothing.
            f.appearance.setDark(true);
            f.run(f.store->evaluateAppearanceSwitchIfNeeded());
            QCOMPARE(f.desktopPictures.calls.size(), 1);
        }
        // The second half uses a desktop without these abilities. The first fixture has left its
        // scope by now, so its home is gone before this one is made. Here the app itself must set
        // the other still on each change, in both directions.
        Fixture f;
        WallpaperManager &store = f.build();
        const WallpaperItem item = f.item("coast", Kind::appearance);
        store.setCurrentCatalog({item});
        QCOMPARE(f.apply(item), 0);
        QCOMPARE(f.shown(1), f.still("coast", 0));
        f.appearance.setDark(true);
        f.run(store.evaluateAppearanceSwitchIfNeeded());
        QCOMPARE(f.shown(1), f.still("coast", 1));
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(1));
        f.appearance.setDark(false);
        f.run(store.evaluateAppearanceSwitchIfNeeded());
        QCOMPARE(f.shown(1), f.still("coast", 0));
    }

    // 180 ms before the state is written: only on the appearance and native
    // solar paths, only for a file already cached, only with messages.
    void pauseOnlyWhereDue_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("appClock");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("pause");
        const int dyn = int(ApplyMode::dynamic), locked = int(ApplyMode::lockedStage);
        QTest::newRow("appearance, cached") << int(Kind::appearance) << dyn << false << true << false << 180;
        QTest::newRow("native solar, cached") << int(Kind::solar) << dyn << false << true << false << 180;
        QTest::newRow("native solar, downloaded") << int(Kind::solar) << dyn << false << false << false << 0;
        QTest::newRow("native solar, silent") << int(Kind::solar) << dyn << false << true << true << 0;
        QTest::newRow("app clock, cached") << int(Kind::solar) << dyn << true << true << false << 0;
        QTest::newRow("locked, cached") << int(Kind::solar) << locked << false << true << false << 0;
        QTest::newRow("static, cached") << int(Kind::staticPhoto) << dyn << false << true << false << 0;
    }

    void pauseOnlyWhereDue()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(bool, appClock);
        QFETCH(bool, cached);
        QFETCH(bool, silent);
        QFETCH(int, pause);
        Fixture f;
        WallpaperManager &store = f.build();
        if (appClock)
            store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem item = f.item("w", Kind(kind));
        // This has to come after build(), since the cache path comes from the store. It lets the
        // apply find the file without having fetched it itself, which is what makes the pause due.
        if (cached)
            f.cache(item);
        // The pause is measured exactly: an apply that waited a millisecond more or less than the
        // row says fails. The state is then compared after the end, so a silent apply must record
        // as fully as a loud one and differ in its message.
        QCOMPARE(f.apply(item, ApplyMode(mode), {}, "gallery", {}, silent), pause);
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("w"));
        QCOMPARE(f.events().last().value("was_cached").toString(), cached ? QString("1") : QString("0"));
        QCOMPARE(f.toast().isEmpty(), silent);
    }

    void failuresAreReportedUnlessSilent()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        // The source file exists, but an item marked as imported is looked up among the imports,
        // where this id is not found, and so the apply fails before any picture is set.
        WallpaperItem missing = f.item("gone", Kind::solar);
        missing.isLocalImport = true; // not one of the imports: no file
        // 0 means that the silent apply ended, not that it succeeded. No message, no active
        // wallpaper and no event may remain, and the applying id must be cleared, since it would
        // otherwise still name an apply that is over.
        QCOMPARE(f.apply(missing, ApplyMode::dynamic, {}, "auto_rotate", {}, true), 0);
        QCOMPARE(f.toast(), QString());
        QCOMPARE(store.applyingWallpaperID(), std::nullopt);
        QCOMPARE(store.activeWallpaperID(), std::nullopt);
        QVERIFY(f.events().isEmpty());

        f.apply(missing);
        QCOMPARE(f.toast(),
                 QStringLiteral("Apply failed: Imported local wallpaper file is missing. Please re-import."));
        QVERIFY(store.statusToastIsError());
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        f.apply(missing);
        QCOMPARE(f.toast(), QStringLiteral("应用失败：本地导入的壁纸文件不存在，请重新导入"));
        QVERIFY(f.desktopPictures.calls.isEmpty());

        // An id that is no safe file name never reaches a path.
        WallpaperItem unsafe = f.item("../x", Kind::staticPhoto);
        // The text after the prefix is left open, as the refusal can come from more than one
        // place. What counts is that nothing was set and no file appeared outside the wallpapers
        // folder.
        f.apply(unsafe);
        QVERIFY(f.toast().startsWith(QStringLiteral("应用失败：")));
        QVERIFY(f.desktopPictures.calls.isEmpty());
        QVERIFY(!QFileInfo::exists(store.wallpapersDir() + "/../x"));
    }

    void threeDisplaysFailingOnTheSecond()
    {
        Fixture f(3);
        WallpaperManager &store = f.build();
        // Known old pictures make it visible which displays were reached before the failure.
        for (int i = 1; i <= 3; ++i)
            f.desktopPictures.setShown(QStringLiteral("FAKE-%1").arg(i), "/old.jpg");
        // Displays are set one after another and the first failure stops the rest. Display 1
        // therefore keeps the new picture, with no way back to the old one, while 2 and 3 still
        // show theirs. The store records nothing, since the wallpaper is not on all the displays
        // asked for.
        f.desktopPictures.failOnDisplaySet(2);
        const WallpaperItem item = f.item("still", Kind::staticPhoto);
        QCOMPARE(f.apply(item), 0);
        QCOMPARE(f.shown(1), store.localHEICURL(item));
        QCOMPARE(f.shown(2), QStringLiteral("/old.jpg"));
        QCOMPARE(f.shown(3), QStringLiteral("/old.jpg"));
        QVERIFY(f.toast().startsWith(QStringLiteral("Apply failed: ")));
        QVERIFY(f.toast().endsWith(QStringLiteral("scripted failure")));
        QCOMPARE(f.siblings.posted.size(), 1); // claimed before setting
        QCOMPARE(store.activeWallpaperID(), std::nullopt);
        QVERIFY(store.screenAssignments().isEmpty());
        QVERIFY(f.events().isEmpty());
    }

    void noDisplayToSetStillClaims()
    {
        // Having no display to set is not an error: the apply runs to its end, claims the desktop
        // and is reported, but no picture is set.
        Fixture f(0);
        WallpaperManager &store = f.build();
        store.setApplyToAllScreens(false);
        QCOMPARE(f.apply(f.item("still", Kind::staticPhoto)), 0);
        QVERIFY(f.desktopPictures.calls.isEmpty());
        QCOMPARE(f.siblings.posted, QStringList{DisplayTracker::claimSender()});
        // The apply succeeds; without a main display nothing is recorded.
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("still"));
        QVERIFY(store.screenAssignments().isEmpty());
        QCOMPARE(f.events().last().value("display_scope").toString(), QStringLiteral("main"));
    }

    void displaysNamesAndAssignments()
    {
        Fixture f(3);
        WallpaperManager &store = f.build();
        QCOMPARE(store.connectedScreens().size(), 3);
        const WallpaperItem lake = f.item("lake", Kind::staticPhoto);
        // Counting starts after the store is built, so the writes of its setup do not count and
        // the apply alone is measured.
        FileWriteCounter writes(Settings::filePath());
        QCOMPARE(f.apply(lake), 0);
        QCOMPARE(store.screenAssignments(),
                 (QMap<QString, QString>{{"Display 1", "lake"}, {"Display 2", "lake"}, {"Display 3", "lake"}}));
        QCOMPARE(Settings().value("screenAssignments_v1").toMap().size(), 3);
        // The displays, the wallpaper, its mode and stage: one write.
        QCOMPARE(writes.count(), 1);

        // One display: it alone is recorded and named; apply-to-all goes off
        // for good.
        const WallpaperItem dunes = f.item("dunes", Kind::staticPhoto);
        // The list follows the order of the displays, so index 1 is Display 2 on FAKE-2.
        const DisplayTarget second = store.connectedScreens()[1];
        QCOMPARE(store.screen(second)->connector, QStringLiteral("FAKE-2"));
        QCOMPARE(f.apply(dunes, ApplyMode::dynamic, {}, "gallery_single_display", second), 0);
        QCOMPARE(f.desktopPictures.calls.last().connectors, QStringList{"FAKE-2"});
        QCOMPARE(f.toast(), QStringLiteral("Set on Display 2: Lake"));
        // Choosing a single display also changes the setting, so the next apply without a target
        // goes to the main display and not to all of them.
        QVERIFY(!store.applyToAllScreens());
        QCOMPARE(store.screenAssignments().value("Display 2"), QStringLiteral("dunes"));
        // The new assignment is merged into the old ones: the displays that were not touched keep
        // theirs.
        QCOMPARE(store.screenAssignments().value("Display 1"), QStringLiteral("lake"));
        QCOMPARE(f.events().last().value("display_scope").toString(), QStringLiteral("single_display"));

        // Without a target and apply-to-all off: the main display.
        QCOMPARE(f.apply(dunes), 0);
        QCOMPARE(f.desktopPictures.calls.last().connectors, QStringList{"FAKE-1"});
        QCOMPARE(store.screenAssignments().value("Display 1"), QStringLiteral("dunes"));

        // Titles only for wallpapers the store knows (catalog list, imports).
        QCOMPARE(store.assignedWallpaperTitle("Display 3", true), std::nullopt);
        store.setCurrentCatalog({lake, dunes});
        QCOMPARE(store.assignedWallpaperTitle("Display 3", true), std::optional<QString>("VOL.3 · Lake"));
        QCOMPARE(store.assignedWallpaperTitle("Display 3", false), std::optional<QString>("VOL.3 · 湖"));
        QCOMPARE(store.assignedWallpaperTitle("Display 9", true), std::nullopt);
        WallpaperItem imported = lake;
        imported.isLocalImport = true;
        imported.title = QStringLiteral("IMG_1024");
        imported.titleEn.reset();
        // An import shows its plain title, without the volume in front. With no English title it
        // falls back to the only one it has.
        QCOMPARE(DisplayRules::assignedTitle(imported, true), QStringLiteral("IMG_1024"));

        // A failure still leaves apply-to-all off; a display that is gone
        // fails the apply.
        store.setApplyToAllScreens(true);
        // The failure is set to hit the next picture. The setting is switched on just before, so
        // finding it off shows that the single-display apply turns it off before it knows whether
        // setting works.
        f.desktopPictures.failOnDisplaySet(1);
        f.apply(lake, ApplyMode::dynamic, {}, "card_single_display", second);
        QVERIFY(!store.applyToAllScreens());
        DisplayTarget gone = second;
        // The number alone is changed; id and name still match a connected display. The apply
        // fails all the same, so a display is found by its number.
        gone.screenNumber = 12345;
        f.apply(lake, ApplyMode::dynamic, {}, "card_single_display", gone);
        QVERIFY(f.toast().startsWith(QStringLiteral("Apply failed: ")));
    }

    void oneApplyAtATimeAndTheRotationAnchor()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        const WallpaperItem lake = f.item("lake", Kind::staticPhoto);
        const WallpaperItem dunes = f.item("dunes", Kind::staticPhoto);
        // The task starts running at once and is held here unfinished. The applying id is already
        // set when the call returns, and the second apply relies on that to see that it must give
        // way.
        auto first = store.apply(lake, ApplyMode::dynamic, {}, "gallery", {}, false);
        QCOMPARE(store.applyingWallpaperID(), std::optional<QString>("lake"));
        // The refused apply neither fails nor queues up: after the first one ends, "lake" is
        // active and a single event was sent.
        f.run(store.apply(dunes, ApplyMode::dynamic, {}, "gallery", {}, false)); // returns at once
        f.run(std::move(first));
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("lake"));
        QCOMPARE(f.events().size(), 1);

        // The anchor is put two days back so that any move to the present shows. A rotation asked
        // for by hand leaves it alone, another source moves it to now, and with rotation switched
        // off it stays whatever the source.
        const QDateTime anchor = kStart.addDays(-2);
        store.setAutoRotateEnabled(true);
        store.setLastAutoRotateDate(anchor);
        f.apply(dunes, ApplyMode::dynamic, {}, "auto_rotate_manual");
        QCOMPARE(store.lastAutoRotateDate(), std::optional(anchor));
        f.apply(dunes, ApplyMode::dynamic, {}, "menubar");
        QCOMPARE(store.lastAutoRotateDate(), std::optional(f.clock.now()));
        store.setAutoRotateEnabled(false);
        store.setLastAutoRotateDate(anchor);
        f.apply(dunes, ApplyMode::dynamic, {}, "menubar");
        QCOMPARE(store.lastAutoRotateDate(), std::optional(anchor));
    }

    // Apply ends a running preview only once its own picture is set: a
    // failed apply leaves the preview and its saved pictures to be ended as
    // usual.
    void applyDuringAPreview()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        const WallpaperItem previewed = f.item("dunes", Kind::staticPhoto);
        const WallpaperItem lake = f.item("lake", Kind::staticPhoto);
        // The picture the preview must remember. Saved pictures are kept by screen number, so the
        // expected map takes the number from the fake display.
        f.desktopPictures.setShown("FAKE-1", "/mine.jpg");
        f.run(store.startDesktopPreview(previewed, {}, {}));
        const QMap<quint32, QString> saved{{f.displays.displays()[0].screenNumber, "/mine.jpg"}};
        QCOMPARE(store.savedDesktopURLs(), saved);

        // The count starts at this call, not at the preview's own set before it, and the failure
        // is used up by one apply: the next one, below, succeeds.
        f.desktopPictures.failOnDisplaySet(1);
        const QUuid token = store.previewSessionToken();
        f.apply(lake);
        QVERIFY(f.toast().startsWith(QStringLiteral("Apply failed: ")));
        // Item, token and saved pictures are all as before the failed apply, so ending the preview
        // can still bring "/mine.jpg" back. Had the apply cleared them first, the desktop would be
        // left on the previewed picture.
        QCOMPARE(store.savedDesktopURLs(), saved);
        QCOMPARE(store.previewingItem(), std::optional(previewed));
        QCOMPARE(store.previewSessionToken(), token);

        f.apply(lake);
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("lake"));
        QVERIFY(store.savedDesktopURLs().isEmpty());
        QCOMPARE(store.previewingItem(), std::nullopt);
        // A successful apply clears the preview and also changes its token, so the old session can
        // be told from the state after it.
        QVERIFY(store.previewSessionToken() != token);
        QVERIFY(!store.isSwitchingPreview());
    }

    void appClockGuardsAndForce()
    {
        Fixture f;
        WallpaperManager &store = f.build();
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem lake = f.item("lake", Kind::solar);
        store.setCurrentCatalog({lake});
        f.apply(lake);
        const qsizetype calls = f.desktopPictures.calls.size();

        // The same stage: nothing without force; with force the still again.
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(f.desktopPictures.calls.size(), calls);
        f.run(store.evaluateClockSwitchIfNeeded(true));
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);
        QCOMPARE(f.desktopPictures.calls.last().file, f.still("lake", 0));
        QCOMPARE(f.events().size(), 1); // the clock reports nothing

        // A new stage: set, recorded, with a claim; a failure still counts.
        f.clock.set(QDateTime(kStart.date(), QTime(20, 30), QTimeZone::utc()));
        f.desktopPictures.failOnDisplaySet(1);
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(store.currentAppliedStageIndex(), std::optional<int>(3));
        QCOMPARE(f.desktopPictures.calls.size(), calls + 2);
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(f.desktopPictures.calls.size(), calls + 2);

        // Each guard keeps the desktop as it is, even with force.
        const auto untouched = [&](const char *why) {
            const qsizetype before = f.desktopPictures.calls.size();
            f.run(store.evaluateClockSwitchIfNeeded(true));
            QVERIFY2(f.desktopPictures.calls.size() == before, why);
        };
        // The preview is put into the store's state directly, with no picture set. Each case is
        // undone before the next one, since a guard left standing would hide whether the following
        // one works.
        StoreTestAccess::setPreview(store, lake, {}, false);
        untouched("preview");
        StoreTestAccess::setPreview(store, std::nullopt, {}, false);
        f.siblings.receiveClaim("org.example.sibling");
        // The claim reaches the store through the event loop, so the test waits for the yield
        // before it evaluates.
        QTRY_VERIFY(store.yieldedDesktopControl());
        untouched("yielded");
        f.apply(lake, ApplyMode::lockedStage, 1); // claims the desktop back
        QVERIFY(!store.yieldedDesktopControl());
        untouched("locked stage");
        f.apply(lake);
        store.setCurrentCatalog({});
        untouched("not known");
        store.setCurrentCatalog({lake});
        // The HEIC goes but the stills made from it stay in the extracted folder. The clock leaves
        // the desktop alone all the same, so a finished still does not stand in for the
        // wallpaper's own file.
        QVERIFY(QFile::remove(store.localHEICURL(lake)));
        untouched("no valid file");
        const WallpaperItem still = f.item("still", Kind::staticPhoto);
        store.setCurrentCatalog({lake, still});
        f.apply(still);
        // A static photo is recorded as locked, and that guard would already stop the clock.
        // Forcing the mode to dynamic gets past it, so what remains is the check of the
        // wallpaper's kind.
        store.setActiveApplyMode(ApplyMode::dynamic);
        untouched("static");
        store.setEngineMode(SwitchEngineMode::macOSNative);
        f.desktopPictures.setCapabilities(following(true, true));
        // This apply fetches again the file removed above, so the missing file cannot be what
        // holds the clock back here.
        f.apply(lake);
        untouched("native engine on a desktop that follows the day");
    }

    // A wallpaper applied to one display is switched there, not on the main
    // display, which keeps its own.
    void appClockStaysOnTheWallpapersDisplays()
    {
        Fixture f(3);
        WallpaperManager &store = f.build();
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem lake = f.item("lake", Kind::solar);
        store.setCurrentCatalog({lake});
        // This goes to all three displays, and the next apply replaces it on the second. The main
        // display thus shows something other than the active wallpaper, which is the case where a
        // switch could land in the wrong place.
        f.apply(f.item("dunes", Kind::staticPhoto));
        f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", store.connectedScreens()[1]);
        f.clock.set(QDateTime(kStart.date(), QTime(12, 30), QTimeZone::utc()));
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(f.desktopPictures.calls.last().connectors, QStringList{"FAKE-2"});
        QCOMPARE(f.shown(2), f.still("lake", 1));
        // Building the item again gives the same id and so the same cache path; its HEIC is not
        // written a second time.
        QCOMPARE(f.shown(1), store.localHEICURL(f.item("dunes", Kind::staticPhoto)));
    }

    // Each display keeps its own wallpaper at the stage of now, not only the
    // active one's displays: a solar wallpaper on two displays and a static
    // one applied to the third (the active one since) - a new stage changes
    // the first two, in one call, and not the third. Under the native
    // engine on a desktop that cannot follow the day, the same.
    void appClockKeepsEveryDisplaysWallpaper_data()
    {
        QTest::addColumn<SwitchEngineMode>("engine");
        QTest::newRow("app clock") << SwitchEngineMode::appClock;
        QTest::newRow("native, desktop does not follow") << SwitchEngineMode::macOSNative;
    }
    void appClockKeepsEveryDisplaysWallpaper()
    {
        QFETCH(SwitchEngineMode, engine);
        Fixture f(3);
        WallpaperManager &store = f.build();
        // Neither the day nor the appearance is followed, so the native engine too must rely on
        // the app to change the stills, and both rows expect the same calls.
        f.desktopPictures.setCapabilities(following(false, false));
        store.setEngineMode(engine);
        const WallpaperItem lake = f.item("lake", Kind::solar);
        const WallpaperItem dunes = f.item("dunes", Kind::staticPhoto);
        store.setCurrentCatalog({lake, dunes});
        const QList<DisplayTarget> screens = store.connectedScreens();
        f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", screens[0]);
        f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", screens[1]);
        f.apply(dunes, ApplyMode::dynamic, {}, "gallery_single_display", screens[2]);
        // The last apply makes the static photo the active one. A clock that looked only at the
        // active wallpaper would stop here and leave the first two displays on the morning.
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("dunes"));
        QCOMPARE(f.shown(1), f.still("lake", 0));
        const QString dunesFile = store.localHEICURL(dunes);
        QCOMPARE(f.shown(3), dunesFile);

        // The same stage: nothing to do.
        qsizetype calls = f.desktopPictures.calls.size();
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(f.desktopPictures.calls.size(), calls);

        f.clock.set(QDateTime(kStart.date(), QTime(12, 30), QTimeZone::utc()));
        f.run(store.evaluateClockSwitchIfNeeded(false));
        // Both displays need the same still, so they go out in one call; the third, whose picture
        // does not depend on the time, is not part of it.
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);
        QCOMPARE(f.desktopPictures.calls.last().connectors, QStringList({"FAKE-1", "FAKE-2"}));
        QCOMPARE(f.shown(1), f.still("lake", 1));
        QCOMPARE(f.shown(2), f.still("lake", 1));
        QCOMPARE(f.shown(3), dunesFile);

        // A wake sets every display's still again; the static picture stays.
        calls = f.desktopPictures.calls.size();
        f.run(store.evaluateClockSwitchIfNeeded(true));
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);
        QCOMPARE(f.shown(3), dunesFile);
    }

    // The same on GNOME's real settings store (dconf on a bus of the test's
    // own): with a solar wallpaper on two displays and a still on the
    // third, the desktop shows one composed picture; a new stage composes it
    // anew with the new still on the first two and the same picture on the
    // third; once the solar wallpaper is on every display, the timed
    // background is back.
    void gnomeComposesEveryDisplaysStage()
    {
        if (!gnomeSettingsAvailable())
            QSKIP("gsettings or the GNOME background schema is not installed");
        Fixture f(3);
        GnomeSession session(f.home.filePath("session"));
        QVERIFY(session.start());
        LinuxDesktopPictures::Environment environment;
        environment.processes = session.environment();
        LinuxDesktopPictures gnome(f.displays, DesktopBackendKind::gnome, environment);
        // Listed by hand because the fixture's own dependencies bring the fake pictures, and here
        // the GNOME back-end takes their place. The store still goes into the fixture, so that its
        // apply() and toast() work on this one.
        WallpaperManager::Dependencies deps{f.clock,        f.scheduler,   f.loginItem, *f.analytics, f.displays,
                                            f.systemEvents, f.importPanel, gnome,       f.siblings,   f.appearance};
        deps.localWallpaperFilesAllowed = [] { return true; };
        f.store = std::make_unique<WallpaperManager>(deps);
        WallpaperManager &store = *f.store;
        const WallpaperItem lake = f.item("lake", Kind::solar);
        const WallpaperItem dunes = f.item("dunes", Kind::staticPhoto);
        store.setCurrentCatalog({lake, dunes});
        const QList<DisplayTarget> screens = store.connectedScreens();
        // Just the end of the apply is checked, not the length of its wait, because a real
        // settings store is at work behind it. A timeout would give -1.
        QVERIFY(f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", screens[0]) >= 0);
        QVERIFY(f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", screens[1]) >= 0);
        QVERIFY(f.apply(dunes, ApplyMode::dynamic, {}, "gallery_single_display", screens[2]) >= 0);
        QCOMPARE(f.toast(), QString("Set on Display 3: Lake"));

        // The colour at the middle of each display's third of the picture.
        const auto thirds = [&session] {
            const QString uri = session.get("picture-uri");
            const QImage picture(DesktopRules::localPathOf(uri).value_or(QString()));
            QList<QColor> colours;
            for (int i = 0; i < 3; ++i)
                colours.append(picture.isNull()
                                   ? QColor()
                                   : picture.pixelColor(picture.width() * (2 * i + 1) / 6, picture.height() / 2));
            return std::pair(uri, colours);
        };
        const auto [before, early] = thirds();
        VERIFY_COLOUR(early[0], testFrameColor(0));
        VERIFY_COLOUR(early[1], testFrameColor(0));

        f.clock.set(QDateTime(kStart.date(), QTime(12, 30), QTimeZone::utc()));
        f.run(store.evaluateClockSwitchIfNeeded(false));
        const auto [after, noon] = thirds();
        // A new picture comes with a new URI instead of being written over the old one under the
        // same name.
        QVERIFY(after != before);
        VERIFY_COLOUR(noon[0], testFrameColor(1));
        VERIFY_COLOUR(noon[1], testFrameColor(1));
        // The third display is compared with its own earlier colour: composing anew must carry its
        // static photo over unchanged.
        VERIFY_COLOUR(noon[2], early[2]);

        store.setApplyToAllScreens(true);
        QVERIFY(f.apply(lake) >= 0);
        // The timed background is an XML file, while the composed pictures before it were images.
        // It can return now because one wallpaper covers every display again.
        QVERIFY2(session.get("picture-uri").endsWith(".xml"), qPrintable(session.get("picture-uri")));
    }

    // Displays that show one wallpaper's stills one by one share its
    // dynamic picture again where the desktop can follow it for them all.
    void displaysSharingAWallpaperGetItsDynamicPicture()
    {
        Fixture f(2);
        WallpaperManager &store = f.build();
        const WallpaperItem lake = f.item("lake", Kind::solar);
        store.setCurrentCatalog({lake});
        // Followed only when every display shows it, as on GNOME.
        f.desktopPictures.setCapabilities(following(false, false));
        const QList<DisplayTarget> screens = store.connectedScreens();
        f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", screens[0]);
        f.apply(lake, ApplyMode::dynamic, {}, "gallery_single_display", screens[1]);
        QCOMPARE(f.shown(1), f.still("lake", 0));
        // The change of abilities stands for the moment when the last display joins in. The stage
        // is the same as before and nothing is forced, so the dynamic picture follows from the
        // displays sharing a wallpaper, not from a new stage.
        f.desktopPictures.setCapabilities(following(true, true));
        f.run(store.evaluateClockSwitchIfNeeded(false));
        const FakeDesktopPictures::Call call = f.desktopPictures.calls.last();
        QCOMPARE(call.kind, FakeDesktopPictures::Call::Kind::dynamic);
        QCOMPARE(call.connectors, QStringList({"FAKE-1", "FAKE-2"}));
        const qsizetype calls = f.desktopPictures.calls.size();
        // The handover happens once: after it the desktop does the switching, and a second
        // evaluation has nothing to do.
        f.run(store.evaluateClockSwitchIfNeeded(false));
        QCOMPARE(f.desktopPictures.calls.size(), calls);
    }

    // Two programs applying at once (two qiro-tool processes setting the
    // root window of an Xvfb of the test's own, 8 rounds; one of them waits
    // for the desktop to take its picture before recording it): whichever
    // finishes last, the desktop shows the wallpaper the settings name as
    // active.
    void twoProgramsApplyingAtOnceAgree()
    {
        if (const QString missing = VirtualScreen::missingProgram(); !missing.isEmpty())
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        TempHome home;
        VirtualScreen screen;
        QVERIFY(screen.start());
        PrivateBus bus;
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        // "one" follows the day (every stage from midnight: the last one is
        // shown, frame 3) and pauses before recording; "two" is a still
        // (frame 0).
        WallpaperItem one = wallpaper("one", Kind::solar, home.path());
        // The tool runs on the real time of day, so the hours are made equal to take it out of the
        // result: midnight has passed at any time, and among equal hours the last stage wins,
        // which is index 3.
        for (WallpaperStage &stage : one.stages)
            stage.hour = 0;
        const QHash<QString, int> frame{{"one", 3}, {"two", 0}};
        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-05-06T00:00:00Z";
        catalog.wallpapers = {one, wallpaper("two", Kind::staticPhoto, home.path())};
        const QString catalogFile = home.filePath("catalog.json");
        QFile file(catalogFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        file.close();
        // The empty values hide the desktop the tests themselves may be running in. The tool is
        // left with the X display of this test, and its claims go to the private bus.
        const QHash<QString, QString> session{
            {"DISPLAY", screen.display()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
            {"QT_QPA_PLATFORM", "xcb"},    {"XDG_CURRENT_DESKTOP", ""},
            {"WAYLAND_DISPLAY", ""},       {"SWAYSOCK", ""}};
        // Each wallpaper is applied once beforehand, so both files are cached. That makes the
        // pause of "one" due in every round, and the rounds then race over setting and recording
        // instead of over fetching files.
        for (const QString id : {"one", "two"}) {
            const ToolRun warm = runTool({"apply", id, "--catalog", catalogFile}, session);
            QVERIFY2(warm.status == 0, qPrintable(warm.err));
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = session.begin(); it != session.end(); ++it)
            environment.insert(it.key(), it.value());
        for (int round = 0; round < 8; ++round) {
            QProcess first;
            QProcess second;
            for (QProcess *process : {&first, &second})
                process->setProcessEnvironment(environment);
            first.start(QStringLiteral(QIRO_TOOL_PATH), {"apply", "one", "--catalog", catalogFile});
            // The delay grows from 0 to 105 milliseconds over the eight rounds, so the second
            // program meets the first at different points of its work.
            QTest::qWait(round * 15); // the second one starts a little later each round
            second.start(QStringLiteral(QIRO_TOOL_PATH), {"apply", "two", "--catalog", catalogFile});
            QVERIFY(first.waitForFinished(60000) && second.waitForFinished(60000));
            QCOMPARE(first.exitCode() + second.exitCode(), 0);
            // The tool prints the value as JSON, so the quotation marks around the id are taken
            // off before it is looked up.
            const QString active = runTool({"settings", "get", "activeWallpaperID"}).out.trimmed().remove('"');
            // Looking up an unknown id in the hash would give 0, the frame of "two", and an empty
            // or odd id could then pass by chance.
            QVERIFY(frame.contains(active));
            // The middle of the screen is compared with the frame of whichever wallpaper the
            // settings name. Either program may win a round; picture and settings just have to
            // agree.
            const QColor shown = screen.grab().pixelColor(320, 240);
            QVERIFY2(
                near(shown, testFrameColor(frame[active])),
                qPrintable(QStringLiteral("round %1: %2 is active, %3 is shown").arg(round).arg(active, shown.name())));
        }
    }

    void resyncPutsTheExpectedPicturesBack()
    {
        Fixture f(3);
        WallpaperManager &store = f.build();
        const WallpaperItem lake = f.item("lake", Kind::staticPhoto);
        store.setCurrentCatalog({lake});
        f.apply(lake);
        const QString file = store.localHEICURL(lake);
        // A picture from the sibling build's folder. It differs from the expected one like the
        // picture on FAKE-1 does, but it belongs to the sibling and is left where it is.
        const QString sibling = DisplayTracker::siblingFolder() + "/extracted/x.jpg";
        f.desktopPictures.setShown("FAKE-1", "/elsewhere.jpg");
        f.desktopPictures.setShown("FAKE-2", sibling);
        // The claim of the apply above is removed, so the list shows whether the
        // re-synchronisation posts one of its own. It must not: it repairs this build's pictures
        // and does not take the desktop over.
        f.siblings.posted.clear();
        const qsizetype calls = f.desktopPictures.calls.size();
        f.run(store.syncActiveSpaceIfNeeded());
        QCOMPARE(f.shown(1), file);
        QCOMPARE(f.shown(2), sibling);
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1); // the third already showed it
        QVERIFY(f.siblings.posted.isEmpty());
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("lake"));

        // Nothing during a preview or while the sibling drives the desktop.
        f.desktopPictures.setShown("FAKE-1", "/elsewhere.jpg");
        StoreTestAccess::setPreview(store, lake, {}, false);
        f.run(store.syncActiveSpaceIfNeeded());
        StoreTestAccess::setPreview(store, std::nullopt, {}, false);
        f.siblings.receiveClaimWithoutSender();
        QTRY_VERIFY(store.yieldedDesktopControl());
        // The picture is compared once for both runs: had either the one during the preview or
        // this one acted, FAKE-1 would show the wallpaper again.
        f.run(store.syncActiveSpaceIfNeeded());
        QCOMPARE(f.shown(1), QStringLiteral("/elsewhere.jpg"));

        // Per display: each its assigned wallpaper; a display without one is
        // left alone.
        f.apply(lake); // claims back
        const WallpaperItem dunes = f.item("dunes", Kind::solar);
        store.setCurrentCatalog({lake, dunes});
        store.setEngineMode(SwitchEngineMode::appClock);
        // Applying to one display also switches apply-to-all off. The assignments are then
        // overwritten so that Display 1 has none.
        f.apply(dunes, ApplyMode::dynamic, {}, "gallery_single_display", store.connectedScreens()[1]);
        store.setScreenAssignments({{"Display 2", "dunes"}, {"Display 3", "lake"}});
        for (int i = 1; i <= 3; ++i)
            f.desktopPictures.setShown(QStringLiteral("FAKE-%1").arg(i), "/elsewhere.jpg");
        f.run(store.syncActiveSpaceIfNeeded());
        QCOMPARE(f.shown(1), QStringLiteral("/elsewhere.jpg"));
        // The solar wallpaper comes back as the still of 09:30, stage 0, and the static one as its
        // HEIC file.
        QCOMPARE(f.shown(2), f.still("dunes", 0));
        QCOMPARE(f.shown(3), file);
    }

    // On a desktop that follows the day for all displays together, a display
    // that lost the wallpaper gets the dynamic picture with all the others.
    void resyncHandsTheDynamicPictureOver()
    {
        Fixture f(2);
        f.desktopPictures.setCapabilities(following(true, true));
        WallpaperManager &store = f.build();
        const WallpaperItem lake = f.item("lake", Kind::solar);
        store.setCurrentCatalog({lake});
        f.apply(lake);
        // Just one of the two displays lost its picture, but the call below names both: a dynamic
        // picture shared by the displays cannot be put back on one of them alone.
        f.desktopPictures.setShown("FAKE-2", "/elsewhere.jpg");
        f.run(store.syncActiveSpaceIfNeeded());
        const FakeDesktopPictures::Call call = f.desktopPictures.calls.last();
        QCOMPARE(call.kind, FakeDesktopPictures::Call::Kind::dynamic);
        QCOMPARE(call.connectors, QStringList({"FAKE-1", "FAKE-2"}));
        QCOMPARE(f.shown(2), store.localHEICURL(lake));
    }

    // The claim both ways over a session bus: this build's claim reaches
    // the sibling; the sibling's claim, or one without a sender, makes this
    // build yield; its own claim coming back does not. (A bus of the test's
    // own: the claims reach no other test.)
    void siblingClaimsOverTheSessionBus()
    {
        PrivateBus bus;
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        Fixture f;
        // Three connections to one bus play three programs: this build, its sibling, and another
        // one for the claim without a sender.
        const QDBusConnection oursBus = bus.connect("ours");
        const QDBusConnection siblingBus = bus.connect("sibling");
        DBusSiblingNotifications ours(oursBus);
        DBusSiblingNotifications sibling(siblingBus);
        QDBusConnection other = bus.connect("other");
        QVERIFY(ours.isConnected() && sibling.isConnected());
        // Subscriptions must be in place at the bus before anything is sent. A D-Bus signal is not
        // kept for late listeners, so a claim sent too early would be lost and the test would fail
        // by chance.
        QVERIFY(rulesTaken(oursBus) && rulesTaken(siblingBus));
        WallpaperManager &store = f.build(&ours);
        QSignalSpy heard(&sibling, &SiblingNotifications::claimReceived);

        f.apply(f.item("lake", Kind::staticPhoto));
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard[0][0].toString(), DisplayTracker::claimSender());
        QCOMPARE(heard[0][1].toBool(), true);
        // That nothing happens cannot be waited for, so the store's own claim gets a tenth of a
        // second to come back over the bus before the check.
        QTest::qWait(100);
        QVERIFY(!store.yieldedDesktopControl()); // its own claim came back

        // Takes the name this build does not use, so the test holds for either build: a claim
        // under its own name would be ignored as an echo.
        sibling.postClaim(DisplayTracker::claimSender() == "com.qiro.wallpaper" ? "com.qiro.wallpaper.dev"
                                                                                : "com.qiro.wallpaper");
        QTRY_VERIFY(store.yieldedDesktopControl());

        f.apply(f.item("lake", Kind::staticPhoto));
        QVERIFY(!store.yieldedDesktopControl());
        // A signal without arguments carries no sender. The store cannot tell that it is not its
        // own and yields, which is the cautious side.
        QDBusMessage bare = QDBusMessage::createSignal(
            DBusSiblingNotifications::path, DBusSiblingNotifications::interface, DBusSiblingNotifications::member);
        QVERIFY(other.send(bare));
        QTRY_VERIFY(store.yieldedDesktopControl());
        // The store uses the notifications object, which is declared after the fixture and so is
        // destroyed before it. Letting the store go here keeps it from outliving what it refers
        // to.
        f.store.reset();
    }

    // ---- qiro-tool -----------------------------------------------------------

    void toolStagesAndStills()
    {
        TempHome home;
        const ToolRun displays = runTool({"displays"});
        QCOMPARE(displays.status, 0);
        // One line per display: its number, a tab and its name. At least one line is required, and
        // nothing else may be printed.
        QVERIFY2(QRegularExpression("^(\\d+\\t[^\\n]+\\n)+$").match(displays.out).hasMatch(), qPrintable(displays.out));
        QCOMPARE(runTool({"stage-index", "--hours", "6.5,12,18,20.5", "--at", "05:00"}).out, QStringLiteral("3\n"));
        QCOMPARE(runTool({"stage-index", "--hours", "6,12,12,18", "--at", "12:00"}).out, QStringLiteral("2\n"));
        QCOMPARE(runTool({"stage-index", "--appearance", "dark", "--stages", "2"}).out, QStringLiteral("1\n"));
        QCOMPARE(runTool({"stage-index", "--appearance", "dark", "--stages", "1"}).out, QStringLiteral("0\n"));
        // An hour that is not a number ends in status 1 instead of being skipped or read as 0.
        QCOMPARE(runTool({"stage-index", "--hours", "6,x", "--at", "05:00"}).status, 1);

        const QString heic = home.filePath("w.heic");
        QVERIFY(writeTestHeic(heic, 4, QSize(32, 18)));
        // Stage 9 of four frames behaves as in the library: the file is named after the 9 and
        // shows the last frame, 3. The path is all that is printed, so a script can use the output
        // as it is.
        const ToolRun still =
            runTool({"extract-frame", heic, "--item", "w", "--stage", "9", "--out", home.filePath("out")});
        QCOMPARE(still.status, 0);
        QCOMPARE(still.out, home.filePath("out/w_stage_9.jpg") + "\n");
        VERIFY_COLOUR(centreOf(still.out.trimmed()), testFrameColor(3));
        const ToolRun unsafe =
            runTool({"extract-frame", heic, "--item", "../w", "--stage", "0", "--out", home.filePath("out")});
        QCOMPARE(unsafe.status, 1);
        // Errors print their domain and code first; a script can tell a refused id from an
        // unreadable image by them.
        QVERIFY(unsafe.err.startsWith("Qiro.Input 1: "));
    }

    // The native engine end to end through the recording back-end, which
    // follows the day by itself: the displays report the wallpaper's own file.
    void toolAppliesThroughTheRecordingBackEnd()
    {
        TempHome home;
        PrivateBus bus; // the tool's claims go there
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        const QHash<QString, QString> session{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-05-06T00:00:00Z";
        catalog.wallpapers = {wallpaper("lake", Kind::solar, home.path())};
        const QString catalogFile = home.filePath("catalog.json");
        QFile file(catalogFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        file.close();
        // Values are given as JSON, so a string needs its own quotation marks inside the argument.
        // Each run is a separate process, and the settings file carries the choice of back-end
        // over to the later ones.
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"recording\""}).status, 0);
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"zh\""}).status, 0);

        const ToolRun applied = runTool({"apply", "lake", "--catalog", catalogFile}, session);
        QVERIFY2(applied.status == 0, qPrintable(applied.err));
        QCOMPARE(applied.out,
                 QStringLiteral("已设为动态壁纸：湖（如未随时间变化，可在设置中切换为 App 精准时钟驱动）\n"));
        // The file is already in the cache from the apply, and the command prints its path. That
        // gives the expected picture without building the cache path by hand.
        const QString cached = runTool({"download", "lake", "--catalog", catalogFile}).out.trimmed();
        QVERIFY(cached.endsWith(".heic"));
        QVERIFY(runTool({"desktop", "get"}).out.endsWith("\t" + cached + "\n"));
        const QString extracted =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Qiro/extracted/lake_stage_%1.jpg";
        // The desktop reports the HEIC, so the four stills are checked on disk: each stage needs
        // one when the desktop is to follow the day.
        for (int i = 0; i < 4; ++i)
            QVERIFY(QFileInfo::exists(extracted.arg(i)));

        const ToolRun missing = runTool({"apply", "nope", "--catalog", catalogFile}, session);
        QCOMPARE(missing.status, 1);
    }

    // qiro-tool apply of a generated wallpaper with the X11 back-end on an
    // Xvfb of the test's own changes the root window.
    void toolAppliesToTheX11RootWindow()
    {
        if (const QString missing = VirtualScreen::missingProgram(); !missing.isEmpty())
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        TempHome home;
        VirtualScreen screen;
        QVERIFY(screen.start());
        PrivateBus bus; // the tool's claims go there
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");

        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-05-06T00:00:00Z";
        catalog.wallpapers = {wallpaper("x11-lake", Kind::solar, home.path()),
                              wallpaper("x11-still", Kind::staticPhoto, home.path())};
        const QString catalogFile = home.filePath("catalog.json");
        QFile file(catalogFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        file.close();

        // With the other desktop variables emptied, the X display is what the tool has to go by,
        // and the host's own desktop stays out of the test.
        const QHash<QString, QString> session{
            {"DISPLAY", screen.display()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
            {"QT_QPA_PLATFORM", "xcb"},    {"XDG_CURRENT_DESKTOP", ""},
            {"WAYLAND_DISPLAY", ""},       {"SWAYSOCK", ""}};
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        // A locked stage makes the result independent of the real time of day, which the tool runs
        // on.
        const ToolRun locked = runTool({"apply", "x11-lake", "--catalog", catalogFile, "--locked", "2"}, session);
        QVERIFY2(locked.status == 0, qPrintable(locked.err));
        QCOMPARE(locked.out, QStringLiteral("Applied wallpaper: Lake · Dusk\n"));
        QImage root = screen.grab();
        QCOMPARE(root.size(), QSize(640, 480));
        // The point 320, 240 is the middle of the 640 by 480 screen. Locked stage 2 must show
        // frame 2.
        VERIFY_COLOUR(root.pixelColor(320, 240), testFrameColor(2));

        const ToolRun still = runTool({"apply", "x11-still", "--catalog", catalogFile}, session);
        QVERIFY2(still.status == 0, qPrintable(still.err));
        QCOMPARE(still.out, QStringLiteral("Applied wallpaper: Lake\n"));
        // The static wallpaper holds a single frame, 0, whose colour differs from that of stage 2,
        // so the root window must really have been repainted.
        VERIFY_COLOUR(screen.grab().pixelColor(320, 240), testFrameColor(0));
        QCOMPARE(runTool({"settings", "get", "activeWallpaperID"}).out, QStringLiteral("\"x11-still\"\n"));

        // No display has this connector name, so the tool must fail instead of falling back to
        // another display.
        const ToolRun nowhere = runTool({"apply", "x11-lake", "--catalog", catalogFile, "--screen", "HDMI-9"}, session);
        QCOMPARE(nowhere.status, 1);
    }
};

int main(int argc, char **argv)
{
    // The application object comes first, since displays, images and the event loop need it, and
    // it outlives the test. The value returned is 0 when every test passed.
    QGuiApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
