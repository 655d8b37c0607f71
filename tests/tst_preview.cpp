// The desktop preview: its rules (the list, the queue a start keeps, steps
// that wrap, what is fetched ahead, the position text, the stage of a still,
// how saved pictures go back, the texts), and the store's preview with real
// HEIC files, a loopback file host and FakeDesktopPictures as the desktop:
// starting, stepping at both ends, a step during a switch, failures of the
// first and of a later wallpaper, ending (a display gone, a second end, a
// picture that does not go back, during a download that stalls, the active
// dynamic wallpaper handed back), static and light/dark wallpapers under the
// app clock, confirming through apply (refused while another apply runs),
// an apply during a preview, fetching ahead and joining that download, and
// quitting the application during a preview.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "engine/WallpaperManager.h"
#include "engine/preview/PreviewRules.h"
#include "engine/preview/PreviewSnapshot.h"
#include "services/AnalyticsService.h"
#include "services/NativeFileDownloader.h"
#include "support/CaptureServer.h"
#include "support/LoopbackServer.h"
#include "support/PrivateBus.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/StoreTestAccess.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <csignal>

namespace {

const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

WallpaperStage stage(int index, double hour)
{
    WallpaperStage s;
    s.index = index;
    s.hour = hour;
    s.label = QStringLiteral("阶段");
    s.labelEn = QStringLiteral("Stage");
    return s;
}

enum class Kind { solar, appearance, staticPhoto };

WallpaperItem named(const QString &id)
{
    WallpaperItem item;
    item.id = id;
    return item;
}

QList<WallpaperItem> list(const QStringList &ids)
{
    QList<WallpaperItem> items;
    for (const QString &id : ids)
        items.append(named(id));
    return items;
}

QStringList ids(const QList<WallpaperItem> &items)
{
    QStringList out;
    for (const WallpaperItem &item : items)
        out.append(item.id);
    return out;
}

// A store with the test doubles in a temporary home, the interface in
// English, its analytics recorded, each display showing a picture of the
// user's own ("/home/me/mine-N.jpg"), and a loopback file host that serves
// the test's HEIC files at /f/<id> (held back while `held` is set).
struct Fixture : StoreDoubles
{
    TempHome home;
    CaptureServer collector;
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    LoopbackServer host;
    std::atomic<bool> held{false};
    std::mutex mutex;
    QStringList served; // under mutex
    std::unique_ptr<NativeFileDownloader> downloader;
    std::unique_ptr<WallpaperManager> store;

    explicit Fixture(int displayCount = 1) : StoreDoubles(kStart, displayCount)
    {
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, collector.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        AppLocalization::shared().setLanguage(AppLanguage::en);

        const QString sources = home.path() + QStringLiteral("/sources/");
        host.server().Get(R"(/f/(.+))", [this, sources](const httplib::Request &req, httplib::Response &res) {
            const QString id = QString::fromStdString(req.matches[1]);
            {
                std::lock_guard lock(mutex);
                served.append(id);
            }
            while (held)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content(readFile(sources + id + QStringLiteral(".heic")).toStdString(), "image/heic");
        });
        host.start();
        downloader = std::make_unique<NativeFileDownloader>();

        WallpaperManager::Dependencies deps = dependencies(*analytics);
        deps.downloader = downloader.get();
        deps.localWallpaperFilesAllowed = [] { return true; };
        store = std::make_unique<WallpaperManager>(deps);
        for (int i = 1; i <= displayCount; ++i)
            desktopPictures.setShown(connector(i), mine(i));
    }

    ~Fixture()
    {
        held = false;
        store.reset();
        downloader.reset(); // closes its connections before the host stops
        host.stop();
    }

    static QString connector(int display) { return QStringLiteral("FAKE-%1").arg(display); }
    static QString mine(int display) { return QStringLiteral("/home/me/mine-%1.jpg").arg(display); }

    // A catalog wallpaper whose HEIC the test made, named by a file URL (the
    // first ensure copies it into the cache), or served by the loopback host.
    WallpaperItem item(const QString &id, Kind kind, bool fromHost = false)
    {
        WallpaperItem item = named(id);
        item.vol = QStringLiteral("VOL.3");
        item.title = QStringLiteral("湖");
        item.titleEn = QStringLiteral("Lake");
        item.heicFileName = WallpaperURLSigner::cacheFileName(id);
        int frames = 1;
        switch (kind) {
        case Kind::solar:
            item.mode = WallpaperMode::solar;
            item.stages = {stage(0, 6.5), stage(1, 12), stage(2, 18), stage(3, 20.5)};
            item.heroIndex = 2;
            frames = 4;
            break;
        case Kind::appearance:
            item.mode = WallpaperMode::appearance;
            item.stages = {stage(0, 12), stage(1, 0)};
            frames = 2;
            break;
        case Kind::staticPhoto:
            item.mode = WallpaperMode::staticPhoto;
            item.stages = {stage(0, 12)};
            break;
        }
        item.stageCount = item.stages.size();
        const QString path = home.path() + QStringLiteral("/sources/") + id + QStringLiteral(".heic");
        if (!QFileInfo::exists(path))
            TestWallpapers::writeHeic(path, frames);
        item.heicURL =
            fromHost ? host.url(QStringLiteral("/f/") + id).toString() : QUrl::fromLocalFile(path).toString();
        return item;
    }

