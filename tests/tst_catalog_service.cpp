// The catalog service against a real HTTP server on 127.0.0.1, in a temporary
// home: loading at creation, refreshes and their fallbacks, entity tags,
// staleness, address rules and resolution, and the update offer.
#include "core/AppPaths.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "doubles/FakeClock.h"
#include "services/CatalogAddresses.h"
#include "services/CatalogFetch.h"
#include "services/CatalogService.h"
#include "services/URLErrors.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <thread>

namespace {

// A catalog host: each path answers with its route; a request whose
// If-None-Match equals the route's tag gets 304. Every request is logged.
class CatalogHost
{
public:
    // The default is an immediate 200 with an empty body and no tag. The handler works on its own
    // copy, so a route replaced during a request does not affect the answer under way.
    struct Route
    {
        int status = 200;
        QByteArray body;
        QByteArray etag;
        // Waited before the answer starts, headers included. A delay above the client's transfer
        // time-out therefore looks like a server that has stalled.
        int delayMs = 0;
        QByteArray contentEncoding; // sent as is, with the body unchanged
    };
    // Leaves contentEncoding empty; the one test that needs it sets the field afterwards.
    static Route route(int status, QByteArray body, QByteArray etag = {}, int delayMs = 0)
    {
        return Route{status, std::move(body), std::move(etag), delayMs, {}};
    }
    struct Request
    {
        QString path;
        // Absent when the header was not sent, so a test can tell an unconditional request from
        // one with an empty tag.
        std::optional<QByteArray> ifNoneMatch;
        QByteArray userAgent;
    };

    // Installs one handler for all paths and then starts the server. The handler runs on the
    // server's threads while the test runs on its own, so the routes and the log are touched only
    // with m_mutex held.
    explicit CatalogHost(QNetworkAccessManager &client) : m_client(client)
    {
        m_server.server().Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            Route route;
            bool found = false;
            {
                // Held for logging and for copying the route, then released before the delay.
                // Otherwise a slow route would block set() and requests() on the test's thread.
                QMutexLocker lock(&m_mutex);
                Request logged{QString::fromStdString(req.path), std::nullopt,
                               QByteArray::fromStdString(req.get_header_value("User-Agent"))};
                if (req.has_header("If-None-Match"))
                    logged.ifNoneMatch = QByteArray::fromStdString(req.get_header_value("If-None-Match"));
                // Logged on arrival, before the delay and before an unknown path is turned away,
                // so tests also count requests that end in 404 or are given up by the client.
                m_requests.append(logged);
                found = m_routes.contains(logged.path);
                // For an unknown path this is a default Route, which would pass for an empty 200.
                // That is why `found` is kept separately.
                route = m_routes.value(logged.path);
            }
            // Blocks the server's thread for this request and not the thread on which the service
            // under test runs.
            if (route.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(route.delayMs));
            if (!found) {
                res.status = 404;
                return;
            }
            // The tag goes out with both the full reply and the 304. A match is decided before the
            // route's own status, so a tagged route answers 304 even if it is set to fail.
            if (!route.etag.isEmpty()) {
                res.set_header("ETag", route.etag.toStdString());
                if (req.get_header_value("If-None-Match") == route.etag.toStdString()) {
                    res.status = 304;
                    return;
                }
            }
            res.status = route.status;
            // The body goes out as it is under the encoding named. With "gzip" and plain text, the
            // client receives a reply it cannot unpack.
            if (!route.contentEncoding.isEmpty()) {
                // A type the server does not compress by itself.
                res.set_header("Content-Encoding", route.contentEncoding.toStdString());
                res.set_content(route.body.toStdString(), "application/octet-stream");
                return;
            }
            res.set_content(route.body.toStdString(), "application/json");
        });
        // Started last, when the handler is in place.
        m_server.start();
    }

    // The client lets go of its connections first, so stopping is quick.
    ~CatalogHost() { m_client.clearConnectionCache(); }

    // Replaces an existing route for the path, which is how a test changes the served catalog
    // between two refreshes.
    void set(const QString &path, Route route)
    {
        QMutexLocker lock(&m_mutex);
        m_routes.insert(path, std::move(route));
    }
    // Returns a copy made under the lock, so a request arriving later does not change a list the
    // test is reading.
    QList<Request> requests()
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    // Takes the lock through requests(). It must not hold m_mutex itself, because a QMutex is not
    // recursive and the call would deadlock.
    QStringList paths()
    {
        QStringList out;
        for (const auto &r : requests())
            out << r.path;
        return out;
    }
    QString url(const QString &path) const { return m_server.url(path).toString(); }
    // The form the config.catalogHost setting takes: host and port without a scheme. The service
    // adds https and the path, and LoopbackNetwork turns the scheme back to http.
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.port()); }

private:
    // Not owned. The destructor uses it, so the network manager has to outlive the host; the tests
    // create World first and the host after it.
    QNetworkAccessManager &m_client;
    LoopbackServer m_server;
    QMutex m_mutex;
    QHash<QString, Route> m_routes;
    QList<Request> m_requests;
};

// Sends https requests for 127.0.0.1 as plain http, so the release build's
// https default addresses reach the loopback server.
class LoopbackNetwork : public QNetworkAccessManager
{
protected:
    // Changes the scheme as the request goes out and nothing else. The service still knows the
    // https address, so relative addresses in the catalog are resolved to https.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *data) override
    {
        QNetworkRequest plain(request);
        QUrl url = plain.url();
        // Requests to other hosts, and plain http ones, pass through unchanged.
        if (url.scheme() == QLatin1String("https") && url.host() == QLatin1String("127.0.0.1")) {
            url.setScheme(QStringLiteral("http"));
            plain.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, plain, data);
    }
};

