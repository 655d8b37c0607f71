// The wallpaper store's files: validity, the cache inventory, clearing the
// cache, and ensuring a wallpaper's file (cached, prefetch join, import,
// catalog file URL, direct and signed downloads with one retry) with its
// download event. Real HEIC files, a loopback signing endpoint that checks
// each signature and serves the files, a fake clock and scheduler; only
// being offline is played by a fake downloader.
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "doubles/FakeDisplays.h"
#include "doubles/FakeDownloader.h"
#include "doubles/FakeLoginItem.h"
#include "doubles/FakeScheduler.h"
#include "doubles/FakeSystemEvents.h"
#include "engine/WallpaperManager.h"
#include "engine/desktop/StageFrames.h"
#include "engine/files/FileRules.h"
#include "engine/files/WallpaperFiles.h"
#include "engine/imports/ImportsIndex.h"
#include "engine/preview/PreviewSnapshot.h"
#include "imaging/HeicWriter.h"
#include "platform/DesktopRecord.h"
#include "platform/LoginItem.h"
#include "services/AnalyticsService.h"
#include "services/CatalogAddresses.h"
#include "services/CatalogService.h"
#include "services/DownloadURLSigner.h"
#include "services/NativeFileDownloader.h"
#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"
#include "support/CaptureServer.h"
#include "support/LoopbackServer.h"
#include "support/RecordingNetwork.h"
#include "support/SigningServer.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The hex text decodes to 8 bytes and is repeated 8 times, so the key is 64 bytes long. The
// signing host gets these bytes and the settings get their hex form; the two must match for
// signatureValid to hold.
const QByteArray kKey = QByteArray::fromHex(QByteArray("0123456789abcdef").repeated(8));
// Where the fake clock starts. The expiry times of signed addresses in the tests are given
// relative to it, so they don't depend on when the tests run.
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());

// A real HEIC picture of exactly `size` bytes: a small encoded frame plus a
// "free" box, which readers skip.
QByteArray heicOfSize(qint64 size)
{
    // The small picture is encoded on the first call and kept for later ones. It is written to a
    // temporary folder that is removed at the end of this block, so the bytes have to be read back
    // here.
    static QByteArray frame;
    if (frame.isEmpty()) {
        QTemporaryDir dir;
        const QString path = dir.filePath("frame.heic");
        writeTestHeic(path, 1, QSize(8, 8));
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        frame = file.readAll();
    }
    // What the encoded frame does not fill becomes the padding box. It needs at least 8 bytes, 4
    // for the length and 4 for the type, so a requested size less than 8 bytes above the frame's
    // cannot be made. The smallest size the tests ask for is 1000.
    const qint64 pad = size - frame.size();
    Q_ASSERT(pad >= 8);
    QByteArray box(pad, '\0');
    // The length field of a box is big-endian and counts its own 8-byte header. Writing the whole
    // of pad makes the box end exactly at the end of the file; any other length would leave
    // readers with a broken structure.
    qToBigEndian(quint32(pad), box.data());
    box.replace(4, 4, "free");
    return frame + box;
}

// Writes straight to the path and creates missing parent folders, with no check of the content, so
// tests can plant undersized or broken files. A failed QVERIFY here leaves this helper, not the
// test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty. Comparing the result with non-empty bytes therefore
// also checks that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the file host answers at /f/<name>, request after request (the last
// answer repeats); `stallMs` holds the reply back that long.
struct FileReply
{
    // The field order matters: tests fill this by position, for example {200, bytes, "image/heic",
    // 1200}, and leave off trailing fields to get these defaults.
    int status = 200;
    QByteArray body;
    std::string contentType = "image/heic";
    int stallMs = 0;
};

// A catalog entry whose file name is derived from its id, which is the name the cache uses in the
// folder of that id. An empty heicURL leaves no direct address, so such an item is fetched through
// a signed one.
WallpaperItem catalogItem(const QString &id, const QString &heicURL)
{
    WallpaperItem item;
    item.id = id;
    item.vol = "VOL.7";
    item.title = "湖";
    item.titleEn = "Lake";
    item.heicURL = heicURL;
    item.heicFileName = WallpaperURLSigner::cacheFileName(id);
    return item;
}

// A store in a temporary home, its files fetched from a loopback file host
// (directly or through the loopback signing endpoint), with a fake clock and
// scheduler and an analytics client that records its events.
struct Fixture : StoreDoubles
{
    // Members are destroyed in reverse order, so the temporary home, declared first, outlives the
    // store and the services that use files in it.
    TempHome home;
    CaptureServer collector;
    RecordingNetwork analyticsNetwork;
    std::unique_ptr<AnalyticsService> analytics;
    SigningServer host{kKey};
    // httplib runs the file host's handler on threads of its own, while serve() and servedNames()
    // run on the test's thread. The lock keeps the two sides apart.
    std::mutex mutex;
    std::map<QString, QList<FileReply>> replies; // under mutex
    QStringList served;                          // under mutex
    QNetworkAccessManager signerNetwork;
    std::unique_ptr<DownloadURLSigner> signer;
    std::unique_ptr<NativeFileDownloader> downloader;
    // Handed to the store when the fixture is built with fakeNetwork; otherwise the native
    // downloader fetches from the loopback host.
    FakeDownloader fakeDownloader;
    // The store asks for this through a callback, so a test can still change it after the fixture
    // has built the store.
    bool localFilesAllowed = false;
    std::unique_ptr<WallpaperManager> store;
    // downloadProgress at each retry pause.
    QList<double> pauseProgress;

    // The settings are written before the analytics client and the store are made, the routes are
    // added before the host starts, and the store comes last because it is given pointers to the
    // other services. A short requestTimeoutMs lets a stalled reply time out quickly.
    explicit Fixture(int requestTimeoutMs = 30000, bool fakeNetwork = false) : StoreDoubles(kStart)
    {
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, collector.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        // Stored as hex text. A test that wants signing to fail for lack of a key removes this
        // setting again.
        settings.setValue(WallpaperURLSigner::signingKeyKey, QString::fromLatin1(kKey.toHex()));
        analytics = std::make_unique<AnalyticsService>(clock, &analyticsNetwork, true);

        // Each signing names a fresh address: signed-<id>-<n>.
        host.setResponder([this](const SigningRequest &request) {
            SigningReply reply;
            // The count already includes the request being answered, so the first signing for
            // "lake" names signed-lake-1 and the second signed-lake-2. Served names thus show
            // which signature a fetch used.
            reply.body = "{\"url\": \"" + host.http().baseUrl().toUtf8() + "/f/signed-" + request.id.toUtf8() + "-"
                         + QByteArray::number(host.requestCount()) + "\"}";
            return reply;
        });
        host.http().server().Get(R"(/f/(.+))", [this](const httplib::Request &req, httplib::Response &res) {
            // The reply for a name that no test has set up. Tests use it on purpose: leaving
            // "direct-lake" unserved is how a direct address comes to answer 404.
            FileReply reply{404, "<html>missing</html>", "text/html", 0};
            {
                std::lock_guard lock(mutex);
                const QString name = QString::fromStdString(req.matches[1]);
                // Noted before the answer is chosen or held back, so requests that end in an error
                // or a time-out are listed too.
                served.append(name);
                // Looking up an unknown name enters an empty list, which leaves the 404 above in
                // place. With two answers queued, the first request removes one and later requests
                // read the other without removing it.
                auto &queue = replies[name];
                if (!queue.isEmpty())
                    reply = queue.size() > 1 ? queue.takeFirst() : queue.first();
            }
            // The wait happens after the lock is released; otherwise a stalled reply would also
            // block other requests and the test's calls to serve() and servedNames().
            if (reply.stallMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.stallMs));
            res.status = reply.status;
            res.set_content(reply.body.toStdString(), reply.contentType);
        });
        host.start();
        // The endpoint is static and outlives this fixture, which is why init() and cleanup()
        // reset it.
        WallpaperURLSigner::setEndpoint(host.endpoint());