    // Runs a task to its end (false when it did not end within the limit).
    bool finish(QCoro::Task<> task, int limitMs = 20000)
    {
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        auto runner = body();
        QElapsedTimer timer;
        timer.start();
        while (!done && timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done;
    }

    bool start(const WallpaperItem &item, std::optional<int> stageIndex = {}, const QList<WallpaperItem> &queue = {})
    {
        return finish(store->startDesktopPreview(item, stageIndex, queue));
    }
    bool step(int offset) { return finish(store->stepDesktopPreview(offset)); }
    bool apply(const WallpaperItem &item)
    {
        return finish(store->apply(item, ApplyMode::dynamic, {}, QStringLiteral("gallery"), {}, false));
    }
    // Lets the event loop run until no change of the desktop is under way
    // or waiting (false when that did not happen within the limit).
    bool settle(int limitMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (
            (StoreTestAccess::changingDesktop(*store) || store->isSwitchingPreview() || store->applyingWallpaperID())
            && timer.elapsed() < limitMs);
        QCoreApplication::processEvents();
        return !StoreTestAccess::changingDesktop(*store);
    }
    QMap<quint32, QString> usersPictures() const
    {
        QMap<quint32, QString> saved;
        for (const DisplayInfo &display : displays.displays())
            saved.insert(display.screenNumber, mine(int(saved.size()) + 1));
        return saved;
    }
    bool end(bool silent = false) { return finish(store->endDesktopPreview(silent)); }

    QString shown(int display) const { return desktopPictures.shown(connector(display)).value_or(QString()); }
    QString toast() const { return store->statusToastText(); }
    void clearToast() { scheduler.advance(WallpaperManager::kStatusToastMs + 1); }
    QString file(const WallpaperItem &item) const { return store->localHEICURL(item); }
    QString still(const QString &id, int stage) const
    {
        return store->extractedDir() + QStringLiteral("/%1_stage_%2.jpg").arg(id).arg(stage);
    }
    QString previewedID() const { return store->previewingItem() ? store->previewingItem()->id : QString(); }
    QStringList servedIDs()
    {
        std::lock_guard lock(mutex);
        return served;
    }
};

// The races of desktopChangesInOneQueue.
enum class Race { applyThenStep, stepThenApply, endDuringApply, endThenStartWithDynamicRestore, rotationTick };

DesktopCapabilities following(bool day, bool appearance)
{
    return DesktopCapabilities{true, true, true, day, appearance};
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- rules -------------------------------------------------------------

    void listAndQueue()
    {
        const QList<WallpaperItem> catalog = list({"a", "b"});
        const QList<WallpaperItem> imports = list({"local_1"});
        QCOMPARE(ids(PreviewRules::previewList({}, catalog, imports)), QStringList({"a", "b", "local_1"}));
        QCOMPARE(ids(PreviewRules::previewList(list({"x"}), catalog, imports)), QStringList({"x"}));

        // A given queue; else the current one when it holds the item; else
        // the catalog and the imports.
        QCOMPARE(ids(PreviewRules::startQueue(list({"q"}), list({"c"}), "c", catalog, imports)), QStringList({"q"}));
        QCOMPARE(ids(PreviewRules::startQueue({}, list({"c", "d"}), "d", catalog, imports)), QStringList({"c", "d"}));
        QCOMPARE(ids(PreviewRules::startQueue({}, list({"c", "d"}), "a", catalog, imports)),
                 QStringList({"a", "b", "local_1"}));
        QCOMPARE(ids(PreviewRules::startQueue({}, {}, "a", catalog, imports)), QStringList({"a", "b", "local_1"}));
    }

    void stepsWrapAndPositions_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("target"); // -1: none
        QTest::addColumn<int>("next");   // the one fetched ahead, -1: none
        QTest::addColumn<QString>("position");
        const QStringList three{"a", "b", "c"};
        QTest::newRow("forward") << three << "a" << 1 << 1 << 1 << "1/3";
        QTest::newRow("forward from the last") << three << "c" << 1 << 0 << 0 << "3/3";
        QTest::newRow("back from the first") << three << "a" << -1 << 2 << 1 << "1/3";
        QTest::newRow("not in the list: from the first") << three << "x" << 1 << 1 << -1 << "";
        QTest::newRow("first match counts") << QStringList{"a", "b", "a"} << "a" << -1 << 2 << 1 << "1/3";
        QTest::newRow("two") << QStringList{"a", "b"} << "b" << 1 << 0 << 0 << "2/2";
        QTest::newRow("one") << QStringList{"a"} << "a" << 1 << -1 << -1 << "";
        QTest::newRow("empty") << QStringList{} << "a" << 1 << -1 << -1 << "";
    }