// A catalog document with one wallpaper whose addresses are relative, written
// with indentation so its bytes differ from any re-encoding.
QByteArray catalogDocument(const QString &updatedAt, const QJsonObject &extra = {})
{
    QJsonObject stage{{"index", 0},      {"time", "06:00"},    {"hour", 6},
                      {"label", "黎明"}, {"desc", "第一缕光"}, {"previewURL", "previews/a0.jpg"}};
    QJsonObject wallpaper{{"id", "a"},          {"vol", "Vol.1"},
                          {"title", "标题"},    {"subtitle", "副标题"},
                          {"location", "地点"}, {"heroIndex", 0},
                          {"stageCount", 1},    {"thumbURL", "thumbs/a.jpg"},
                          {"heicURL", ""},      {"stages", QJsonArray{stage}}};
    // A copy of the first wallpaper with a mode of "appearance", so it is the one that disappears
    // when the classic collection is off. Its absolute thumbnail address shows that resolving
    // leaves such addresses alone, while its preview stays relative.
    QJsonObject pair = wallpaper;
    pair.insert("id", "pair");
    pair.insert("mode", "appearance");
    pair.insert("thumbURL", "https://img.example/pair.jpg");
    QJsonObject doc{{"version", 3}, {"updatedAt", updatedAt}, {"wallpapers", QJsonArray{wallpaper, pair}}};
    // Inserted last, so an extra key replaces a standard one of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        doc.insert(it.key(), it.value());
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// A catalog of `count` wallpapers of one stage each, written as text (quicker
// than through QJsonDocument for tens of thousands).
QByteArray largeCatalog(int count, const QByteArray &updatedAt)
{
    // The text is pasted in without escaping, so updatedAt must not contain quotes or backslashes.
    QByteArray json = "{\"version\":3,\"updatedAt\":\"" + updatedAt + "\",\"wallpapers\":[";
    for (int i = 0; i < count; ++i) {
        // Number 7 becomes id "w7" with the thumbnail "thumbs/w7.jpg", which is the entry the load
        // test looks up.
        const QByteArray id = "w" + QByteArray::number(i);
        // The comma goes before each entry but the first, as JSON allows none after the last.
        json += (i ? "," : "")
                + ("{\"id\":\"" + id + "\",\"vol\":\"V" + QByteArray::number(i)
                   + "\",\"title\":\"T\",\"subtitle\":\"\",\"location\":\"冰岛\",\"heroIndex\":0,"
                     "\"stageCount\":1,\"thumbURL\":\"thumbs/"
                   + id
                   + ".jpg\",\"heicURL\":\"\",\"stages\":[{\"index\":0,\"time\":\"06:00\","
                     "\"hour\":6,\"label\":\"晨\",\"desc\":\"d\",\"previewURL\":\"previews/"
                   + id + ".jpg\"}]}");
    }
    return json + "]}";
}

// Gives an empty array for a missing file as well as for an empty one. Tests use this to check
// that no cache file was written.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders on the way. It returns nothing because QVERIFY leaves a function with a
// plain return. When the file cannot be opened the test is marked as failed, but the caller still
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A line of /proc/self/status, in KiB.
qint64 memoryKiB(const char *field)
{
    // A line reads like "VmRSS:    1234 kB": the field name is cut off, the rest trimmed, and the
    // first word, 1234, converted. The name is passed with its colon. The result is 0 where the
    // file or the field does not exist.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Asked for at each call and not kept in a constant, since each test has a temporary home of its
// own.
QString cacheFile()
{
    return AppPaths::appSupportFolder() + QStringLiteral("/catalog_cache.json");
}

const QString unreachable =
    QStringLiteral("Unable to reach the wallpaper catalog. Check your network and click Reload.");

// One test's world: a temporary home with English texts, a fake clock, the
// loopback network and a built-in catalog file of its own.
struct World
{
    // Declared first because builtIn is initialised from it and the constructor writes settings.
    // Members are destroyed in reverse order, so the home also goes last.
    TempHome home;
    // Stands still until a test advances it, so refresh times can be compared exactly and an hour
    // passes without waiting.
    FakeClock clock{QDateTime(QDate(2025, 3, 1), QTime(8, 0), QTimeZone::utc())};
    LoopbackNetwork network;
    QString builtIn = home.filePath("bundle/catalog.json");

    // The built-in catalog announces version 9.0.0 on purpose: when a service shows no update
    // offer, that is because it did not evaluate this catalog and not because there was nothing to
    // offer.
    World()
    {
        Settings().setValue("appLanguage", "en");
        writeFile(builtIn, catalogDocument("builtin", {{"latestAppVersion", "9.0.0"}}));
    }
    ~World() { network.clearConnectionCache(); }

    // Overwrites the clock, the network, isDev and awaitStartLoad in the options it is given, and
    // sets the built-in path only if the caller has not. The service gets plain pointers into this
    // World, so it must be destroyed before it.
    std::unique_ptr<CatalogService> service(bool isDev = false, CatalogServiceOptions options = {})
    {
        options.clock = &clock;
        options.network = &network;
        options.isDev = isDev;
        // Makes the constructor wait for the start load, so tests can look at the catalog straight
        // after creation. The test for large catalogs goes without it.
        options.awaitStartLoad = true;
        if (!options.builtInCatalogPath)
            options.builtInCatalogPath = builtIn;
        return std::make_unique<CatalogService>(options);
    }
};

} // namespace

// Each test builds its World first, then hosts and services, which are destroyed in the opposite
// order. Refreshes are coroutines: QCoro::waitFor turns the event loop until one has finished, and
// the network replies and timers of this thread run meanwhile.
class TestCatalogService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and each table row. The signer's endpoint is static and
    // would otherwise carry over from one test to the next.
    void init() { WallpaperURLSigner::resetEndpoint(); }

    void createdFromTheCacheFile()
    {
        World world;
        CatalogHost host(world.network);
        // No request goes to this address here. It serves as the base against which the cached
        // catalog's relative addresses are resolved.
        Settings().setValue("catalogURL", host.url("/qiro/catalog_v3.json"));
        writeFile(cacheFile(), catalogDocument("cached", {{"latestAppVersion", "9.0.0"},
                                                          {"downloadPageURL", "https://dl.example/qiro"}}));
        const auto service = world.service();

        QVERIFY(service->hasCatalog());
        QCOMPARE(service->updatedAt(), QString("cached"));
        QCOMPARE(service->sourceLabel(), QString("Cached Catalog"));
        QCOMPARE(service->catalogOrigin(), CatalogOrigin::cacheFile);
        // Resolved against the address in force.
        QCOMPARE(service->catalog()->wallpapers[0].thumbURL, host.url("/qiro/thumbs/a.jpg"));
        // The update offer is evaluated for a cached catalog.
        QCOMPARE(service->availableUpdateVersion(), std::optional<QString>("9.0.0"));
        QCOMPARE(service->updateDownloadURL(), std::optional<QUrl>(QUrl("https://dl.example/qiro")));
        // Evaluating the cached catalog also stores whether the classic collection is enabled;
        // without any rule it is.
        QCOMPARE(Settings().value("lastClassicRolloutEnabled_v1").toBool(), true);
        // Not a refresh, and no request was made.
        QVERIFY(!service->lastSuccessfulRefreshAt());
        QVERIFY(!service->lastETag());
        // Gives a request that was merely queued at creation the chance to start before the log is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(host.requests().isEmpty());
        QVERIFY(!service->isLoading());
        QVERIFY(!service->errorMessage());
    }

    // A null cache means that no file is written. The other two rows hold a truncated document and
    // valid JSON without updatedAt; both lead to the built-in catalog, as if there were no file.
    void createdFromTheBuiltInCatalog_data()
    {
        QTest::addColumn<QByteArray>("cache");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::newRow("no cache file") << QByteArray() << "en"
                                       << "Bundled · Syncing Cloud";
        QTest::newRow("cache is not JSON") << QByteArray("{\"version\": 3, \"upd") << "en"
                                           << "Bundled · Syncing Cloud";
        QTest::newRow("cache misses a key") << QByteArray("{\"version\": 3, \"wallpapers\": []}") << "zh"
                                            << "内置目录 · 正在同步云端";
    }
    void createdFromTheBuiltInCatalog()
    {
        QFETCH(QByteArray, cache);
        QFETCH(QString, language);
        QFETCH(QString, label);
        World world;
        // Replaces the English that World has set, before the service is created.
        Settings().setValue("appLanguage", language);
        if (!cache.isNull())
            writeFile(cacheFile(), cache);
        const auto service = world.service();
        QCOMPARE(service->updatedAt(), QString("builtin"));
        QCOMPARE(service->sourceLabel(), label);
        QCOMPARE(service->catalogOrigin(), CatalogOrigin::builtIn);
        // Resolved against the build's default address on the catalog host.
        QCOMPARE(service->catalog()->wallpapers[0].thumbURL, QString("https://catalog.qiro.invalid/qiro/thumbs/a.jpg"));
        // The built-in catalog's update offer is not evaluated.
        QVERIFY(!service->availableUpdateVersion());
        // The flag stays unset because rollouts are not evaluated for the built-in catalog, unlike
        // for a cached one.
        QVERIFY(!Settings().contains("lastClassicRolloutEnabled_v1"));
        QCOMPARE(readFile(cacheFile()), cache); // untouched
    }

    // A large catalog is read and decoded on a worker, at creation and by a
    // refresh: the service is made without waiting for it, and while it
    // loads this thread goes on turning; the longest gap between the ticks of
    // a timer here stays a small share of the load (the whole decode, when it
    // ran here).
    void largeCatalogsLoadWhileTheThreadTurns()
    {
        World world;
        // Enough entries for the decoding to take a measurable time. With a small catalog the gaps
        // could not be told from ordinary timer jitter.
        const int count = 20000;
        writeFile(cacheFile(), largeCatalog(count, "cached"));
        const QString local = world.home.filePath("local/catalog.json");
        writeFile(local, largeCatalog(count, "local"));
        // The start load reads the cache file but resolves it against this address, which is why
        // w7 is expected below the folder "local". The refresh later reads the file itself.
        Settings().setValue("catalogURL", QUrl::fromLocalFile(local).toString());

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer ticker;
        ticker.setInterval(5);
        // Notes the longest pause between two ticks. Work that blocks this thread delays the next
        // tick and shows up as one long gap.
        connect(&ticker, &QTimer::timeout, this, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        ticker.start();

        // Filled in by hand because World::service() would set awaitStartLoad and wait for the
        // load, which is exactly what must not happen here.
        CatalogServiceOptions options;
        options.clock = &world.clock;
        options.network = &world.network;
        options.builtInCatalogPath = world.builtIn;
        const qint64 created = clock.elapsed();
        // The gap is counted from just before creation, so the time spent in the constructor is
        // part of the first gap.
        last = created;
        const auto service = std::make_unique<CatalogService>(options);
        // The event loop has not turned since the constructor returned, so having no catalog yet
        // shows that creation did not wait for the load.
        QVERIFY(!service->hasCatalog());
        QVERIFY(!service->isStartLoadFinished());
        // Turns the event loop while it waits, which also keeps the ticker running.
        QTRY_VERIFY_WITH_TIMEOUT(service->hasCatalog(), 60000);
        const qint64 loading = clock.elapsed() - created;
        QCOMPARE(service->updatedAt(), QString("cached"));
        QCOMPARE(service->catalog()->wallpapers.size(), count);
        QCOMPARE(service->catalog()->wallpapers[7].thumbURL,
                 QUrl::fromLocalFile(world.home.filePath("local/thumbs/w7.jpg")).toString());
        // The longest gap must be less than half of the load: for a load of 400 ms, under 200 ms.
        // A relative limit holds on slow and fast machines alike, where a fixed number of
        // milliseconds would not.
        QVERIFY2(longest * 2 < loading, qPrintable(QStringLiteral("%1 of %2 ms").arg(longest).arg(loading)));

        // Starts the measurement again, so the gaps of the first load do not count against the
        // refresh.
        const qint64 refreshed = clock.elapsed();
        last = refreshed;
        longest = 0;
        QCoro::waitFor(service->refresh(false));
        const qint64 refreshing = clock.elapsed() - refreshed;
        QCOMPARE(service->updatedAt(), QString("local"));
        QCOMPARE(service->catalogOrigin(), CatalogOrigin::localFile);
        QCOMPARE(service->catalog()->wallpapers.size(), count);
        QVERIFY2(longest * 2 < refreshing, qPrintable(QStringLiteral("%1 of %2 ms").arg(longest).arg(refreshing)));
        // The refresh kept what it loaded for the next start.
        QCOMPARE(readFile(cacheFile()), readFile(local));
    }

    void nothingDecodesAtCreation()
    {
        World world;
        CatalogServiceOptions options;
        // With no cache file and a built-in path that leads nowhere, there is nothing to load.
        // World::service() keeps a path that is already set.
        options.builtInCatalogPath = world.home.filePath("missing.json");
        const auto service = world.service(false, options);
        QVERIFY(!service->hasCatalog());
        QCOMPARE(service->sourceLabel(), QString("Not Loaded"));
        QVERIFY(service->visibleWallpapers().isEmpty());

        // Unconfigured, so no request; no catalog at all: the text asks for a reload.
        QCoro::waitFor(service->refresh(true));
        // Even a silent refresh reports here, because there is no catalog to go on showing. The
        // other tests show silent failures that leave the message empty.
        QCOMPARE(service->errorMessage(), std::optional<QString>(unreachable));
        QVERIFY(!service->hasCatalog());
        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->errorMessage(), std::optional<QString>(unreachable));
        QVERIFY(!service->isLoading());
    }

    void releaseFallsBackToThePreviousAddress()
    {
        World world;
        CatalogHost host(world.network);
        // Sets the host and not catalogURL: the two release addresses, v3 and then v2, are
        // candidates only for the default address. An address of one's own gives a single
        // candidate, as addressRules_data() shows.
        Settings().setValue("config.catalogHost", host.hostAndPort());
        // The blanks and the line break around the endpoint are there to show that it is trimmed
        // before it reaches the signer.
        const QByteArray served = catalogDocument("v2", {{"downloadEndpoint", "  https://sign.example/x \n"}});
        host.set("/qiro/catalog_v3.json", CatalogHost::route(503, "busy"));
        host.set("/qiro/catalog_v2.json", CatalogHost::route(200, served));
        const auto service = world.service();
        QCOMPARE(service->sourceLabel(), QString("Bundled · Syncing Cloud"));

        // Attached before the refresh, so both the change to the error and its clearing are
        // counted.
        QSignalSpy errors(service.get(), &CatalogService::errorMessageChanged);
        QSignalSpy loading(service.get(), &CatalogService::isLoadingChanged);
        QCoro::waitFor(service->refresh(false));

        // The order matters: the older address is asked only after the newer one has failed.
        QCOMPARE(host.paths(), QStringList({"/qiro/catalog_v3.json", "/qiro/catalog_v2.json"}));
        for (const auto &request : host.requests()) {
            QCOMPARE(request.userAgent, QByteArray("Qiro-macOS/1.0"));
            // A visible refresh sends no entity tag; nor has one been received so far.
            QVERIFY(!request.ifNoneMatch);
        }
        QCOMPARE(service->updatedAt(), QString("v2"));
        // The label is the host that answered, without its port.
        QCOMPARE(service->sourceLabel(), QString("127.0.0.1"));
        QCOMPARE(service->catalogOrigin(), CatalogOrigin::network);
        // The cache file holds the bytes as they were served. The document is indented and its
        // endpoint untrimmed, so a re-encoded or cleaned-up copy would differ.
        QCOMPARE(readFile(cacheFile()), served);
        // The first address's failure was shown, then cleared by the success.
        QCOMPARE(errors.count(), 2);
        QVERIFY(!service->errorMessage());
        // One change to true and one to false: falling back to the second address does not end the
        // loading state in between.
        QCOMPARE(loading.count(), 2);
        QVERIFY(!service->isLoading());
        QCOMPARE(service->lastSuccessfulRefreshAt(), std::optional<QDateTime>(world.clock.now()));
        // Resolved against the address that answered; the endpoint went to the signer trimmed.
        QCOMPARE(service->catalog()->wallpapers[0].stages[0].previewURL,
                 QString("https://%1/qiro/previews/a0.jpg").arg(host.hostAndPort()));
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://sign.example/x"));

        // The next run starts from those bytes.
        const auto next = world.service();
        // A new service in the same home finds the cache file just written, so it starts from
        // there and not from the built-in catalog.
        QCOMPARE(next->sourceLabel(), QString("Cached Catalog"));
        QCOMPARE(next->updatedAt(), QString("v2"));
    }

    void entityTagOnlyOnSilentRefreshes()
    {
        World world;
        CatalogHost host(world.network);
        Settings().setValue("config.catalogHost", host.hostAndPort());
        // The quotes belong to the tag. It is stored with them and has to be sent back with them
        // to match.
        host.set("/qiro/catalog_v3.json", CatalogHost::route(200, catalogDocument("one"), "\"e1\""));
        const auto service = world.service();

        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->lastETag(), std::optional<QString>("\"e1\""));
        QCoro::waitFor(service->refresh(false));
        QCOMPARE(host.requests().size(), 2);
        QVERIFY(!host.requests()[0].ifNoneMatch);
        QVERIFY(!host.requests()[1].ifNoneMatch); // a visible refresh downloads everything

        // A silent refresh asks conditionally; 304 keeps everything and counts as a success.
        world.clock.advance(1000);
        QSignalSpy catalogs(service.get(), &CatalogService::catalogChanged);
        QCoro::waitFor(service->refresh(true));
        QCOMPARE(host.requests().size(), 3);
        QCOMPARE(host.requests()[2].ifNoneMatch, std::optional<QByteArray>("\"e1\""));
        // The 304 brings no document, so the catalog is not announced as changed and keeps its
        // label and origin.
        QCOMPARE(catalogs.count(), 0);
        QCOMPARE(service->sourceLabel(), QString("127.0.0.1"));
        // The clock moved by 1000 s before this refresh, so the equality shows that the 304 itself
        // set the time and not the download before it.
        QCOMPARE(service->lastSuccessfulRefreshAt(), std::optional<QDateTime>(world.clock.now()));

        // A 2xx reply that does not decode still leaves its tag.
        host.set("/qiro/catalog_v3.json", CatalogHost::route(200, "{\"broken\": true}", "\"e2\""));
        // Kept for comparison: a reply that does not decode must not overwrite the cached catalog.
        const QByteArray cached = readFile(cacheFile());
        QCoro::waitFor(service->refresh(true));
        QCOMPARE(service->lastETag(), std::optional<QString>("\"e2\""));
        // Three requests came before, so this is what the last refresh sent. The failed document
        // counts as a failed candidate and the previous address is tried, which has no route and
        // answers 404.
        QCOMPARE(host.paths().mid(3), QStringList({"/qiro/catalog_v3.json", "/qiro/catalog_v2.json"}));
        QCOMPARE(service->updatedAt(), QString("one"));
        QVERIFY(!service->errorMessage()); // silent
        QCOMPARE(readFile(cacheFile()), cached);

        // ... and a 304 for that tag ends the refresh: no previous-release address.
        world.clock.advance(1000);
        QCoro::waitFor(service->refresh(true));
        // Five requests came before. The 304 counts as a success, so the second address is not
        // asked this time.
        QCOMPARE(host.paths().mid(5), QStringList({"/qiro/catalog_v3.json"}));
        QCOMPARE(host.requests()[5].ifNoneMatch, std::optional<QByteArray>("\"e2\""));
        QCOMPARE(service->updatedAt(), QString("one"));
        QCOMPARE(service->lastSuccessfulRefreshAt(), std::optional<QDateTime>(world.clock.now()));
    }

    // Staleness is counted from the last success of this run on the fake clock, so each limit is
    // tested one second before it and exactly on it.
    void staleness()
    {
        World world;
        CatalogHost host(world.network);
        Settings().setValue("catalogURL", host.url("/c.json"));
        host.set("/c.json", CatalogHost::route(200, catalogDocument("one")));
        const auto service = world.service();
        QTimer *timer = service->backgroundRefreshTimer();
        QVERIFY(timer->isActive());
        // An hour, in milliseconds.
        QCOMPARE(timer->interval(), 3600 * 1000);
        QCOMPARE(timer->timerType(), Qt::CoarseTimer);

        // No success yet in this run: the first background refresh fetches.
        QCoro::waitFor(service->refreshIfStale(900));
        // A catalog loaded at creation does not count as a refresh, so with no success recorded
        // the first call goes to the network.
        QCOMPARE(host.requests().size(), 1);

        // The limit is inclusive: 899 s after the success nothing is sent, and at 900 s the
        // request goes out.
        world.clock.advance(899);
        QCoro::waitFor(service->refreshIfStale(900));
        QCOMPARE(host.requests().size(), 1);
        world.clock.advance(1);
        QCoro::waitFor(service->refreshIfStale(900));
        QCOMPARE(host.requests().size(), 2);

        // The event handlers: activation and wake after 900 s, the timer after 3300 s.
        world.clock.advance(899);
        // The handlers start their refresh without handing back anything to wait for. The short
        // wait below gives a request sent by mistake the time to reach the log.
        service->handleDidWake();
        service->handleDidBecomeActive();
        QTest::qWait(50);
        QCOMPARE(host.requests().size(), 2);
        world.clock.advance(1);
        service->handleDidWake();
        QTRY_COMPARE(host.requests().size(), 3);
        // The request is logged before its reply has been handled. Waiting for the recorded time
        // makes sure the refresh is complete before the clock moves on, as the next limits are
        // counted from it.
        QTRY_COMPARE(service->lastSuccessfulRefreshAt(), std::optional<QDateTime>(world.clock.now()));
        // The timer's limit is 300 s shorter than its interval. If a refresh ends up to 300 s
        // after a tick, the next tick still finds at least 3300 s gone by and refreshes again.
        world.clock.advance(3299);
        service->handleHourlyTimer();
        QTest::qWait(50);
        QCOMPARE(host.requests().size(), 3);
        world.clock.advance(1);
        service->handleHourlyTimer();
        QTRY_COMPARE(host.requests().size(), 4);
        QTRY_COMPARE(service->lastSuccessfulRefreshAt(), std::optional<QDateTime>(world.clock.now()));

        // Nothing starts while a visible refresh is loading.
        host.set("/c.json", CatalogHost::route(200, catalogDocument("two"), {}, 300));
        // Makes the catalog stale by any limit, so the loading state is the one thing left that
        // can hold a background refresh back.
        world.clock.advance(100000);
        auto visible = service->refresh(false);
        // True before the event loop has turned: the coroutine runs up to its first wait as soon
        // as it is called.
        QVERIFY(service->isLoading());
        QCoro::waitFor(service->refreshIfStale(0));
        service->handleDidBecomeActive();
        QCoro::waitFor(visible);
        // Four requests from before and the visible one. Neither background attempt added another,
        // at once or later.
        QCOMPARE(host.requests().size(), 5);
        QCOMPARE(service->updatedAt(), QString("two"));
    }

    void addressRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isDev");
        QTest::addColumn<QString>("inForce");
        QTest::addColumn<QStringList>("candidates");
        const QString h = "https://cat.example";
        const QStringList none;
        QTest::newRow("release default") << "" << false << h + "/qiro/catalog_v3.json"
                                         << QStringList{h + "/qiro/catalog_v3.json", h + "/qiro/catalog_v2.json"};
        // The development build has an address of its own and no older one to fall back to.
        QTest::newRow("dev default") << "" << true << h + "/qiro/dev/catalog_v2.json"
                                     << QStringList{h + "/qiro/dev/catalog_v2.json"};
        // A stored address that is one of the host's own former defaults gives way to the default
        // of the running build. Otherwise an installation that once stored it would stay with the
        // old catalog.
        QTest::newRow("release ignores first address")
            << h + "/qiro/catalog.json" << false << h + "/qiro/catalog_v3.json"
            << QStringList{h + "/qiro/catalog_v3.json", h + "/qiro/catalog_v2.json"};
        QTest::newRow("release ignores v2") << h + "/qiro/catalog_v2.json" << false << h + "/qiro/catalog_v3.json"
                                            << QStringList{h + "/qiro/catalog_v3.json", h + "/qiro/catalog_v2.json"};
        QTest::newRow("dev ignores v2") << h + "/qiro/catalog_v2.json" << true << h + "/qiro/dev/catalog_v2.json"
                                        << QStringList{h + "/qiro/dev/catalog_v2.json"};
        QTest::newRow("dev ignores release default")
            << h + "/qiro/catalog_v3.json" << true << h + "/qiro/dev/catalog_v2.json"
            << QStringList{h + "/qiro/dev/catalog_v2.json"};
        // The development address is not among those replaced in a release build, so it can be
        // used there on purpose.
        QTest::newRow("release takes dev address")
            << h + "/qiro/dev/catalog_v2.json" << false << h + "/qiro/dev/catalog_v2.json"
            << QStringList{h + "/qiro/dev/catalog_v2.json"};
        // The path is that of the release default but the host is not, so no second address is
        // made up for somebody else's server.
        QTest::newRow("other host, no second candidate")
            << "https://mirror.example/qiro/catalog_v3.json" << false << "https://mirror.example/qiro/catalog_v3.json"
            << QStringList{"https://mirror.example/qiro/catalog_v3.json"};
        QTest::newRow("file URL") << "file:///srv/cat.json" << false << "file:///srv/cat.json"
                                  << QStringList{"file:///srv/cat.json"};
        // The address stays in force as text, but it gives no candidates, so a refresh makes no
        // request.
        QTest::newRow("placeholder host")
            << "https://placeholder.invalid/c.json" << false << "https://placeholder.invalid/c.json" << none;
        QTest::newRow("does not parse") << "https://bad host/c.json" << false << "https://bad host/c.json" << none;
    }
    void addressRules()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isDev);
        QFETCH(QString, inForce);
        QFETCH(QStringList, candidates);
        const QString host = "cat.example";
        // The two steps are checked separately: the choice of the address first, then the list
        // derived from it.
        const QString address = CatalogAddress::configured(stored, host, isDev);
        QCOMPARE(address, inForce);
        QStringList got;
        for (const QUrl &url : CatalogAddress::candidates(address, host, "placeholder.invalid", isDev))
            got << url.toString();
        QCOMPARE(got, candidates);
        // An empty placeholder silences nothing.
        QCOMPARE(CatalogAddress::candidates(h(), host, "", false).size(), 2);
    }

    // A null baseURL stands for a catalog without that field, an empty one for a field without
    // content. Both use the folder of the catalog's own address.
    void resolution_data()
    {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("catalogURL");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("resolved");
        const QString cat = "https://cdn.example/qiro/catalog_v3.json";
        QTest::newRow("no base: folder of the catalog") << QString() << cat << "thumbs/a.jpg"
                                                        << "https://cdn.example/qiro/thumbs/a.jpg";
        QTest::newRow("empty base") << "" << cat << "a.jpg"
                                    << "https://cdn.example/qiro/a.jpg";
        // The last part counts as the catalog even with a slash after it, so the folder is /qiro/.
        // Plain URL resolution would have given /qiro/catalog/thumbs/a.jpg.
        QTest::newRow("catalog address ending in a slash") << QString() << "https://cdn.example/qiro/catalog/"
                                                           << "thumbs/a.jpg"
                                                           << "https://cdn.example/qiro/thumbs/a.jpg";
        // The query belongs to the catalog's address and does not carry over to the base.
        QTest::newRow("catalog address with a query") << QString() << "https://cdn.example/qiro/c.json?v=2"
                                                      << "a.jpg"
                                                      << "https://cdn.example/qiro/a.jpg";
        QTest::newRow("base gets its slash") << "https://img.example/set" << cat << "a.jpg"
                                             << "https://img.example/set/a.jpg";
        QTest::newRow("base with slash") << "https://img.example/set/" << cat << "a.jpg"
                                         << "https://img.example/set/a.jpg";
        // A base that is not a valid address is ignored, with the same result as if it were
        // absent.
        QTest::newRow("base does not parse") << "https://img example/" << cat << "a.jpg"
                                             << "https://cdn.example/qiro/a.jpg";
        QTest::newRow("root-relative") << QString() << cat << "/img/a.jpg"
                                       << "https://cdn.example/img/a.jpg";
        QTest::newRow("parent folder") << QString() << cat << "../a.jpg"
                                       << "https://cdn.example/a.jpg";
        QTest::newRow("https stays") << QString() << cat << "https://x.example/a.jpg"
                                     << "https://x.example/a.jpg";
        // An address that already has a scheme is returned as text, not rebuilt from a QUrl, so
        // its blank is not encoded.
        QTest::newRow("http stays") << QString() << cat << "http://x.example/a b.jpg"
                                    << "http://x.example/a b.jpg";
        QTest::newRow("file stays") << QString() << cat << "file:///pics/a.jpg"
                                    << "file:///pics/a.jpg";
        // As written: rules that read the scheme later see the same spelling.
        QTest::newRow("HTTPS in capitals stays") << QString() << cat << "HTTPS://x.example/a.jpg"
                                                 << "HTTPS://x.example/a.jpg";
        QTest::newRow("Http in mixed case stays") << QString() << cat << "Http://x.example/a.jpg"
                                                  << "Http://x.example/a.jpg";
        QTest::newRow("FILE in capitals stays") << QString() << "file:///srv/qiro/cat.json"
                                                << "FILE:///pics/a.jpg"
                                                << "FILE:///pics/a.jpg";
        // Against a web address the blank makes the text invalid as a URL, and it is returned
        // unchanged.
        QTest::newRow("does not parse stays") << QString() << cat << "a b.jpg"
                                              << "a b.jpg";
        // With a file address the text is taken as a file name, so the blank is allowed and
        // becomes %20.
        QTest::newRow("file catalog") << QString() << "file:///srv/qiro/cat.json"
                                      << "previews/a 0.jpg"
                                      << "file:///srv/qiro/previews/a%200.jpg";
        // In a file name, ? and # are ordinary characters. They are encoded as %3F and %23; read
        // as a URL they would start a query and a fragment, and the path would end at "a".
        QTest::newRow("file base taken literally") << "file:///srv/pics"
                                                   << "https://cdn.example/c.json"
                                                   << "a?b#c.jpg"
                                                   << "file:///srv/pics/a%3Fb%23c.jpg";
    }
    void resolution()
    {
        QFETCH(QString, baseURL);
        QFETCH(QString, catalogURL);
        QFETCH(QString, text);
        QFETCH(QString, resolved);
        // Turns the null of the table into an absent field and keeps the empty text as a present
        // one.
        const std::optional<QString> field = baseURL.isNull() ? std::nullopt : std::optional<QString>(baseURL);
        const QUrl base = CatalogAddress::base(field, QUrl(catalogURL));
        QCOMPARE(CatalogAddress::resolve(text, base), resolved);
    }

    // Calls the static step directly, without a service or a server: decode the document, work out
    // the base, then rewrite the addresses.
    void decodeAndResolveRewritesOnlyAddresses()
    {
        TempHome home;
        // Set first, so it can be checked that an empty endpoint does not clear a value already
        // there.
        WallpaperURLSigner::setEndpoint("https://sign.example/before");
        QJsonObject extra{{"baseURL", "https://img.example/set"}, {"downloadEndpoint", ""}};
        const auto decoded =
            CatalogService::decodeAndResolve(catalogDocument("x", extra), QUrl("https://cdn.example/c.json"));
        QVERIFY(decoded.ok());
        // Returned with the added slash, in the form in which the addresses were resolved.
        QCOMPARE(decoded->baseURL, std::optional<QString>("https://img.example/set/"));
        const WallpaperItem &a = decoded->wallpapers[0];
        QCOMPARE(a.thumbURL, QString("https://img.example/set/thumbs/a.jpg"));
        QCOMPARE(a.heicURL, QString()); // empty stays empty
        QCOMPARE(a.stages[0].previewURL, QString("https://img.example/set/previews/a0.jpg"));
        QCOMPARE(a.title, QString("标题"));
        QCOMPARE(decoded->wallpapers[1].thumbURL, QString("https://img.example/pair.jpg"));
        // An empty endpoint, like none, leaves the signer's as it was.
        QCOMPARE(WallpaperURLSigner::endpoint(), QString("https://sign.example/before"));
        // Without a baseURL the resolved catalog carries the folder it used.
        const auto plain = CatalogService::decodeAndResolve(catalogDocument("x"), QUrl("https://cdn.example/q/c.json"));
        // The folder of the catalog's address is written into the result, so later users of the
        // catalog find a base in it in either case.
        QCOMPARE(plain->baseURL, std::optional<QString>("https://cdn.example/q/"));
        // Valid JSON, but an array where an object is expected: the result is a failure.
        QVERIFY(!CatalogService::decodeAndResolve("[]", QUrl("https://cdn.example/c.json")).ok());
    }

    // A file address passes through the same refresh as a network one: the bytes go to the cache
    // file and the time of success is recorded.
    void localFileCatalog()
    {
        World world;
        const QString path = world.home.filePath("local/qiro/cat.json");
        const QByteArray bytes = catalogDocument("local");
        writeFile(path, bytes);
        Settings().setValue("catalogURL", QUrl::fromLocalFile(path).toString());
        const auto service = world.service();

        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->sourceLabel(), QString("Local Catalog"));
        QCOMPARE(service->catalogOrigin(), CatalogOrigin::localFile);
        QVERIFY(!service->errorMessage());
        QCOMPARE(readFile(cacheFile()), bytes);
        // The relative address is resolved against the folder of the file, so a catalog on disk
        // finds its pictures next to it.
        QCOMPARE(service->catalog()->wallpapers[0].stages[0].previewURL,
                 QUrl::fromLocalFile(world.home.filePath("local/qiro/previews/a0.jpg")).toString());
        QVERIFY(service->lastSuccessfulRefreshAt());

        // A file that went away is a failed candidate; the local catalog stays.
        QFile::remove(path);
        // The file was there for the first refresh, so this failure also shows that the earlier
        // result is neither dropped nor replaced by the built-in catalog.
        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->errorMessage(), std::optional<QString>("Failed to sync catalog: The file does not exist."));
        QCOMPARE(service->sourceLabel(), QString("Local Catalog"));
        QCOMPARE(service->updatedAt(), QString("local"));
    }

    // A failed visible refresh keeps a catalog that came from the cache file,
    // a local file or the network, and says why; only the built-in catalog is
    // replaced by the built-in one.
    void failedRefreshKeepsAFetchedCatalog_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("updatedAt");
        QTest::addColumn<QString>("error");
        const QString cannotConnect = "Failed to sync catalog: Could not connect to the server.";
        QTest::newRow("cache file") << "cache"
                                    << "Cached Catalog"
                                    << "cached" << cannotConnect;
        QTest::newRow("network") << "network"
                                 << "127.0.0.1"
                                 << "served" << cannotConnect;
        QTest::newRow("local file") << "file"
                                    << "Local Catalog"
                                    << "local" << cannotConnect;
        // The built-in catalog is what remains, so there is no error text. The label alone says
        // that the service is offline.
        QTest::newRow("built-in") << "builtin"
                                  << "Bundled (Offline)"
                                  << "builtin" << QString();
    }
    void failedRefreshKeepsAFetchedCatalog()
    {
        QFETCH(QString, origin);
        QFETCH(QString, label);
        QFETCH(QString, updatedAt);
        QFETCH(QString, error);
        World world;
        // Held by pointer so that the server can be stopped in the middle of the test, leaving an
        // address where connections are refused.
        auto host = std::make_unique<CatalogHost>(world.network);
        // Taken now, since the host no longer exists when the address is used again.
        const QString address = host->url("/c.json");
        host->set("/c.json", CatalogHost::route(200, catalogDocument("served")));
        // Written before the service is created, as the cache file is read then.
        if (origin == "cache")
            writeFile(cacheFile(), catalogDocument("cached"));
        if (origin == "file") {
            const QString path = world.home.filePath("cat.json");
            writeFile(path, catalogDocument("local"));
            Settings().setValue("catalogURL", QUrl::fromLocalFile(path).toString());
        } else {
            Settings().setValue("catalogURL", address);
        }
        const auto service = world.service();
        // These two origins need a refresh that works first. The cached and the built-in catalog
        // are in place from creation.
        if (origin == "network" || origin == "file")
            QCoro::waitFor(service->refresh(false));
        host.reset(); // nothing listens there any more
        // Needed for the local file, whose address would otherwise still work. Now each origin
        // meets the same refused connection.
        Settings().setValue("catalogURL", address);

        // A silent failure changes nothing.
        QCoro::waitFor(service->refresh(true));
        QVERIFY(!service->errorMessage());
        QCOMPARE(service->updatedAt(), updatedAt);

        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->updatedAt(), updatedAt);
        QCOMPARE(service->sourceLabel(), label);
        // errorMessageText() gives an empty text when there is no error, which is what the
        // built-in row expects.
        QCOMPARE(service->errorMessageText(), error);
        QVERIFY(!service->isLoading());
    }

    void unconfiguredAddressMakesNoRequest()
    {
        World world;
        CatalogHost host(world.network);
        Settings().setValue("config.catalogHost", host.hostAndPort());
        // Placeholder and catalog host are now the same, so the address counts as not configured.
        // The placeholder has no port and still matches: only the host name is compared.
        Settings().setValue("config.placeholderHost", "127.0.0.1");
        const auto service = world.service();
        QCoro::waitFor(service->refresh(false));
        // The server is running and would have logged a request, so an empty log means that none
        // was sent.
        QVERIFY(host.requests().isEmpty());
        QCOMPARE(service->sourceLabel(), QString("Bundled (Offline)"));
        QVERIFY(!service->errorMessage());
        QVERIFY(!service->lastSuccessfulRefreshAt());

        // The out-of-the-box configuration: same host for both, so no request either.
        Settings().remove("config.catalogHost");
        // With both settings gone the built-in defaults apply, and the address in force contains
        // the placeholder host.
        Settings().remove("config.placeholderHost");
        QVERIFY(service->configuredURL().contains(CatalogAddress::placeholderHost()));
    }

    // Each row makes a single candidate fail in its own way. The texts are matched from their
    // beginning, since the reason given for a document that does not decode is left open.
    void failedCandidates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("error");
        // A valid catalog, so that in the rows using it the status, the delay or the size is the
        // sole cause of the failure.
        const QByteArray good = catalogDocument("served");
        QTest::newRow("not found") << 404 << good << 0 << "Failed to sync catalog: The server returned a bad response.";
        QTest::newRow("server error with a catalog")
            << 500 << good << 0 << "Failed to sync catalog: The server returned a bad response.";
        // The server waits 1500 ms and the transfer time-out of the test is 300 ms.
        QTest::newRow("stalls past the time-out")
            << 200 << good << 1500 << "Failed to sync catalog: The request timed out.";
        // JSON allows blanks after the document, so it would still decode. It is the 70000 extra
        // bytes against the limit of 60000 that make it fail.
        QTest::newRow("too large") << 200 << good + QByteArray(70000, ' ') << 0
                                   << "Failed to sync catalog: The resource exceeds the maximum size allowed.";
        QTest::newRow("does not decode") << 200 << QByteArray("{\"version\": 1}") << 0 << "Failed to sync catalog: ";
    }
    void failedCandidates()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, error);
        World world;
        CatalogHost host(world.network);
        host.set("/c.json", CatalogHost::route(status, body, {}, delayMs));
        Settings().setValue("catalogURL", host.url("/c.json"));
        // With a cached catalog in place the error text is kept, and the comparison at the end
        // shows that the file was left alone.
        const QByteArray cached = catalogDocument("cached");
        writeFile(cacheFile(), cached);
        CatalogServiceOptions options;
        options.transferTimeoutMs = 300;
        options.maxCatalogBytes = 60000;
        const auto service = world.service(false, options);
        QCoro::waitFor(service->refresh(false));
        QVERIFY2(service->errorMessageText().startsWith(error), qPrintable(service->errorMessageText()));
        // The text meant for the user must not contain the address that was asked.
        QVERIFY(!service->errorMessageText().contains("127.0.0.1"));
        QCOMPARE(service->updatedAt(), QString("cached"));
        QCOMPARE(readFile(cacheFile()), cached);
        QVERIFY(!service->lastSuccessfulRefreshAt());
    }

    // A 200 whose compressed body Qt cannot decode fails as the transport
    // error it is: the cached catalog stays and no entity tag is kept.
    void corruptCompressedReplyFailsTheCandidate()
    {
        World world;
        CatalogHost host(world.network);
        // The route has a tag on purpose: keeping it would turn later refreshes into 304s for a
        // body that was never readable.
        CatalogHost::Route corrupt = CatalogHost::route(200, "this is not gzip data", "\"t1\"");
        corrupt.contentEncoding = "gzip";
        host.set("/c.json", corrupt);
        Settings().setValue("catalogURL", host.url("/c.json"));
        const QByteArray cached = catalogDocument("cached");
        writeFile(cacheFile(), cached);
        const auto service = world.service();

        // Silent first, then visible, to show that neither kind of refresh keeps the tag.
        QCoro::waitFor(service->refresh(true));
        QVERIFY(!service->lastETag());
        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->errorMessageText(), QString("Failed to sync catalog: cannot decode content data"));
        QCOMPARE(service->updatedAt(), QString("cached"));
        QCOMPARE(readFile(cacheFile()), cached);
        QVERIFY(!service->lastETag());
        QVERIFY(!service->lastSuccessfulRefreshAt());
        // A later background refresh asks unconditionally.
        QCoro::waitFor(service->refresh(true));
        QCOMPARE(host.requests().size(), 3);
        QCOMPARE(host.requests().last().ifNoneMatch, std::nullopt);
    }

    // A catalog sent a byte at a time never lets Qt's transfer time-out fire
    // (it starts again with each byte): the fetch's deadline ends it.
    void aTrickledCatalogEndsAtTheDeadline()
    {
        World world;
        // Headers at once, then one byte every 100 ms (6 s in all).
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTimer trickle;
        QList<QTcpSocket *> clients;
        // The server lives on this thread, so it accepts, reads and writes only while the event
        // loop turns, which waitFor() sees to during the refresh.
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &clients] {
                    // Answers when a read contains the blank line that ends the request headers,
                    // and at most once per connection.
                    if (!socket->readAll().contains("\r\n\r\n") || clients.contains(socket))
                        return;
                    // The length covers the opening brace sent here and 60 more bytes. At one
                    // blank every 100 ms, the body would be complete after 6 s.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 61\r\n\r\n{");
                    clients.append(socket);
                });
            }
        });
        connect(&trickle, &QTimer::timeout, &server, [&clients] {
            for (QTcpSocket *socket : std::as_const(clients))
                socket->write(" ");
        });
        trickle.start(100);
        const QString url = QStringLiteral("http://127.0.0.1:%1/c.json").arg(server.serverPort());
        Settings().setValue("catalogURL", url);
        writeFile(cacheFile(), catalogDocument("cached")); // so the failure text stays
        CatalogServiceOptions options;
        // Ten times the pause between two bytes, so this time-out starts anew each time and leaves
        // the ending to the deadline of 1500 ms.
        options.transferTimeoutMs = 1000;
        options.fetchDeadlineMs = 1500;
        const auto service = world.service(false, options);
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(service->refresh(false));
        const qint64 took = timer.elapsed();
        world.network.clearConnectionCache();
        QCOMPARE(service->errorMessageText(), QString("Failed to sync catalog: The request timed out."));
        // The lower bound rules out the transfer time-out at 1000 ms and leaves 100 ms for the
        // timers to be early. The upper one means that the fetch ended before the body was
        // complete.
        QVERIFY2(took >= 1400 && took < 6000, qPrintable(QString::number(took)));
    }

    // An endless catalog (chunked, no length) sent faster than the interface
    // thread takes it (blocked here for a while) stops at the limit in memory
    // too: the network layer holds only a small buffer ahead of the reader.
    void anEndlessCatalogStaysWithinItsLimitInMemory()
    {
        TempHome home;
        LoopbackServer server;
        server.server().Get("/c.json", [](const httplib::Request &, httplib::Response &res) {
            // A type the server does not compress: the bytes arrive as sent.
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
                // Blanks are valid at the start of a JSON document, and 64 KiB at a time keeps the
                // server well ahead of the reader.
                static const std::string chunk(64 * 1024, ' ');
                // 300 MiB, or 4800 chunks, far more than the test allows memory to grow. If the
                // client went on reading, the result would be plain to see.
                if (offset >= 300u * 1024 * 1024) { // a bound for the test's sake only
                    sink.done();
                    return true;
                }
                // False once the client has closed the connection, which ends the stream.
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.start();
        QNetworkAccessManager network;
        CatalogFetchOptions options;
        options.maxBytes = 2 * 1024 * 1024;
        const qint64 before = memoryKiB("VmRSS:");
        // The peak from here on (where the system lets it be reset).
        QFile clear("/proc/self/clear_refs");
        // On Linux, writing 5 to this file sets the peak back to the present size. Without it,
        // VmHWM would still include the peaks of earlier tests, such as the one with large
        // catalogs.
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        // Starts the fetch without waiting. Data arrives during the sleep, while this thread reads
        // none of it.
        auto fetching = fetchCatalog(&network, server.url("/c.json"), QString(), options);
        // The interface thread is busy (decoding, drawing) while data pours in.
        QThread::msleep(1500);
        const CatalogFetchResult result = QCoro::waitFor(std::move(fetching));
        network.clearConnectionCache();
        QCOMPARE(result.outcome, CatalogFetchResult::Outcome::failed);
        QCOMPARE(result.error.code, int(URLError::dataLengthExceedsMaximum));
        // The peak of the whole process minus its size before the fetch, both in KiB.
        const qint64 growth = memoryKiB("VmHWM:") - before;
        qInfo("peak growth %lld KiB for a limit of %lld KiB", growth, options.maxBytes / 1024);
        // The limit, a few read buffers and what the run itself needs.
        QVERIFY2(growth < 48 * 1024, qPrintable(QStringLiteral("peak growth %1 KiB").arg(growth)));
    }

    void updateOfferFollowsTheCatalog()
    {
        World world;
        CatalogHost host(world.network);
        Settings().setValue("catalogURL", host.url("/c.json"));
        // The id differs from one temporary home to the next and its bucket is not known, so the
        // test uses 0% and the allow-list, whose outcome does not depend on the bucket.
        const QString device = WallpaperURLSigner::anonymousDeviceID();
        // 0% and no allow-list holds the new version back from every device.
        const QJsonObject heldBack{{"latestAppVersion", "9.0.0"},
                                   {"downloadPageURL", "javascript:alert(1)"},
                                   {"rollouts", QJsonObject{{"updateRollout", QJsonObject{{"percent", 0}}}}}};
        host.set("/c.json", CatalogHost::route(200, catalogDocument("held", heldBack)));
        const auto service = world.service();
        QCoro::waitFor(service->refresh(false));
        QVERIFY(!service->availableUpdateVersion());

        // Keeps the version and the page of the first catalog and replaces its rollouts. The id is
        // written in capitals to show that case does not matter on this path either.
        QJsonObject listed = heldBack;
        listed.insert(
            "rollouts",
            QJsonObject{{"updateRollout", QJsonObject{{"percent", 0}, {"allowDevices", QJsonArray{device.toUpper()}}}},
                        {"features", QJsonObject{{"classic_collection", QJsonObject{{"percent", 0}}}}}});
        host.set("/c.json", CatalogHost::route(200, catalogDocument("listed", listed)));
        QSignalSpy visible(service.get(), &CatalogService::visibleWallpapersChanged);
        QCoro::waitFor(service->refresh(false));
        QCOMPARE(service->availableUpdateVersionText(), QString("9.0.0"));
        // Only web pages are opened: the script address gives the default page.
        QCOMPARE(service->updateDownloadURLValue(), CatalogAddress::defaultUpdatePage());
        QCOMPARE(service->updateDownloadURLValue().scheme(), QString("https"));
        // The classic collection is off: the appearance wallpaper is hidden.
        QVERIFY(visible.count() >= 1);
        QCOMPARE(service->visibleWallpapers().size(), 1);
        // The change of the rollout is stored as well, not just applied to the list.
        QCOMPARE(Settings().value("lastClassicRolloutEnabled_v1").toBool(), false);
        QVERIFY(!service->isFeatureEnabled("classic_collection", true));
        // Compared up to the bucket number, which depends on the device id.
        QVERIFY(service->featureRolloutSummary("classic_collection", true).startsWith("Holdout (Cloud 0%, Bucket #"));

        // A configured website must be a web page too.
        Settings().setValue("config.websiteURL", "https://qiro.example/home");
        QCOMPARE(CatalogAddress::defaultUpdatePage(), QUrl("https://qiro.example/home"));
        // A website setting that is not a web address is ignored, and the default built into the
        // program applies.
        Settings().setValue("config.websiteURL", "file:///etc/passwd");
        QCOMPARE(CatalogAddress::defaultUpdatePage(), QUrl(CatalogAddress::defaultWebsite));
    }

    // The simulation is restored from the settings in a development build only. There it decides
    // the visible list and the stored flag.
    void developmentSimulation()
    {
        World world;
        Settings().setValue("devRolloutSimulation_v1", "force_off");
        writeFile(cacheFile(), catalogDocument("cached"));
        {
            // The release build neither restores nor obeys the simulation.
            const auto release = world.service(false);
            QCOMPARE(release->devRolloutSimulation(), DevRolloutSimulation::followCloud);
            // Both wallpapers are visible although "force_off" is stored, so the release build has
            // not applied it.
            QCOMPARE(release->visibleWallpapers().size(), 2);
        }
        // Created after the release service has gone, because both use the same settings.
        const auto service = world.service(true);
        QCOMPARE(service->devRolloutSimulation(), DevRolloutSimulation::forceOff);
        // "pair" is hidden without any rule in the catalog: the simulation alone turned the
        // classic collection off.
        QCOMPARE(service->visibleWallpapers().size(), 1);
        QCOMPARE(Settings().value("lastClassicRolloutEnabled_v1").toBool(), false);
        QVERIFY(!service->isFeatureEnabled("any_key", true));

        QSignalSpy changed(service.get(), &CatalogService::devRolloutSimulationChanged);
        QSignalSpy visible(service.get(), &CatalogService::visibleWallpapersChanged);
        // Attached after creation, the spies see just the calls below. The raw value is the text
        // that is also stored in the settings.
        service->setDevRolloutSimulationRawValue("follow_cloud");
        service->setDevRolloutSimulation(DevRolloutSimulation::followCloud); // equal: handled again
        QCOMPARE(changed.count(), 2);
        // The second call sets the value already in force and still signals both changes, so
        // setting the same value again makes the list be worked out anew.
        QCOMPARE(visible.count(), 2);
        QCOMPARE(Settings().string("devRolloutSimulation_v1"), QString("follow_cloud"));
        QCOMPARE(Settings().value("lastClassicRolloutEnabled_v1").toBool(), true);
        QCOMPARE(service->visibleWallpapers().size(), 2);
        service->setDevRolloutSimulationRawValue("bogus");
        // An unknown raw value is ignored: no signal, so the count stays where it was.
        QCOMPARE(changed.count(), 2);
    }

private:
    // The release default address for the host of addressRules(), which is the kind that gives two
    // candidates.
    static QString h() { return "https://cat.example/qiro/catalog_v3.json"; }
};

// Provides main() with a QCoreApplication, whose event loop the network, the timers and the
// coroutines need.
QTEST_GUILESS_MAIN(TestCatalogService)
#include "tst_catalog_service.moc"