        DownloadURLSigner::Options signerOptions;
        signerOptions.clock = &clock;
        signerOptions.network = &signerNetwork;
        signer = std::make_unique<DownloadURLSigner>(signerOptions);
        NativeFileDownloader::Options downloaderOptions;
        downloaderOptions.requestTimeoutMs = requestTimeoutMs;
        downloader = std::make_unique<NativeFileDownloader>(downloaderOptions);

        WallpaperManager::Dependencies deps = dependencies(*analytics);
        // The two arms of the conditional are pointers to different classes, so one is cast to the
        // shared base to give the expression a type.
        deps.downloader = fakeNetwork ? static_cast<FileDownloader *>(&fakeDownloader) : downloader.get();
        deps.signer = signer.get();
        deps.localWallpaperFilesAllowed = [this] { return localFilesAllowed; };
        store = std::make_unique<WallpaperManager>(deps);
    }

    // The store goes first because it holds pointers to the downloader and the signer. The
    // signer's network manager is a plain member, so its kept-open connections are dropped by hand
    // before the host is destroyed.
    ~Fixture()
    {
        store.reset();
        downloader.reset(); // closes its connections before the host stops
        signerNetwork.clearConnectionCache();
    }

    QString url(const QString &name) { return host.http().baseUrl() + "/f/" + name; }
    // Replaces what was queued for the name rather than adding to it, so a test can change an
    // address from failing to working between two calls.
    void serve(const QString &name, const QList<FileReply> &answers)
    {
        std::lock_guard lock(mutex);
        replies[name] = answers;
    }
    // Returns a copy made under the lock, so the caller can compare it while the host goes on
    // serving.
    QStringList servedNames()
    {
        std::lock_guard lock(mutex);
        return served;
    }

    // Runs the store's operation to its end, letting each retry pause pass.
    template <typename T>
    T run(QCoro::Task<T> task)
    {
        // Empty until the task has finished, which is what the loop below waits for; T needs no
        // default constructor.
        std::optional<T> result;
        // The closure outlives the coroutine that refers to its captures.
        auto body = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
        auto runner = body();
        QElapsedTimer timer;
        timer.start();
        // The 20 seconds are real time, a limit against a hang. Each turn lets real network
        // replies arrive for 5 ms, and the fake time moves only when the store has something
        // scheduled.
        while (!result && timer.elapsed() < 20000) {
            QTest::qWait(5);
            if (!result && scheduler.pendingCount() > 0) {
                // Read before time moves on, so it is the progress shown during the pause. An
                // empty list at the end means that no pause was met.
                pauseProgress.append(store->downloadProgress());
                // Advancing by exactly one retry pause keeps durations predictable: a download
                // that succeeds on its second attempt reports 600 ms and one without a retry
                // reports 0, however long the transfer really took.
                scheduler.advance(FileRules::retryPauseMs);
            }
        }
        Q_ASSERT(result);
        return std::move(*result);
    }
    // A separate overload is needed because std::optional<void> does not exist. It leaves the fake
    // scheduler alone, so it suits operations that finish without a retry pause; one that has to
    // pause would run into the time-out.
    void run(QCoro::Task<> task)
    {
        bool done = false;
        auto body = [&]() -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        auto runner = body();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    }

    // Drives one ensure call to its end, including its retry, and returns the local path or the
    // error.
    Result<QString> ensure(const WallpaperItem &item) { return run(store->ensureLocalHEIC(item)); }

    QList<QJsonObject> downloadEvents() const { return analyticsNetwork.sent("app_wallpaper_download"); }

    // Temporary files left in the application's tmp folder, hidden ones included. A folder that
    // does not exist gives an empty list too, so an empty result means nothing was left behind in
    // either case.
    QStringList leftovers() const
    {
        return QDir(AppPaths::appSupportFolder() + "/tmp").entryList(QDir::Files | QDir::Hidden);
    }
};

// Builds the complete event, and tests compare whole objects, so a surplus or missing field fails
// the comparison. The error field is there only when a text is given; a successful download must
// not carry it.
QJsonObject downloadEvent(const WallpaperItem &item, const char *status, int attempt, int durationMs,
                          const QString &error = {})
{
    QJsonObject data{{"app_version", AnalyticsService::appVersion()},
                     {"wallpaper_id", item.id},
                     {"vol", item.vol},
                     {"status", status},
                     {"duration_ms", durationMs},
                     {"attempt", attempt},
                     {"lang", "en"}};
    if (!error.isEmpty())
        data.insert("error", error);
    return data;
}

} // namespace