    void stepsWrapAndPositions()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, current);
        QFETCH(int, offset);
        QFETCH(int, target);
        QFETCH(int, next);
        QFETCH(QString, position);
        const QList<WallpaperItem> items = ::list(list);
        const std::optional<qsizetype> stepped = PreviewRules::stepTarget(items, current, offset);
        QCOMPARE(stepped ? int(*stepped) : -1, target);
        const std::optional<qsizetype> ahead = PreviewRules::nextIndex(items, current);
        QCOMPARE(ahead ? int(*ahead) : -1, next);
        QCOMPARE(PreviewRules::positionText(items, current).value_or(QString()), position);
        QCOMPARE(PreviewRules::steppedIndex(0, -1, 12), qsizetype(11));
        QCOMPARE(PreviewRules::steppedIndex(4, 1, 12), qsizetype(5));
    }

    void stagesOfAStart()
    {
        using K = StageRules::WallpaperKind;
        QCOMPARE(PreviewRules::startStage(std::nullopt, 2, 4), 2);
        QCOMPARE(PreviewRules::startStage(7, 2, 4), 3);
        QCOMPARE(PreviewRules::startStage(-1, 2, 4), 0);
        QCOMPARE(PreviewRules::startStage(3, 2, 0), 0);
        // Only a solar wallpaper under the app clock shows the start's stage.
        QCOMPARE(PreviewRules::stillStage(K::solar, SwitchEngineMode::appClock, 3), std::optional<int>(3));
        QCOMPARE(PreviewRules::stillStage(K::solar, SwitchEngineMode::macOSNative, 3), std::nullopt);
        QCOMPARE(PreviewRules::stillStage(K::appearance, SwitchEngineMode::appClock, 1), std::nullopt);
        QCOMPARE(PreviewRules::stillStage(K::staticPhoto, SwitchEngineMode::appClock, 0), std::nullopt);
    }

    void restoreGroupsAndTexts()
    {
        const QList<DisplayInfo> displays{FakeDisplays::makeDisplay(1), FakeDisplays::makeDisplay(2),
                                          FakeDisplays::makeDisplay(3)};
        const QMap<quint32, QString> saved{{displays[0].screenNumber, "/x.jpg"},
                                           {displays[2].screenNumber, "/x.jpg"},
                                           {displays[1].screenNumber, "/y.jpg"},
                                           {12345, "/gone.jpg"}};
        const QList<PreviewRules::RestoreGroup> groups = PreviewRules::restoreGroups(displays, saved);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0], (PreviewRules::RestoreGroup{"/x.jpg", {displays[0], displays[2]}}));
        QCOMPARE(groups[1], (PreviewRules::RestoreGroup{"/y.jpg", {displays[1]}}));
        QVERIFY(PreviewRules::restoreGroups(displays.mid(1, 1), {{displays[0].screenNumber, "/x.jpg"}}).isEmpty());

        using PreviewRules::EndOutcome;
        QCOMPARE(PreviewRules::endMessage(EndOutcome::restored, true),
                 QString("Preview ended and previous wallpaper restored"));
        QCOMPARE(PreviewRules::endMessage(EndOutcome::restored, false), QString("已结束预览并恢复原有壁纸"));
        QCOMPARE(PreviewRules::worse(EndOutcome::activeBack, EndOutcome::leftAsIs), EndOutcome::leftAsIs);
        QCOMPARE(PreviewRules::worse(EndOutcome::failed, EndOutcome::restored), EndOutcome::failed);
        QCOMPARE(PreviewRules::failureMessage(true, "x"), QString("Preview failed: x"));
        QCOMPARE(PreviewRules::failureMessage(false, "x"), QString("预览失败：x"));
    }

    // ---- the store's preview -------------------------------------------------

    // A start saves the displays' pictures, shows the panel and the
    // picture, publishes the preview, sends the preview event and keeps or
    // builds its queue.
    void startShowsThePictureAndKeepsItsQueue()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem b = f.item("b", Kind::staticPhoto);
        const WallpaperItem c = f.item("c", Kind::staticPhoto);
        store.setCurrentCatalog({a, b});

        QVERIFY(f.start(c, {}, {a, c}));
        QCOMPARE(f.shown(1), f.file(c));
        QCOMPARE(f.previewedID(), QString("c"));
        QVERIFY(!store.isSwitchingPreview());
        QCOMPARE(store.savedDesktopURLs(),
                 (QMap<quint32, QString>{{f.displays.displays()[0].screenNumber, Fixture::mine(1)}}));
        QCOMPARE(f.previewPanel.calls, QStringList{"show"});
        QCOMPARE(f.previewPanel.shownFor, &store);
        QCOMPARE(f.network.sent("app_wallpaper_preview").size(), 1);
        QCOMPARE(f.network.sent("app_wallpaper_preview")[0].value("wallpaper_id").toString(), QString("c"));
        QCOMPARE(store.previewQueuePositionText(), std::optional<QString>("2/2"));
        QVERIFY(!store.activeWallpaperID());

        // Within the preview: the queue holding the item stays, the saved
        // pictures are those from before it.
        QVERIFY(f.start(a));
        QCOMPARE(ids(store.previewQueue()), QStringList({"a", "c"}));
        QCOMPARE(store.savedDesktopURLs().first(), Fixture::mine(1));
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "show"}));
        // An item the queue does not hold: the catalog list (and imports).
        QVERIFY(f.start(b));
        QCOMPARE(ids(store.previewQueue()), QStringList({"a", "b"}));
        QCOMPARE(store.savedDesktopURLs().first(), Fixture::mine(1));
    }

    // Steps wrap at both ends and start the new wallpaper at its hero stage
    // (under the app clock, the still of that stage).
    void stepsWrapAtBothEndsWithHeroStages()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem a = f.item("a", Kind::solar); // hero 2
        const WallpaperItem b = f.item("b", Kind::staticPhoto);
        WallpaperItem c = f.item("c", Kind::solar);
        c.heroIndex = 1;
        const QList<WallpaperItem> queue{a, b, c};

        QVERIFY(f.start(c, 3, queue));
        QCOMPARE(f.shown(1), f.still("c", 3));
        QCOMPARE(store.previewingStageIndex(), 3);
        QCOMPARE(store.previewQueuePositionText(), std::optional<QString>("3/3"));

        QVERIFY(f.step(1));
        QCOMPARE(f.previewedID(), QString("a"));
        QCOMPARE(store.previewingStageIndex(), 2);
        QCOMPARE(f.shown(1), f.still("a", 2));
        QCOMPARE(store.previewQueuePositionText(), std::optional<QString>("1/3"));

        QVERIFY(f.step(-1));
        QCOMPARE(f.previewedID(), QString("c"));
        QCOMPARE(store.previewingStageIndex(), 1);
        QCOMPARE(f.shown(1), f.still("c", 1));
        QCOMPARE(ids(store.previewQueue()), QStringList({"a", "b", "c"}));
        QCOMPARE(store.savedDesktopURLs().first(), Fixture::mine(1));
    }

    // One wallpaper in the list: steps do nothing and there is no position;
    // without a preview a step does nothing either.
    void aSingleItemQueue()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        QVERIFY(f.step(1));
        QVERIFY(f.desktopPictures.calls.isEmpty());

        QVERIFY(f.start(a, {}, {a}));
        const qsizetype calls = f.desktopPictures.calls.size();
        QVERIFY(f.step(1));
        QVERIFY(f.step(-1));
        QCOMPARE(f.desktopPictures.calls.size(), calls);
        QCOMPARE(f.previewedID(), QString("a"));
        QCOMPARE(store.previewQueuePositionText(), std::nullopt);
    }

    // While a start loads, a step is ignored; the start then finishes.
    void aStepWhileSwitching()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem slow = f.item("slow", Kind::staticPhoto, true);
        f.held = true;
        auto starting = store.startDesktopPreview(slow, {}, {slow, a});
        QTRY_COMPARE(f.servedIDs(), QStringList{"slow"});
        QVERIFY(store.isSwitchingPreview());
        QCOMPARE(f.previewedID(), QString("slow"));
        QCOMPARE(store.downloadingID(), std::optional<QString>("slow"));

        QVERIFY(f.step(1));
        QVERIFY(f.step(-1));
        QCOMPARE(f.previewedID(), QString("slow"));
        QVERIFY(f.desktopPictures.calls.isEmpty());

        f.held = false;
        QVERIFY(f.finish(std::move(starting)));
        QCOMPARE(f.shown(1), f.file(slow));
        QVERIFY(!store.isSwitchingPreview());
    }

    // The first wallpaper of a preview fails: the panel closes, the desktop
    // keeps its pictures, nothing is saved and the reason is shown.
    void theFirstItemFailing()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        WallpaperItem broken = f.item("broken", Kind::staticPhoto);
        broken.heicURL = QUrl::fromLocalFile(f.home.path() + "/missing.heic").toString();
        const WallpaperItem a = f.item("a", Kind::staticPhoto);

        QVERIFY(f.start(broken, {}, {broken, a}));
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "dismiss"}));
        QVERIFY(f.desktopPictures.calls.isEmpty());
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QVERIFY(!store.isPreviewing());
        QVERIFY(store.previewQueue().isEmpty());
        QVERIFY(store.savedDesktopURLs().isEmpty());
        QVERIFY(!store.isSwitchingPreview());
        QVERIFY2(f.toast().startsWith("Preview failed: ") && f.toast().size() > 16, qPrintable(f.toast()));
        QVERIFY(store.statusToastIsError());
        QCOMPARE(f.network.sent("app_wallpaper_preview").size(), 0);

        // The same in Chinese.
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        QVERIFY(f.start(broken));
        QVERIFY(f.toast().startsWith(QStringLiteral("预览失败：")));
        AppLocalization::shared().setLanguage(AppLanguage::en);
    }

    // A first wallpaper that reached one display before another display
    // failed: that display gets its own picture back.
    void theFirstItemFailingOnASecondDisplay()
    {
        Fixture f(2);
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        f.desktopPictures.failOnDisplaySet(2);
        QVERIFY(f.start(a));
        QTRY_COMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.shown(2), Fixture::mine(2));
        QVERIFY(!f.store->isPreviewing());
        QVERIFY(f.store->savedDesktopURLs().isEmpty());
        QVERIFY(f.toast().startsWith("Preview failed: "));
    }

    // A later wallpaper fails: the earlier one counts as previewed again and
    // stays on the desktop; the queue, saved pictures and panel stay.
    void aLaterItemFailing()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        WallpaperItem broken = f.item("broken", Kind::solar);
        broken.heicURL = QUrl::fromLocalFile(f.home.path() + "/missing.heic").toString();

        QVERIFY(f.start(a, {}, {a, broken}));
        QVERIFY(f.step(1));
        QCOMPARE(f.previewedID(), QString("a"));
        QCOMPARE(store.previewingStageIndex(), 2); // the failed start's stage
        QCOMPARE(f.shown(1), f.file(a));
        QCOMPARE(ids(store.previewQueue()), QStringList({"a", "broken"}));
        QCOMPARE(store.savedDesktopURLs().first(), Fixture::mine(1));
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "show"}));
        QVERIFY(!store.isSwitchingPreview());
        QVERIFY(f.toast().startsWith("Preview failed: "));

        // Ending still puts the user's picture back.
        QVERIFY(f.end());
        QCOMPARE(f.shown(1), Fixture::mine(1));
    }

    // Ending restores the displays still connected, without a claim; a
    // second end does nothing and says nothing.
    void endWithADisplayGoneAndASecondEnd()
    {
        Fixture f(2);
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        QVERIFY(f.start(a));
        QCOMPARE(f.shown(2), f.file(a));
        f.siblings.posted.clear();
        f.displays.setCount(1);
        const qsizetype calls = f.desktopPictures.calls.size();

        QVERIFY(f.end());
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);
        QCOMPARE(f.desktopPictures.calls.last().connectors, QStringList{"FAKE-1"});
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.toast(), QString("Preview ended and previous wallpaper restored"));
        QVERIFY(f.siblings.posted.isEmpty());
        QVERIFY(!store.isPreviewing());
        QVERIFY(store.previewQueue().isEmpty());
        QVERIFY(store.savedDesktopURLs().isEmpty());
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "dismiss"}));

        f.clearToast();
        QVERIFY(f.end());
        QCOMPARE(f.desktopPictures.calls.size(), calls + 1);
        QCOMPARE(f.toast(), QString());
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "dismiss"}));
    }

    // Two displays showing one picture get it back in one call; a picture
    // that does not go back changes the message.
    void endGroupsPicturesAndReportsAFailure()
    {
        Fixture f(3);
        f.desktopPictures.setShown("FAKE-3", Fixture::mine(1));
        QVERIFY(f.start(f.item("a", Kind::staticPhoto)));
        const qsizetype calls = f.desktopPictures.calls.size();
        f.desktopPictures.failOnDisplaySet(3); // the third display set from now on
        QVERIFY(f.end());
        QCOMPARE(f.desktopPictures.calls.size(), calls + 2);
        QCOMPARE(f.desktopPictures.calls[calls].connectors, QStringList({"FAKE-1", "FAKE-3"}));
        QCOMPARE(f.desktopPictures.calls[calls + 1].connectors, QStringList{"FAKE-2"});
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.shown(3), Fixture::mine(1));
        QCOMPARE(f.toast(), QString("Preview ended, but the previous wallpaper could not be put back on every display: "
                                    "choose it again in your desktop's settings"));
    }

    // An end while a start still downloads puts the pictures back at once;
    // the file still lands in the cache, but the start sets nothing and says
    // nothing.
    void endDuringAStalledDownload()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem slow = f.item("slow", Kind::staticPhoto, true);
        // Back from a to the last one: its own download, not one fetched ahead.
        QVERIFY(f.start(a, {}, {a, f.item("c", Kind::staticPhoto), slow}));
        f.held = true;
        auto starting = store.stepDesktopPreview(-1);
        QTRY_VERIFY(f.servedIDs().contains("slow"));
        QVERIFY(store.isSwitchingPreview());

        QVERIFY(f.end());
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.toast(), QString("Preview ended and previous wallpaper restored"));
        QCOMPARE(f.previewPanel.calls.last(), QString("dismiss"));
        const qsizetype calls = f.desktopPictures.calls.size();

        f.held = false;
        QVERIFY(f.finish(std::move(starting)));
        QVERIFY(store.isValidWallpaperFile(f.file(slow), false));
        QCOMPARE(f.desktopPictures.calls.size(), calls);
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.toast(), QString("Preview ended and previous wallpaper restored"));
        QVERIFY(!store.isPreviewing());
        QVERIFY(!store.isSwitchingPreview());
    }

    // Under the app clock a static picture is previewed as its file and a
    // light/dark wallpaper as the desktop shows it now (handed over to a
    // desktop that follows the appearance), never as the start's still.
    void staticAndAppearanceUnderTheAppClock()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        store.setEngineMode(SwitchEngineMode::appClock);
        const WallpaperItem still = f.item("still", Kind::staticPhoto);
        const WallpaperItem lighthouse = f.item("lighthouse", Kind::appearance);

        QVERIFY(f.start(still, 0));
        QCOMPARE(f.desktopPictures.calls.last().file, f.file(still));
        QCOMPARE(f.desktopPictures.calls.last().kind, FakeDesktopPictures::Call::Kind::set);

        f.desktopPictures.setCapabilities(following(false, true));
        QVERIFY(f.start(lighthouse, 0));
        QCOMPARE(f.desktopPictures.calls.last().kind, FakeDesktopPictures::Call::Kind::dynamic);
        QCOMPARE(f.desktopPictures.calls.last().file, f.file(lighthouse));

        // A desktop that does not follow it: the still of the appearance now.
        f.desktopPictures.setCapabilities(following(false, false));
        QVERIFY(f.start(lighthouse, 1));
        QCOMPARE(f.shown(1), f.still("lighthouse", 0));
        f.appearance.setDark(true);
        QVERIFY(f.start(lighthouse, 0));
        QCOMPARE(f.shown(1), f.still("lighthouse", 1));
    }

    // Confirming applies the previewed wallpaper with the source "preview"
    // and leaves its picture on the desktop; the panel is left to its caller.
    void confirmGoesThroughApply()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        QVERIFY(f.finish(store.confirmPreview(ApplyMode::dynamic)));
        QVERIFY(f.network.sent("app_wallpaper_apply").isEmpty());

        QVERIFY(f.start(a, {}, {a, f.item("b", Kind::staticPhoto)}));
        const QUuid token = store.previewSessionToken();
        QVERIFY(f.finish(store.confirmPreview(ApplyMode::dynamic)));
        const QList<QJsonObject> applies = f.network.sent("app_wallpaper_apply");
        QCOMPARE(applies.size(), 1);
        QCOMPARE(applies[0].value("source").toString(), QString("preview"));
        QCOMPARE(applies[0].value("mode").toString(), QString("dynamic"));
        QCOMPARE(applies[0].value("display_scope").toString(), QString("all"));
        QCOMPARE(store.activeWallpaperID(), std::optional<QString>("a"));
        QCOMPARE(f.shown(1), f.file(a));
        QVERIFY(!store.isPreviewing());
        QVERIFY(store.previewQueue().isEmpty());
        QVERIFY(store.savedDesktopURLs().isEmpty());
        QVERIFY(store.previewSessionToken() != token);
        QCOMPARE(f.toast(), QString("Applied wallpaper: Lake"));
        QCOMPARE(f.previewPanel.calls, QStringList{"show"});

        // Nothing is left to end.
        f.clearToast();
        QVERIFY(f.end());
        QCOMPARE(f.shown(1), f.file(a));
        QCOMPARE(f.toast(), QString());
    }

    // A confirm while another apply runs changes nothing: the preview, its
    // queue and its saved pictures stay (that apply would refuse the kept
    // wallpaper, and the user's pictures would be lost without a word).
    void confirmDuringAnApplyKeepsThePreview()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem slow = f.item("slow", Kind::staticPhoto, true);
        QVERIFY(f.start(a, {}, {a, slow}));
        const QUuid token = store.previewSessionToken();
        f.held = true;
        auto applying = store.apply(slow, ApplyMode::dynamic, {}, "gallery", {}, false);
        QTRY_VERIFY(f.servedIDs().contains("slow"));
        QCOMPARE(store.applyingWallpaperID(), std::optional<QString>("slow"));

        QVERIFY(f.finish(store.confirmPreview(ApplyMode::dynamic), 1000));
        QCOMPARE(f.previewedID(), QString("a"));
        QCOMPARE(store.savedDesktopURLs(), f.usersPictures());
        QCOMPARE(store.previewQueue().size(), 2);
        QCOMPARE(store.previewSessionToken(), token);
        QCOMPARE(f.shown(1), f.file(a));
        QCOMPARE(f.previewPanel.calls, QStringList{"show"});

        // The running apply goes on and ends the preview as any apply does.
        f.held = false;
        QVERIFY(f.finish(std::move(applying)));
        QCOMPARE(f.shown(1), f.file(slow));
        QVERIFY(!store.isPreviewing());
        const QList<QJsonObject> applies = f.network.sent("app_wallpaper_apply");
        QCOMPARE(applies.size(), 1);
        QCOMPARE(applies[0].value("source").toString(), QString("gallery"));
    }

    // An apply during a preview drops the preview without restoring its
    // pictures (a start still downloading then sets nothing), empties its
    // list and dismisses its panel; ending or confirming afterwards finds
    // nothing.
    void anApplyDuringAPreview()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem b = f.item("b", Kind::staticPhoto);
        const WallpaperItem slow = f.item("slow", Kind::staticPhoto, true);
        QVERIFY(f.start(a, {}, {a, b, slow}));
        f.held = true;
        auto starting = store.stepDesktopPreview(-1);
        QTRY_VERIFY(f.servedIDs().contains("slow"));

        QVERIFY(f.finish(store.apply(b, ApplyMode::dynamic, {}, "gallery", {}, false)));
        QCOMPARE(f.shown(1), f.file(b));
        QVERIFY(!store.isPreviewing());
        QVERIFY(store.savedDesktopURLs().isEmpty());
        QVERIFY(store.previewQueue().isEmpty());
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "show", "dismiss"}));
        QVERIFY(!f.previewPanel.shown);

        f.held = false;
        QVERIFY(f.finish(std::move(starting)));
        QCOMPARE(f.shown(1), f.file(b));
        QVERIFY(!store.isPreviewing());

        f.clearToast();
        QVERIFY(f.end());
        QVERIFY(f.finish(store.confirmPreview(ApplyMode::dynamic)));
        QCOMPARE(f.shown(1), f.file(b));
        QCOMPARE(f.toast(), QString());
        QCOMPARE(f.network.sent("app_wallpaper_apply").size(), 1);
        QCOMPARE(f.previewPanel.calls, QStringList({"show", "show", "dismiss"}));
    }

    // The active wallpaper that the desktop showed as a picture it changes by
    // itself goes back that way, not as one of its stills.
    void endHandsTheActiveDynamicWallpaperBack()
    {
        Fixture f(2);
        WallpaperManager &store = *f.store;
        f.desktopPictures.setCapabilities(following(true, false));
        const WallpaperItem dunes = f.item("dunes", Kind::solar);
        store.setCurrentCatalog({dunes});
        QVERIFY(f.finish(store.apply(dunes, ApplyMode::dynamic, {}, "gallery", {}, false)));
        QCOMPARE(f.desktopPictures.calls.last().kind, FakeDesktopPictures::Call::Kind::dynamic);

        QVERIFY(f.start(f.item("a", Kind::staticPhoto)));
        QVERIFY(f.end());
        const FakeDesktopPictures::Call &last = f.desktopPictures.calls.last();
        QCOMPARE(last.kind, FakeDesktopPictures::Call::Kind::dynamic);
        QCOMPARE(last.file, f.file(dunes));
        QCOMPARE(last.connectors, QStringList({"FAKE-1", "FAKE-2"}));
        QCOMPARE(last.dynamic->stills.size(), 4);
        QCOMPARE(f.toast(), QString("Preview ended and previous wallpaper restored"));
    }

    // The next wallpaper of the list is fetched ahead, quietly; a step to it
    // while it still downloads joins that download instead of fetching again.
    void theNextItemIsFetchedAheadAndJoined()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem b = f.item("b", Kind::staticPhoto, true);
        QStringList downloading;
        QObject::connect(&store, &WallpaperManager::downloadingIDChanged, &store,
                         [&] { downloading.append(store.downloadingIDText()); });

        f.held = true;
        QVERIFY(f.start(a, {}, {a, b}));
        QTRY_COMPARE(f.servedIDs(), QStringList{"b"});
        QVERIFY(!downloading.contains("b"));

        auto stepping = store.stepDesktopPreview(1);
        QCOMPARE(store.downloadingID(), std::optional<QString>("b")); // waiting for the prefetch
        f.held = false;
        QVERIFY(f.finish(std::move(stepping)));
        QCOMPARE(f.shown(1), f.file(b));
        QCOMPARE(f.servedIDs(), QStringList{"b"});
        QVERIFY(store.cachedIDs().contains("b"));
        QVERIFY(f.network.sent("app_wallpaper_download").isEmpty());

        // Wrapping on to a, which is cached: nothing more is fetched.
        QVERIFY(f.step(1));
        QCOMPARE(f.servedIDs(), QStringList{"b"});
    }

    // Every change of the desktop is one step of one queue, whatever order
    // the user's actions and the desktop's slow answers come in. Once the
    // queue is idle the desktop shows what the store records (the previewed
    // wallpaper during a preview, else the active one), and the pictures a
    // preview saved are the user's own.
    void desktopChangesInOneQueue_data()
    {
        QTest::addColumn<Race>("race");
        QTest::newRow("apply, then a step during its set") << Race::applyThenStep;
        QTest::newRow("step, then an apply during its set") << Race::stepThenApply;
        QTest::newRow("end while an apply's set is under way") << Race::endDuringApply;
        QTest::newRow("end with a day-following restore, then a start at once") << Race::endThenStartWithDynamicRestore;
        QTest::newRow("a rotation check during a preview") << Race::rotationTick;
    }
    void desktopChangesInOneQueue()
    {
        QFETCH(Race, race);
        Fixture f(2);
        WallpaperManager &store = *f.store;
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        const WallpaperItem b = f.item("b", Kind::staticPhoto);
        const WallpaperItem c = f.item("c", Kind::staticPhoto);
        const WallpaperItem dunes = f.item("dunes", Kind::solar);
        store.setCurrentCatalog({a, b, c, dunes});
        // The user's own pictures: their files, or the day-following
        // wallpaper they applied before.
        QMap<quint32, QString> users = f.usersPictures();
        if (race == Race::endThenStartWithDynamicRestore) {
            f.desktopPictures.setCapabilities(following(true, false));
            QVERIFY(f.apply(dunes));
            for (const DisplayInfo &display : f.displays.displays())
                users.insert(display.screenNumber, f.file(dunes));
        }
        // Known to the store, so an apply of them is quick.
        for (const WallpaperItem &item : {a, b, c})
            QVERIFY(f.finish(store.downloadOnly(item)));
        QVERIFY(f.start(a, {}, {a, b, c}));
        QCOMPARE(store.savedDesktopURLs(), users);

        switch (race) {
        case Race::applyThenStep: {
            f.desktopPictures.holdSets();
            auto applying = store.apply(c, ApplyMode::dynamic, {}, "gallery", {}, false);
            QTRY_COMPARE(f.desktopPictures.heldSets(), 1);
            auto stepping = store.stepDesktopPreview(1);
            QTest::qWait(50);
            f.desktopPictures.letSetsGo();
            QVERIFY(f.finish(std::move(applying)));
            QVERIFY(f.finish(std::move(stepping)));
            break;
        }
        case Race::stepThenApply: {
            f.desktopPictures.holdSets();
            auto stepping = store.stepDesktopPreview(1);
            QTRY_COMPARE(f.desktopPictures.heldSets(), 1);
            auto applying = store.apply(c, ApplyMode::dynamic, {}, "gallery", {}, false);
            QTest::qWait(50);
            QCOMPARE(f.desktopPictures.heldSets(), 1); // the apply waits for its turn
            f.desktopPictures.letSetsGo();
            QVERIFY(f.finish(std::move(stepping)));
            QVERIFY(f.finish(std::move(applying)));
            break;
        }
        case Race::endDuringApply: {
            f.desktopPictures.holdSets();
            auto applying = store.apply(c, ApplyMode::dynamic, {}, "gallery", {}, false);
            QTRY_COMPARE(f.desktopPictures.heldSets(), 1);
            auto ending = store.endDesktopPreview(false);
            f.desktopPictures.letSetsGo();
            QVERIFY(f.finish(std::move(applying)));
            QVERIFY(f.finish(std::move(ending)));
            QCOMPARE(f.toast(), QString("Applied wallpaper: Lake"));
            break;
        }
        case Race::endThenStartWithDynamicRestore: {
            auto ending = store.endDesktopPreview(false);
            auto starting = store.startDesktopPreview(b, {}, {a, b, c});
            QVERIFY(f.finish(std::move(ending)));
            QVERIFY(f.finish(std::move(starting)));
            QCOMPARE(store.savedDesktopURLs(), users);
            break;
        }
        case Race::rotationTick:
            store.setAutoRotateEnabled(true);
            store.setLastAutoRotateDate(kStart.addDays(-3));
            f.scheduler.advance(60 * 1000);
            break;
        }
        QVERIFY(f.settle());

        const auto showsEverywhere = [&f](const QString &file) {
            for (int display = 1; display <= 2; ++display) {
                if (f.shown(display) != file)
                    return false;
            }
            return true;
        };
        if (store.isPreviewing()) {
            QVERIFY2(showsEverywhere(f.file(*store.previewingItem())), qPrintable(f.shown(1)));
            QCOMPARE(store.savedDesktopURLs(), users);
            QVERIFY(f.end());
            QVERIFY(f.settle());
            for (int display = 1; display <= 2; ++display)
                QCOMPARE(f.shown(display), users.value(f.displays.displays()[display - 1].screenNumber));
        } else {
            QVERIFY(store.activeWallpaper());
            QVERIFY2(showsEverywhere(f.file(*store.activeWallpaper())), qPrintable(f.shown(1)));
            QVERIFY(store.savedDesktopURLs().isEmpty());
            QVERIFY(!QFileInfo::exists(PreviewSnapshot::filePath()));
        }
    }

    // On a desktop that cannot say what it showed (sway and X11 before Qiro
    // set anything in this session), an end puts Qiro's active wallpaper
    // back, or leaves the preview picture when there is none, and says
    // which, in both languages.
    void endWithoutReadBack_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("message");
        QTest::newRow("active, en") << true << true
                                    << "Preview ended. The desktop could not tell its previous wallpaper, so Qiro's "
                                       "current wallpaper was set again";
        QTest::newRow("active, zh") << true << false << "已结束预览。桌面无法告知原有壁纸，已重新设置 Qiro 当前的壁纸";
        QTest::newRow("none, en") << false << true
                                  << "Preview ended. The desktop could not tell its previous wallpaper, so the "
                                     "preview picture stays";
        QTest::newRow("none, zh") << false << false << "已结束预览。桌面无法告知原有壁纸，预览图片保持不变";
    }
    void endWithoutReadBack()
    {
        QFETCH(bool, active);
        QFETCH(bool, english);
        QFETCH(QString, message);
        Fixture f(2);
        WallpaperManager &store = *f.store;
        const WallpaperItem lake = f.item("lake", Kind::staticPhoto);
        const WallpaperItem a = f.item("a", Kind::staticPhoto);
        store.setCurrentCatalog({lake, a});
        if (active)
            QVERIFY(f.apply(lake));
        f.desktopPictures.stopReadingBack(); // a new session: nothing set yet
        AppLocalization::shared().setLanguage(english ? AppLanguage::en : AppLanguage::zh);

        QVERIFY(f.start(a));
        QVERIFY(store.savedDesktopURLs().isEmpty());
        QVERIFY(f.end());
        QVERIFY(f.settle());
        const QString expected = active ? f.file(lake) : f.file(a);
        QCOMPARE(f.shown(1), expected);
        QCOMPARE(f.shown(2), expected);
        QCOMPARE(f.toast(), message);
        AppLocalization::shared().setLanguage(AppLanguage::en);
    }

    // Removing an import ends a preview that shows it (the user's pictures
    // go back) and takes it out of a preview's list that only holds it.
    void removingAPreviewedImport()
    {
        Fixture f;
        WallpaperManager &store = *f.store;
        QList<QUrl> pictures;
        for (const QString name : {"one.heic", "two.heic"}) {
            TestWallpapers::writeHeic(f.home.filePath(name), 1);
            pictures.append(QUrl::fromLocalFile(f.home.filePath(name)));
        }
        const QList<WallpaperItem> imported = QCoro::waitFor(store.importLocalImages(pictures, false));
        QCOMPARE(imported.size(), 2);
        const WallpaperItem listed = imported[0];
        const WallpaperItem shown = imported[1];
        const WallpaperItem a = f.item("a", Kind::staticPhoto);

        QVERIFY(f.start(a, {}, {a, listed}));
        store.removeImportedWallpaper(listed);
        QCOMPARE(f.previewedID(), QString("a"));
        QCOMPARE(ids(store.previewQueue()), QStringList{"a"});

        QVERIFY(f.start(shown, {}, {a, shown}));
        QCOMPARE(f.shown(1), store.importedPicturePath(shown).value_or(QString()));
        store.removeImportedWallpaper(shown);
        QVERIFY(!store.isPreviewing());
        QVERIFY(f.settle());
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.toast(), QString("Removed local wallpaper: two"));
        QVERIFY(store.importedWallpapers().isEmpty());
    }

    // A preview through qiro-tool with the recording back-end, ended as a
    // logout or `kill` ends programs (SIGTERM): the user's picture is back.
    // Killed outright (SIGKILL), the next preview puts it back first and
    // says so once.
    void previewEndedBySignals()
    {
        TempHome home;
        PrivateBus bus; // the tool's claims go there
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        const QHash<QString, QString> session{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"recording\""}).status, 0);
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        const QString users = home.filePath("mine.png");
        QImage(8, 8, QImage::Format_RGB32).save(users);
        QCOMPARE(runTool({"desktop", "set", users}).status, 0);
        const auto shown = [] {
            // One display: its connector (none offscreen), a tab, its picture.
            return runTool({"desktop", "get"}).out.section(QLatin1Char('\t'), 1).trimmed();
        };
        QCOMPARE(shown(), users);

        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-05-06T00:00:00Z";
        WallpaperItem lake = named("lake");
        lake.vol = "VOL.1";
        lake.title = "湖";
        lake.mode = WallpaperMode::staticPhoto;
        lake.heicFileName = WallpaperURLSigner::cacheFileName("lake");
        const QString source = home.filePath("sources/lake.heic");
        TestWallpapers::writeHeic(source, 1);
        lake.heicURL = QUrl::fromLocalFile(source).toString();
        catalog.wallpapers = {lake};
        const QString catalogFile = home.filePath("catalog.json");
        QFile file(catalogFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        file.close();

        // Starts a preview and waits until its picture is set.
        const auto preview = [&](QProcess &process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (auto it = session.begin(); it != session.end(); ++it)
                environment.insert(it.key(), it.value());
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(QIRO_TOOL_PATH), {"preview", "lake", "--catalog", catalogFile});
            QString out;
            while (!out.contains("previewing lake\n") && process.waitForReadyRead(30000))
                out += QString::fromUtf8(process.readAllStandardOutput());
            return out;
        };

        QProcess first;
        QVERIFY(preview(first).contains("previewing lake"));
        QVERIFY(shown() != users);
        QVERIFY(QFileInfo::exists(PreviewSnapshot::filePath()));
        first.terminate(); // SIGTERM
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(shown(), users);
        QVERIFY(!QFileInfo::exists(PreviewSnapshot::filePath()));

        QProcess killed;
        QVERIFY(preview(killed).contains("previewing lake"));
        killed.kill(); // SIGKILL: nothing runs at its end
        QVERIFY(killed.waitForFinished(20000));
        QVERIFY(shown() != users);

        QProcess next;
        const QString out = preview(next);
        QCOMPARE(out.count("A preview was cut short: the wallpaper from before it is back"), 1);
        ::kill(pid_t(next.processId()), SIGINT); // Ctrl-C
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
        QCOMPARE(shown(), users);
    }

    // A preview in one program (the application's engine, here qiro-tool's
    // preview) and an apply in another (qiro-tool apply) while it runs: the
    // apply drops the preview's saved pictures, so neither the preview's end
    // at SIGTERM nor a restart after SIGKILL puts the older picture back
    // over the newer one. Once both are done, the desktop shows what the
    // store records.
    void applyFromAnotherProgramEndsAPreview_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("ended by SIGTERM") << false;
        QTest::newRow("killed, then started again") << true;
    }
    void applyFromAnotherProgramEndsAPreview()
    {
        QFETCH(bool, killed);
        TempHome home;
        PrivateBus bus; // the tool's claims go there
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        const QHash<QString, QString> session{{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"recording\""}).status, 0);
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);

        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-05-06T00:00:00Z";
        for (const QString id : {"lake", "pond", "river"}) {
            WallpaperItem item = named(id);
            item.vol = "VOL.1";
            item.mode = WallpaperMode::staticPhoto;
            item.heicFileName = WallpaperURLSigner::cacheFileName(id);
            const QString source = home.filePath("sources/" + id + ".heic");
            TestWallpapers::writeHeic(source, 1);
            item.heicURL = QUrl::fromLocalFile(source).toString();
            catalog.wallpapers.append(item);
        }
        const QString catalogFile = home.filePath("catalog.json");
        QFile file(catalogFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        file.close();
        const auto shown = [] { return runTool({"desktop", "get"}).out.section(QLatin1Char('\t'), 1).trimmed(); };
        const auto preview = [&](QProcess &process, const QString &id) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (auto it = session.begin(); it != session.end(); ++it)
                environment.insert(it.key(), it.value());
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(QIRO_TOOL_PATH), {"preview", id, "--catalog", catalogFile});
            QString out;
            while (!out.contains("previewing " + id + "\n") && process.waitForReadyRead(30000))
                out += QString::fromUtf8(process.readAllStandardOutput());
            return out.contains("previewing " + id + "\n");
        };

        const ToolRun applyA = runTool({"apply", "lake", "--catalog", catalogFile}, session);
        QVERIFY2(applyA.status == 0, qPrintable(applyA.err));
        const QString a = shown();
        QProcess previewing;
        QVERIFY(preview(previewing, "pond"));
        QVERIFY(shown() != a);
        const ToolRun applyB = runTool({"apply", "river", "--catalog", catalogFile}, session);
        QVERIFY2(applyB.status == 0, qPrintable(applyB.err));
        const QString b = shown();
        QVERIFY(b != a);
        QVERIFY(!QFileInfo::exists(PreviewSnapshot::filePath()));

        if (killed) {
            previewing.kill();
            QVERIFY(previewing.waitForFinished(20000));
            // Started again: nothing was left to put back; its own preview
            // ends with the picture from before it.
            QProcess again;
            QVERIFY(preview(again, "pond"));
            ::kill(pid_t(again.processId()), SIGINT);
            QVERIFY(again.waitForFinished(20000));
            QCOMPARE(again.exitCode(), 0);
        } else {
            previewing.terminate();
            QVERIFY(previewing.waitForFinished(20000));
            QCOMPARE(previewing.exitCode(), 0);
        }
        QCOMPARE(shown(), b);
        QCOMPARE(runTool({"settings", "get", "activeWallpaperID"}).out, QStringLiteral("\"river\"\n"));
    }

    // Quitting while a preview runs puts the user's pictures back before the
    // event loop stops, without a message; quitting without one waits for
    // nothing.
    void quitDuringAPreviewRestoresThePictures()
    {
        Fixture f(2);
        WallpaperManager &store = *f.store;
        // As the program's events forward the application's quit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, &f.systemEvents, &FakeSystemEvents::fireWillTerminate);
        QVERIFY(f.start(f.item("a", Kind::staticPhoto)));
        QVERIFY(f.shown(1) != Fixture::mine(1));
        f.desktopPictures.setLatency(50); // the desktop takes its time

        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        QCOMPARE(f.shown(1), Fixture::mine(1));
        QCOMPARE(f.shown(2), Fixture::mine(2));
        QVERIFY(!store.isPreviewing());
        QCOMPARE(f.toast(), QString());
        QCOMPARE(f.previewPanel.calls.last(), QString("dismiss"));

        const qsizetype calls = f.desktopPictures.calls.size();
        QElapsedTimer timer;
        timer.start();
        f.systemEvents.fireWillTerminate();
        QVERIFY(timer.elapsed() < 40);
        QCOMPARE(f.desktopPictures.calls.size(), calls);
    }
};

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