// Each test that needs a store builds its own Fixture, so files, settings and recorded events
// start afresh. What lives in static state, the signing endpoint, the cached signed addresses and
// the preferred languages, is reset around each test instead.
class TestFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Many tests use the id "lake"; without clearing the address cache, one of them could pick up
    // a signed address that points at the previous test's host. The fixed language makes toasts,
    // error texts and the event's "lang" field comparable.
    void init()
    {
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-US"}; });
        WallpaperURLSigner::resetEndpoint();
        WallpaperURLSigner::clearURLCache();
    }
    // QtTest also calls this after a failed test, so a test that changes the language or stops
    // half way does not affect what runs next.
    void cleanup()
    {
        WallpaperURLSigner::resetEndpoint();
        WallpaperURLSigner::clearURLCache();
        AppLocalization::setPreferredLanguagesProvider({});
    }

    // --- Rules ---------------------------------------------------------------

    void retryTable_data()
    {
        // The same number can be judged differently by domain: 404 is retried as an HTTP status,
        // while 104 or 429 under "Qiro" is not. That is why a row carries both.
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("retryable");
        const QString url = URLError::domain;
        for (int code : {-1001, -1003, -1004, -1005, -1006, -1011, -1017, -1200})
            QTest::addRow("URL %d", code) << url << code << true;
        // Being offline, -1009, is in this group: a second try after a short pause would meet the
        // same state. beingOfflineIsNotRetried follows it through the store.
        for (int code : {-999, -1000, -1002, -1009, -1})
            QTest::addRow("URL %d", code) << url << code << false;
        // 105 is a downloaded file that fails validation and 108 a reply that is not a picture; a
        // second fetch can cure both.
        for (int code : {105, 107, 108})
            QTest::addRow("Qiro %d", code) << "Qiro" << code << true;
        for (int code : {101, 104, 106, 429})
            QTest::addRow("Qiro %d", code) << "Qiro" << code << false;
        // Besides three client errors, the server errors count as retryable, with 500 and 599 as
        // the edges tested here; 600 below is the first value outside.
        for (int code : {403, 404, 408, 500, 503, 599})
            QTest::addRow("HTTP %d", code) << "Qiro.HTTP" << code << true;
        for (int code : {400, 401, 410, 429, 600})
            QTest::addRow("HTTP %d", code) << "Qiro.HTTP" << code << false;
        QTest::newRow("file") << "NSCocoaErrorDomain" << 512 << false;
        QTest::newRow("decoding") << "Qiro.Decoding" << 1 << false;
        QTest::newRow("no key") << "Qiro.Config" << 1 << false;
    }
    // The error is built with an empty description, so the decision can rest only on the domain
    // and the code.
    void retryTable()
    {
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(bool, retryable);
        QCOMPARE(FileRules::isRetryableDownloadError(QiroError(domain, code, {})), retryable);
    }

    void addressChoice_data()
    {
        QTest::addColumn<QString>("heicURL");
        QTest::addColumn<bool>("direct");
        QTest::newRow("https") << "https://files.example/a.heic" << true;
        QTest::newRow("http") << "http://files.example/a.heic" << true;
        // The scheme is matched with regard to case, so capitals do not count as a direct address.
        // The item is not refused for it; it is fetched through a signed address.
        QTest::newRow("scheme in capitals") << "HTTPS://files.example/a.heic" << false;
        QTest::newRow("other scheme") << "ftp://files.example/a.heic" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addressChoice()
    {
        QFETCH(QString, heicURL);
        QFETCH(bool, direct);
        // The checks after this one do not use the row's data and give the same answer for each
        // row.
        QCOMPARE(FileRules::directDownloadURL(heicURL).has_value(), direct);
        // After a direct attempt only 404 and a non-picture reply switch to
        // a signed address; after a signed one it stays signed.
        QVERIFY(FileRules::nextAttemptIsSigned(false, QiroError("Qiro.HTTP", 404, {})));
        QVERIFY(FileRules::nextAttemptIsSigned(false, QiroError("Qiro", 108, {})));
        QVERIFY(!FileRules::nextAttemptIsSigned(false, QiroError("Qiro.HTTP", 500, {})));
        // The same 500 that keeps a direct download direct also keeps a signed one signed, so this
        // answer comes from the first argument and not from the error.
        QVERIFY(FileRules::nextAttemptIsSigned(true, QiroError("Qiro.HTTP", 500, {})));
    }

    // The unit is 1048576 bytes. Below one unit the text is a bare "0 MB"; from there on it has
    // one decimal, so 1572864 / 1048576 gives "1.5 MB". Large sizes stay in MB: 5368709120 bytes
    // are 5120.0 and not a number of gigabytes.
    void cacheSizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << "0 MB";
        QTest::newRow("just under 1 MiB") << qint64(1048575) << "0 MB";
        QTest::newRow("1 MiB") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1.5 MiB") << qint64(1572864) << "1.5 MB";
        QTest::newRow("large") << qint64(5368709120) << "5120.0 MB";
    }
    void cacheSizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // Never a decimal comma, whatever the locale.
        const QLocale saved;
        // German writes 1.5 as "1,5", so a formatter that followed the default locale would fail
        // the rows with a decimal.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(FileRules::formattedCacheSize(bytes), text);
        QLocale::setDefault(saved);
    }

    // --- Validity, inventory, clearing -------------------------------------

    void validityLimits_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        // Both limits are exclusive: a download must be larger than 100000 bytes and an import
        // larger than 1000. These rows hold real pictures, so size alone decides them.
        QTest::newRow("download of 100000 bytes") << false << heicOfSize(100000) << false;
        QTest::newRow("download of 100001 bytes") << false << heicOfSize(100001) << true;
        // Well above the size limit, so this row can fail only on its content.
        QTest::newRow("large but not a picture") << false << QByteArray(150000, 'x') << false;
        QTest::newRow("import of 1000 bytes") << true << heicOfSize(1000) << false;
        QTest::newRow("import of 1001 bytes") << true << heicOfSize(1001) << true;
    }
    void validityLimits()
    {
        QFETCH(bool, imported);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        Fixture f;
        const QString path = f.home.filePath("picture.heic");
        writeFile(path, bytes);
        QCOMPARE(f.store->isValidWallpaperFile(path, imported), valid);
        // A missing file counts as invalid for both kinds and is not an error of its own.
        QVERIFY(!f.store->isValidWallpaperFile(f.home.filePath("missing.heic"), imported));
    }

    // The inventory goes by folder: an id is the name of a folder under wallpapersDir() that holds
    // a large enough HEIC file. Undersized files are deleted on the way, while files of other
    // types are left where they are.
    void inventoryCountsAndRepairs()
    {
        Fixture f;
        const QString wallpapers = f.store->wallpapersDir();
        const auto cached = [&](const QString &id) {
            return wallpapers + "/" + id + "/" + WallpaperURLSigner::cacheFileName(id);
        };
        // Exactly at the limit and therefore too small, while one byte more on the next line is
        // enough.
        writeFile(cached("small"), QByteArray(100000, 'x'));  // deleted
        writeFile(cached("enough"), QByteArray(100001, 'x')); // counted, not decoded
        // The extension is matched whatever its case, and the file need not carry the cache's own
        // name.
        writeFile(wallpapers + "/caps/PHOTO.HEIC", heicOfSize(150000));
        // Two files in one folder give one id, but both sizes go into the total.
        writeFile(wallpapers + "/two/a.heic", QByteArray(120000, 'x'));
        writeFile(wallpapers + "/two/b.heic", QByteArray(130000, 'x'));
        writeFile(wallpapers + "/notes/readme.txt", QByteArray(200000, 'x')); // stays, not counted
        writeFile(wallpapers + "/loose.heic", QByteArray(200000, 'x'));       // not in a folder: skipped
        writeFile(f.store->extractedDir() + "/x_stage_0.jpg", QByteArray(5000, 'x'));
        // In the extracted folder the name does not matter for the total; even these 7 bytes are
        // counted.
        writeFile(f.store->extractedDir() + "/anything.bin", QByteArray(7, 'x'));

        f.store->refreshCacheInventory();
        QCOMPARE(f.store->cachedIDs(), (QSet<QString>{"enough", "caps", "two"}));
        // The sum is 505008 bytes. The deleted file, the text file and the loose picture are
        // missing from it.
        QCOMPARE(f.store->totalCacheBytes(), qint64(100001 + 150000 + 120000 + 130000 + 5000 + 7));
        QVERIFY(!QFile::exists(cached("small")));
        QVERIFY(QFile::exists(wallpapers + "/notes/readme.txt"));
        QVERIFY(QFile::exists(wallpapers + "/loose.heic"));
        // A folder holding its file under another name, in capitals.
        QCOMPARE(f.store->localHEICURL(catalogItem("caps", "")), wallpapers + "/caps/PHOTO.HEIC");
        // For an id with no folder yet, the answer is the path a download would be stored at. A
        // path from localHEICURL is thus no proof that the file exists.
        QCOMPARE(f.store->localHEICURL(catalogItem("none", "")), cached("none"));
    }

    // What a write cut short by a crash left: the temporary files of stills
    // and desktop pictures are not counted, and go once they are old enough
    // that no running write can own them; the desktop record's go at its
    // next write.
    void leftoversOfCutShortWritesGo()
    {
        Fixture f;
        // Real time, not the fake clock, because it is compared with file times on disk. The extra
        // 60 seconds put the files clearly past the age limit.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-FileRules::saveLeftoverAgeSeconds - 60);
        // Plants a 1000-byte file and, if asked, sets its modification time back. The file has to
        // be open for setFileTime to work, and ReadWrite opens it without truncating it.
        const auto leftover = [&old](const QString &path, bool isOld) {
            writeFile(path, QByteArray(1000, 'x'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (isOld)
                QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        };
        const QString extracted = f.store->extractedDir();
        writeFile(extracted + "/lake_stage_0.jpg", QByteArray(5000, 'x'));
        leftover(extracted + "/lake_stage_1.jpg.AbCdEf", true);
        leftover(extracted + "/desktop-timed-1.xml.GhIjKl", true);
        leftover(extracted + "/lake_stage_2.jpg.MnOpQr", false); // being written
        leftover(extracted + "/notes.txt.StUvWx", true);         // not a made picture's
        f.store->refreshCacheInventory();
        // Two conditions must both hold for a file to go: the name of a still or desktop picture
        // with a temporary suffix, and enough age. The young file fails the second and
        // notes.txt.StUvWx the first.
        QCOMPARE(QDir(extracted).entryList(QDir::Files, QDir::Name),
                 QStringList({"lake_stage_0.jpg", "lake_stage_2.jpg.MnOpQr", "notes.txt.StUvWx"}));
        // The finished still's 5000 bytes plus the 1000 of notes.txt.StUvWx. The young temporary
        // file stays on disk but is left out of the total.
        QCOMPARE(f.store->totalCacheBytes(), qint64(5000 + 1000));

        const QString record = DesktopRecord::filePath();
        leftover(record + ".AbCdEf", true);
        leftover(record + ".GhIjKl", false);
        DesktopRecord written;
        written.session = "recording|test";
        // Saving writes the record and removes the old leftover next to it. The young one has to
        // survive, since another write might still be using it.
        QVERIFY(written.save());
        QCOMPARE(QDir(QFileInfo(record).path()).entryList(QDir::Files, QDir::Name),
                 QStringList({"desktop-pictures.json", "desktop-pictures.json.GhIjKl"}));
    }

    // Every file of ours is written by replacing its path: a symbolic link
    // there (to a user's document, to a device) is replaced or the write is
    // refused, and what it pointed to is never written.
    void writesNeverFollowALink_data()
    {
        // Eight kinds of file, each with a link to a document and a link to a device, make 16
        // rows. The name in the row selects both the path and the way it is written in the test
        // below, so a new kind has to be added in all three places.
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("toDevice");
        for (const char *file : {"settings", "desktop record", "catalog cache", "preview snapshot", "imports index",
                                 "login item", "still", "picture"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, link to a document").arg(file))) << file << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, link to a device").arg(file))) << file << true;
        }
    }
    void writesNeverFollowALink()
    {
        QFETCH(QString, file);
        QFETCH(bool, toDevice);
        Fixture f;
        const QString document = f.home.filePath("Documents/mine.txt");
        // Not JSON on purpose: code that first reads its old file through the link gets content it
        // cannot parse and still has to leave the document alone.
        const QByteArray words = "my own words, not JSON\n";
        writeFile(document, words);
        // The superuser gets a device of the test's own: a write that
        // followed the link would replace the device node itself.
        QString target = document;
        if (toDevice) {
            target = QStringLiteral("/dev/null");
            // An ordinary user cannot replace /dev/null, so the link may point at the real one.
            // The superuser could, and gets a node with the same device numbers inside the
            // temporary home.
            if (geteuid() == 0) {
                target = f.home.filePath("null-device");
                QCOMPARE(::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            }
        }

        LinuxLoginItem loginItem(QStringLiteral("/usr/bin/qiro"), QStringLiteral("com.qiro.wallpaper"));
        const QString heic = f.home.filePath("lake.heic");
        writeTestHeic(heic, 1, QSize(8, 8));
        const QMap<QString, QString> paths{
            {"settings", Settings::filePath()},
            {"desktop record", DesktopRecord::filePath()},
            {"catalog cache", AppPaths::appSupportFolder() + "/catalog_cache.json"},
            {"preview snapshot", PreviewSnapshot::filePath()},
            {"imports index", f.store->importsIndexURL()},
            {"login item", loginItem.filePath()},
            {"still", f.store->extractedDir() + "/lake_stage_0.jpg"},
            {"picture", f.home.filePath("made/picture.jpg")},
        };
        const QString path = paths.value(file);
        // value() gives an empty string for a name that is not in the map, so a row without a path
        // fails here instead of testing nothing.
        QVERIFY(!path.isEmpty());
        QDir().mkpath(QFileInfo(path).path());
        // QFile::link does not overwrite, so a file that is already at the path has to go before
        // the link can be made.
        QFile::remove(path);
        QVERIFY(QFile::link(target, path));

        bool written = false;
        if (file == "settings") {
            Settings settings;
            settings.setValue("k", 1);
            written = settings.sync();
        } else if (file == "desktop record") {
            // The record is loaded with the link already in place, so this covers reading through
            // the link as well as replacing it.
            DesktopRecord record = DesktopRecord::load("recording|test");
            record.displays.insert("FAKE-1", DesktopRecord::Entry{heic, 0, heic, std::nullopt});
            written = record.save();
        } else if (file == "catalog cache") {
            // The catalog cache is written as a result of a refresh, so this case needs a server
            // with a catalog that parses. The built-in catalog path names a missing file, and the
            // origin check makes sure the network reply was really the one used.
            LoopbackServer server;
            const QByteArray catalog =
                "{\"version\": 3, \"updatedAt\": \"t\", \"wallpapers\": [{\"id\": \"a\", \"vol\": \"1\", \"title\": "
                "\"t\", \"subtitle\": \"s\", \"location\": \"l\", \"heroIndex\": 0, \"stageCount\": 0, "
                "\"thumbURL\": \"a.jpg\", \"stages\": []}]}";
            server.server().Get("/qiro/catalog_v3.json", [&](const httplib::Request &, httplib::Response &res) {
                res.set_content(catalog.toStdString(), "application/json");
            });
            server.start();
            Settings().setValue("catalogURL", server.url("/qiro/catalog_v3.json").toString());
            QNetworkAccessManager network;
            CatalogServiceOptions options;
            options.network = &network;
            options.builtInCatalogPath = f.home.filePath("none.json");
            CatalogService service(options);
            QCoro::waitFor(service.refresh(false));
            QCOMPARE(service.catalogOrigin(), CatalogOrigin::network);
            network.clearConnectionCache();
            // The refresh reports no outcome for the cache file, so success is read from the file
            // itself. Read through a link that is still there, neither the document nor the device
            // would give the catalog's bytes.
            written = readFile(path) == catalog;
        } else if (file == "preview snapshot") {
            written = PreviewSnapshot::save({{1, heic}});
        } else if (file == "imports index") {
            // The update hands the records back unchanged; it is there to make the index write its
            // file.
            written = ImportsIndex(path).update([](QList<WallpaperItem> records) { return records; }, kStart).ok();
        } else if (file == "login item") {
            // registerItem returns an error if it has one, so an empty result means the file was
            // written.
            written = !loginItem.registerItem().has_value();
        } else if (file == "still") {
            // Stage 0 of "lake" has to come out as lake_stage_0.jpg, the name that the link
            // occupies.
            written = StageFrames::extractFrameSync(heic, f.store->extractedDir(), "lake", 0).ok();
        } else {
            written = writeFileAtomically(path, "picture");
        }

        // What the link named is as it was.
        if (toDevice) {
            // This looks at the target, not at the link. A write that went through by replacing
            // the node would have left a regular file there, which S_ISCHR tells apart.
            struct stat st
            {};
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &st), 0);
            QVERIFY(S_ISCHR(st.st_mode));
        } else {
            QCOMPARE(readFile(document), words);
        }
        // The link is gone and the file is ours, or the write said it failed.
        const QFileInfo now(path);
        // isFile() follows links and would be true for a link to the document, so isSymLink() has
        // to be checked with it.
        if (written) {
            QVERIFY2(!now.isSymLink() && now.isFile(), qPrintable(path));
        } else {
            // After a refused write either the link is untouched or nothing is there; a regular
            // file would mean that something was written although failure was reported.
            QVERIFY2(now.isSymLink() || !now.exists(), qPrintable(path));
        }
        // A plain file behind a link is replaced by a write; only a device
        // may refuse it (it cannot be read as ours).
        if (!toDevice)
            QVERIFY2(written, qPrintable(path));
    }

    // A page in place of the file (a portal, a proxy) is named as such, also
    // when the retry through a signed address cannot even be signed.
    void aPageInPlaceOfTheFileIsNamed()
    {
        // The direct reply is a page, error 108, which switches the retry to a signed address.
        // With the key removed that attempt fails before any request, and the error returned is
        // the first one, which tells the user more than a missing key would.
        Fixture f;
        Settings().remove(WallpaperURLSigner::signingKeyKey);
        f.serve("lake.heic", {FileReply{200, "<html>sign in first</html>", "text/html", 0}});
        const Result<QString> file = f.ensure(catalogItem("lake", f.url("lake.heic")));
        QVERIFY(!file);
        QCOMPARE(file.error().domain, WallpaperError::domain);
        QCOMPARE(file.error().code, int(WallpaperError::nonImageResponse));
        QVERIFY2(file.error().description.startsWith("Unexpected non-image response"),
                 qPrintable(file.error().description));
        // One fetch in all: the second attempt did not get as far as the file host.
        QCOMPARE(f.servedNames(), QStringList{"lake.heic"});
    }

    void clearingTheCacheKeepsImports()
    {
        Fixture f;
        // A catalog entry that claims to be an import gets no path into the
        // imports folder; only the store's own imports have files there.
        WallpaperItem claimed = catalogItem("mine", "");
        claimed.isLocalImport = true;
        claimed.heicFileName = "picture.heic";
        QCOMPARE(f.store->localHEICURL(claimed), QString());
        const QString importPath = f.store->importsDir() + "/local_0123abcd/original.heic";
        writeFile(importPath, heicOfSize(5000));
        writeFile(f.store->wallpapersDir() + "/a/x.heic", heicOfSize(200000));
        writeFile(f.store->extractedDir() + "/a_stage_0.jpg", QByteArray(5000, 'x'));
        f.store->refreshCacheInventory();
        // The cached picture and the still come to 205000 bytes, under one MiB and so "0 MB". The
        // next check shows that the import adds no id.
        QCOMPARE(f.store->formattedCacheSize(), QString("0 MB"));
        QCOMPARE(f.store->cachedIDs().size(), 1);

        f.store->clearCache();
        QCOMPARE(f.store->cachedIDs(), QSet<QString>());
        QCOMPARE(f.store->totalCacheBytes(), 0);
        // Both folders are there after clearing, so later downloads and stills have a place to go.
        QVERIFY(QFileInfo(f.store->wallpapersDir()).isDir());
        QVERIFY(QFileInfo(f.store->extractedDir()).isDir());
        QVERIFY(f.store->isValidWallpaperFile(importPath, true));
        QCOMPARE(f.store->statusToast(), QString("Local wallpaper cache cleared"));
    }

    // What the desktop shows stays: its picture and what it is made from.
    void clearingTheCacheKeepsWhatTheDesktopShows()
    {
        // Three displays show three kinds of picture: a cached HEIC file, an extracted still and a
        // composed desktop picture. Next to them lie files that no display shows, and those must
        // go.
        Fixture f;
        const QString wallpapers = f.store->wallpapersDir();
        const QString extracted = f.store->extractedDir();
        const QString shown = wallpapers + "/a/x.heic";
        const QString still = extracted + "/b_stage_1.jpg";
        const QString composed = extracted + "/desktop-span-0123456789abcdef.jpg";
        for (const QString &path : {shown, wallpapers + "/b/y.heic"})
            writeFile(path, heicOfSize(200000));
        for (const QString &path : {still, composed, extracted + "/b_stage_0.jpg", wallpapers + "/a/notes.txt"})
            writeFile(path, QByteArray(5000, 'x'));
        f.desktopPictures.setShown("FAKE-1", shown);
        f.desktopPictures.setShown("FAKE-2", still);
        f.desktopPictures.setShown("FAKE-3", composed);

        f.store->clearCache();
        for (const QString &path : {shown, still, composed})
            QVERIFY2(QFile::exists(path), qPrintable(path));
        // Folder "b" goes although a still of "b" is on a display: the still is a file of its own
        // and does not need the HEIC file to stay on show.
        QCOMPARE(QDir(wallpapers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a"});
        // Clearing decides file by file, so the note next to the shown picture is removed while
        // the folder remains.
        QCOMPARE(QDir(wallpapers + "/a").entryList(QDir::Files), QStringList{"x.heic"});
        // The still and the composed picture remain; b_stage_0.jpg, a stage not on show, is gone.
        QCOMPARE(QDir(extracted).entryList(QDir::Files).size(), 2);
        QCOMPARE(f.store->cachedIDs(), QSet<QString>{"a"});
        // The total is taken again from what was kept, 210000 bytes, rather than set to zero.
        QCOMPARE(f.store->totalCacheBytes(), qint64(200000 + 5000 + 5000));
    }

    // An id becomes a folder name under wallpapersDir(), so it must be a single plain path
    // component. Each of these would name the wrong folder or none at all.
    void unsafeIdsTouchNothing_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent") << "..";
        QTest::newRow("climbs out") << "../../evil";
        QTest::newRow("two components") << "a/b";
        QTest::newRow("empty") << "";
    }
    void unsafeIdsTouchNothing()
    {
        QFETCH(QString, id);
        Fixture f;
        // Listed after the fixture has made its own folders, so a difference at the end can come
        // only from the two calls below.
        const QStringList before = QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const WallpaperItem item = catalogItem(id, f.url("a"));
        QCOMPARE(f.store->localHEICURL(item), QString());
        const Result<QString> file = f.ensure(item);
        QVERIFY(!file.ok());
        // Refused as bad input before the address is looked at: the file host sees no request, and
        // no id is left showing as downloading.
        QCOMPARE(file.error().domain, QString("Qiro.Input"));
        QCOMPARE(file.error().code, 1);
        QCOMPARE(f.servedNames(), QStringList());
        QCOMPARE(QDir(f.store->wallpapersDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QDir(f.home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(!f.store->downloadingID());
    }

    // --- Ensuring a file ----------------------------------------------------

    void aValidCachedFileIsReturnedAsItIs()
    {
        Fixture f;
        const WallpaperItem item = catalogItem("lake", f.url("lake"));
        const QString local = f.store->localHEICURL(item);
        writeFile(local, heicOfSize(150000));
        // The spy shows that a valid cached file is answered without even a brief change of
        // downloadingID, so the interface does not flicker.
        QSignalSpy downloading(f.store.get(), &WallpaperManager::downloadingIDChanged);
        QCOMPARE(f.ensure(item).value(), local);
        QCOMPARE(downloading.count(), 0);
        QCOMPARE(f.servedNames(), QStringList());
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>());
    }

    void aSmallCachedFileIsDownloadedAgainWithProgress()
    {
        Fixture f;
        WallpaperItem item = catalogItem("lake", f.url("lake"));
        const QString local = f.store->localHEICURL(item);
        // A real picture, but exactly at the size limit, so it counts as invalid and is fetched
        // again to the same path.
        writeFile(local, heicOfSize(100000));
        // Large enough for the transfer to arrive in several pieces and report progress between
        // its start and its end.
        const QByteArray good = heicOfSize(3 * 1024 * 1024);
        f.serve("lake", {{200, good}});
        QList<double> progress;
        QObject::connect(f.store.get(), &WallpaperManager::downloadProgressChanged, f.store.get(),
                         [&] { progress.append(f.store->downloadProgress()); });

        QCOMPARE(f.ensure(item).value(), local);
        QCOMPARE(readFile(local), good);
        // The sequence starts at 0, stays from 0.01 to 0.99 while running, reaches 1 and returns
        // to 0. In {0, 0.02, 0.5, 0.99, 1, 0} the loop below checks the three in the middle:
        // mid(1, 6 - 3).
        QCOMPARE(progress.first(), 0.0);
        QCOMPARE(progress.mid(progress.size() - 2), (QList<double>{1.0, 0.0}));
        for (double value : progress.mid(1, progress.size() - 3))
            QVERIFY(value >= 0.01 && value <= 0.99);
        QVERIFY(!f.store->downloadingID());
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>{downloadEvent(item, "ok", 1, 0)});
        QCOMPARE(f.leftovers(), QStringList());
    }

    // The item has an address that would be fetched if it were a catalog entry. An import has no
    // source to download from, so the call fails with 106 and neither sends a request nor records
    // an event.
    void aMissingImportFailsAtOnce()
    {
        Fixture f;
        WallpaperItem item = catalogItem("mine", f.url("mine"));
        item.isLocalImport = true;
        item.heicFileName = "gone.heic";
        const Result<QString> file = f.ensure(item);
        QCOMPARE(file.error().domain, QString("Qiro"));
        QCOMPARE(file.error().code, 106);
        QCOMPARE(file.error().description, QString("Imported local wallpaper file is missing. Please re-import."));
        QCOMPARE(f.servedNames(), QStringList());
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>());
    }

    void aCatalogFileURLIsCopiedAndValidated_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("domain"); // empty: copied
        QTest::addColumn<int>("code");
        QTest::newRow("built-in or local catalog") << true << heicOfSize(150000) << "" << 0;
        // Once copied unchecked; the inventory then deleted it while the
        // caller believed it cached.
        QTest::newRow("small copy") << true << heicOfSize(50000) << "Qiro" << 105;
        QTest::newRow("not a picture") << true << QByteArray(150000, 'x') << "Qiro" << 105;
        // File addresses are honoured only when the store's callback allows it. Otherwise the call
        // is refused before anything is copied.
        QTest::newRow("catalog from the network") << false << heicOfSize(150000) << "Qiro.Input" << 2;
    }
    void aCatalogFileURLIsCopiedAndValidated()
    {
        QFETCH(bool, allowed);
        QFETCH(QByteArray, source);
        QFETCH(QString, domain);
        QFETCH(int, code);
        Fixture f;
        // Set after the store was built; it takes effect because the store's callback reads the
        // field when asked.
        f.localFilesAllowed = allowed;
        const QString sourcePath = f.home.filePath("demo/lake.heic");
        writeFile(sourcePath, source);
        const WallpaperItem item = catalogItem("lake", QUrl::fromLocalFile(sourcePath).toString());
        const QString local = f.store->localHEICURL(item);

        // QCoro starts a task when it is called and runs it up to its first suspension, so the
        // state checked next is already set when this line returns.
        QCoro::Task<Result<QString>> ensuring = f.store->ensureLocalHEIC(item);
        // The copy and its check run on a worker, however large the file:
        // the interface thread goes on meanwhile, with the id shown as
        // being fetched.
        if (allowed) {
            QVERIFY(!ensuring.isReady());
            QCOMPARE(f.store->downloadingID(), std::optional<QString>("lake"));
        }
        const Result<QString> file = f.run(std::move(ensuring));
        if (domain.isEmpty()) {
            QCOMPARE(file.value(), local);
            QCOMPARE(readFile(local), source);
            // Takes the inventory again to show that the accepted copy also passes its size check
            // and is not deleted.
            f.store->refreshCacheInventory();
            QCOMPARE(f.store->cachedIDs(), QSet<QString>{"lake"});
        } else {
            QCOMPARE(file.error().domain, domain);
            QCOMPARE(file.error().code, code);
            QVERIFY(!QFile::exists(local));
        }
        // Checked for each outcome: the catalog's own file is copied, not moved, and a rejected
        // copy does not harm it.
        QCOMPARE(readFile(sourcePath), source);
        QVERIFY(!f.store->downloadingID());
        QCOMPARE(f.store->downloadProgress(), 0.0);
        // A copy from disk is no download, so no event is recorded, whether it succeeds or fails.
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>());
        QCOMPARE(f.leftovers(), QStringList());
    }

    void aDirect404IsRetriedThroughAFreshSignature()
    {
        Fixture f;
        // No answer is set for direct-lake, so the host gives its default 404.
        const WallpaperItem item = catalogItem("lake", f.url("direct-lake"));
        // Fresh enough to be reused, were the signing not forced.
        WallpaperURLSigner::storeCachedURL("lake", {QUrl(f.url("stale")), kStart.addSecs(500)});
        const QByteArray good = heicOfSize(150000);
        f.serve("signed-lake-1", {{200, good}});

        QCOMPARE(f.ensure(item).value(), f.store->localHEICURL(item));
        // The stored address, still valid for 500 seconds, is not among the names: the retry asked
        // for a new signature instead of using it.
        QCOMPARE(f.servedNames(), (QStringList{"direct-lake", "signed-lake-1"}));
        QCOMPARE(f.host.requestCount(), 1);
        QVERIFY(f.host.requests().first().signatureValid);
        // One pause, during which the progress stood at 0.02, so the bar does not drop to zero
        // between the attempts.
        QCOMPARE(f.pauseProgress, QList<double>{0.02});
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>{downloadEvent(item, "ok", 2, 600)});
    }

    void beingOfflineIsNotRetried()
    {
        // The second argument puts the fake downloader in place. The address in the item is
        // therefore not contacted.
        Fixture f(30000, true);
        f.fakeDownloader.outcomes = {URLError::make(URLError::notConnectedToInternet)};
        const WallpaperItem item = catalogItem("lake", "https://files.example/lake.heic");
        const Result<QString> file = f.ensure(item);
        QCOMPARE(file.error().code, int(URLError::notConnectedToInternet));
        QCOMPARE(f.fakeDownloader.requested.size(), 1);
        QCOMPARE(f.pauseProgress, QList<double>());
        // The error field joins domain and code with a colon. With no pause the fake clock has not
        // moved, so the duration is 0.
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>{downloadEvent(item, "fail", 1, 0, "NSURLErrorDomain:-1009")});
        QVERIFY(!f.store->downloadingID());
    }

    void aSigning429IsNotRetriedAndDropsTheCachedAddress()
    {
        Fixture f;
        // With an empty address there is nothing to fetch directly, so the first attempt already
        // needs a signature.
        const WallpaperItem item = catalogItem("lake", "");
        WallpaperURLSigner::storeCachedURL("lake", {QUrl(f.url("old")), kStart.addSecs(30)}); // too old to reuse
        // The refusal comes from the signing endpoint, not from the file host, and is reported
        // under "Qiro" rather than "Qiro.HTTP".
        f.host.enqueue({429, "{}"});
        const Result<QString> file = f.ensure(item);
        QCOMPARE(file.error().domain, QString("Qiro"));
        QCOMPARE(file.error().code, 429);
        QCOMPARE(f.host.requestCount(), 1);
        // The address stored above is dropped as well, so a later attempt has to ask for a new
        // one.
        QVERIFY(!WallpaperURLSigner::cachedURL("lake"));
        QCOMPARE(f.servedNames(), QStringList());
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>{downloadEvent(item, "fail", 1, 0, "Qiro:429")});
    }

    void aSignedTimeOutIsRetriedWithANewSignature()
    {
        // Requests time out after 300 ms and the first reply is held for 1200 ms, so the first
        // attempt fails without the host answering an error.
        Fixture f(300);
        const WallpaperItem item = catalogItem("lake", "HTTPS://files.example/lake.heic"); // not direct
        f.serve("signed-lake-1", {{200, heicOfSize(150000), "image/heic", 1200}});
        f.serve("signed-lake-2", {{200, heicOfSize(150000)}});

        QVERIFY(f.ensure(item).ok());
        QCOMPARE(f.host.requestCount(), 2);
        for (const SigningRequest &request : f.host.requests())
            QVERIFY(request.signatureValid);
        // The first name is listed although its reply came too late, because the host notes a
        // request before it waits.
        QCOMPARE(f.servedNames(), (QStringList{"signed-lake-1", "signed-lake-2"}));
        // The address from the second signing has taken the place of the one that timed out.
        QCOMPARE(WallpaperURLSigner::cachedURL("lake")->url, QUrl(f.url("signed-lake-2")));
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>{downloadEvent(item, "ok", 2, 600)});
    }

    void anInvalidFileTwiceGives105OnAttempt2()
    {
        Fixture f;
        const WallpaperItem item = catalogItem("lake", f.url("lake"));
        // Large enough to pass the size limit, so validation fails on the content. The single
        // answer repeats, so both attempts get the same bytes.
        f.serve("lake", {{200, QByteArray(150000, 'x')}});
        const Result<QString> file = f.ensure(item);
        QCOMPARE(file.error().domain, QString("Qiro"));
        QCOMPARE(file.error().code, 105);
        QCOMPARE(f.servedNames(), (QStringList{"lake", "lake"})); // direct again: 105 keeps the address
        // Error 105 does not switch to a signed address, so the signing endpoint is not asked at
        // all.
        QCOMPARE(f.host.requestCount(), 0);
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>{downloadEvent(item, "fail", 2, 600, "Qiro:105")});
        QVERIFY(!QFile::exists(f.store->localHEICURL(item)));
        QCOMPARE(f.leftovers(), QStringList());
        QVERIFY(!f.store->downloadingID());
    }

    void aRunningPrefetchIsJoined()
    {
        Fixture f;
        const WallpaperItem item = catalogItem("lake", f.url("lake"));
        const QString local = f.store->localHEICURL(item);
        // The test plays the prefetch itself by reporting its start and end, so nothing is
        // downloaded and the moment it finishes is under control.
        f.store->files().prefetchStarted("lake");
        std::optional<Result<QString>> result;
        auto body = [&]() -> QCoro::Task<> { result = co_await f.store->ensureLocalHEIC(item); };
        auto runner = body();
        QCOMPARE(f.store->downloadingID(), QString("lake"));
        // Gives the call time to finish too early, which the next line would catch.
        QTest::qWait(50);
        QVERIFY(!result);
        // The file goes in place before the end is reported, so the waiting call finds it and can
        // return its path without a request of its own.
        writeFile(local, heicOfSize(150000)); // what the prefetch downloaded
        f.store->files().prefetchFinished("lake");
        QTRY_VERIFY(result);
        QCOMPARE(result->value(), local);
        QVERIFY(!f.store->downloadingID());
        QCOMPARE(f.servedNames(), QStringList());
        QCOMPARE(f.downloadEvents(), QList<QJsonObject>());
    }

    void downloadOnlyReportsItsOutcome()
    {
        Fixture f;
        const WallpaperItem item = catalogItem("lake", f.url("lake"));
        // 401 is not retryable, so the call ends after one request and needs no step of the fake
        // scheduler.
        f.serve("lake", {{401, "no"}});
        f.run(f.store->downloadOnly(item));
        QCOMPARE(f.store->statusToast(),
                 QString("Download failed: Wallpaper server error (HTTP 401). Please try again."));
        QVERIFY(f.store->statusToastIsError());

        f.serve("lake", {{200, heicOfSize(150000)}});
        f.run(f.store->downloadOnly(item));
        // Built from the item's vol and, as the language is English, its titleEn.
        QCOMPARE(f.store->statusToast(), QString("Cached: VOL.7 · Lake"));
        QCOMPARE(f.store->cachedIDs(), QSet<QString>{"lake"});

        // Already cached: nothing shown, nothing fetched.
        f.scheduler.advance(WallpaperManager::kStatusToastMs);
        QVERIFY(!f.store->statusToast());
        f.run(f.store->downloadOnly(item));
        QVERIFY(!f.store->statusToast());
        // The two requests are the refused one and the successful one; the third call added none.
        QCOMPARE(f.servedNames().size(), 2);
    }

    // A catalog address whose scheme is written in capitals keeps that
    // spelling through the catalog's resolution, so it is fetched through a
    // signed address, never directly.
    void aSchemeInCapitalsGoesThroughASignedAddress()
    {
        Fixture f;
        QString capitals = f.url("direct-lake");
        QVERIFY(capitals.startsWith("http://"));
        // Replaces the four letters "http" and leaves the rest of the address as it was, so it
        // would still work if it were fetched directly.
        capitals.replace(0, 4, "HTTP");
        const QString resolved = CatalogAddress::resolve(capitals, QUrl("https://cdn.example/qiro/c.json"));
        QCOMPARE(resolved, capitals);
        const WallpaperItem item = catalogItem("lake", resolved);
        f.serve("signed-lake-1", {{200, heicOfSize(150000)}});
        // Served as well, so that a direct fetch would succeed and give itself away in the list of
        // names instead of falling back to a signed address after a 404.
        f.serve("direct-lake", {{200, heicOfSize(150000)}});

        QCOMPARE(f.ensure(item).value(), f.store->localHEICURL(item));
        QCOMPARE(f.servedNames(), QStringList{"signed-lake-1"});
        QCOMPARE(f.host.requestCount(), 1);
    }

    // --- A file that passes for valid but does not decode -------------------

    // Its structure parses, so it is cached as valid; the apply that cannot
    // decode its frame takes it out of the cache and says so, and the next
    // apply fetches it again. An import is the user's own file: it stays,
    // and the message asks to import it again.
    void aFileThatDoesNotDecodeLeavesTheCache()
    {
        Fixture f;
        f.localFilesAllowed = true;
        const QString source = f.home.filePath("source/lake.heic");
        QVERIFY(TestWallpapers::writeHeic(source, 3));
        // The intact bytes are kept before the damage, to repair the source for the second apply.
        const QByteArray good = readFile(source);
        QVERIFY(TestWallpapers::damageFrame(source, 2));
        const WallpaperItem item = TestWallpapers::make("lake", WallpaperMode::solar, {6, 12, 18}, source);
        const QString cached = f.store->localHEICURL(item);

        // Applies stage 2, the damaged frame, as a locked stage. The loop moves the fake time by 1
        // ms at a turn while something is scheduled, and the 20 seconds of real time are the limit
        // if the apply does not end.
        const auto apply = [&f](const WallpaperItem &wallpaper) {
            bool done = false;
            auto body = [&]() -> QCoro::Task<> {
                co_await f.store->apply(wallpaper, ApplyMode::lockedStage, 2, "test", std::nullopt, false);
                done = true;
            };
            auto runner = body();
            QElapsedTimer limit;
            limit.start();
            while (!done && limit.elapsed() < 20000) {
                QTest::qWait(5);
                if (!done && f.scheduler.pendingCount() > 0)
                    f.scheduler.advance(1); // the settling pause of a first apply
            }
            QVERIFY(done);
        };
        apply(item);
        QCOMPARE(f.store->statusToast(),
                 QString("Apply failed: Unable to decode HEIC frame 2. The cached wallpaper file is damaged; it was "
                         "removed from the cache and will be downloaded again next time."));
        QVERIFY(!QFile::exists(cached));
        QVERIFY(!f.store->cachedIDs().contains("lake"));
        // A failed apply must not leave the wallpaper marked as active.
        QCOMPARE(f.store->activeWallpaperID(), std::nullopt);

        // The cache no longer holds the file, so the next apply has to copy it from the source
        // again and gets the repaired bytes.
        writeFile(source, good);
        apply(item);
        QCOMPARE(f.store->activeWallpaperID(), std::optional<QString>("lake"));
        QCOMPARE(readFile(cached), good);

        // An import with a damaged frame: reported, never deleted.
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"zh-CN"}; });
        const QString picture = f.home.filePath("mine.heic");
        QVERIFY(TestWallpapers::writeHeic(picture, 3));
        QVERIFY(TestWallpapers::damageFrame(picture, 2));
        // The import succeeds despite the damaged frame: as with the catalog file, the damage
        // shows only when that frame is decoded.
        const QList<WallpaperItem> imported =
            QCoro::waitFor(f.store->importLocalImages({QUrl::fromLocalFile(picture)}, false));
        QCOMPARE(imported.size(), 1);
        const QString copy = f.store->localHEICURL(imported.first());
        apply(imported.first());
        QCOMPARE(f.store->statusToast(),
                 QString("应用失败：无法解码 HEIC 第 2 帧（导入的图片文件已损坏，请重新导入）"));
        QVERIFY(QFile::exists(copy));
        // The import also stays in the list, unchanged, so the user can still see which picture
        // the message is about.
        QCOMPARE(f.store->importedWallpapers(), imported);
    }
};

// The test class is declared in this source file, so the moc output included below is needed for
// its slots to be found and linked.
QTEST_MAIN(TestFiles)
#include "tst_files.moc"
