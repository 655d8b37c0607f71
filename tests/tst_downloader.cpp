// The file downloader against loopback servers: cpp-httplib for ordinary
// replies, a raw QTcpServer for a body shorter than its Content-Length and
// for stalls. Each failure must leave no file behind.
#include "core/AppLocalization.h"
#include "core/WaitForResult.h"
#include "services/NativeFileDownloader.h"
#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/file.h>

namespace {

// Fills the array four bytes at a time, so size must be a multiple of 4 or the last bytes stay
// uninitialized; 3 MiB and multiples of 700000 both fit. The fixed seed gives the same bytes on
// each run, so a mismatch can be reproduced.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Progress reports arrive on the downloader's thread.
struct ProgressLog
{
    std::mutex mutex;
    QList<double> values;

    // The returned function keeps a pointer to this log, so the log must outlive the download that
    // reports to it.
    FileDownloader::ProgressCallback callback()
    {
        return [this](double fraction) {
            std::lock_guard lock(mutex);
            values.append(fraction);
        };
    }
    // Copies the list under the lock, so the test can walk through it without holding the mutex
    // against the downloader's thread.
    QList<double> taken()
    {
        std::lock_guard lock(mutex);
        return values;
    }
};

// Answers every connection with fixed raw bytes once the request has
// arrived, then closes it or keeps it open without a further byte.
class RawServer
{
public:
    // With close false the connection stays open after the bytes, so the client sees silence
    // rather than an end. A null array sends nothing at all.
    RawServer(QByteArray bytes, bool close) : m_bytes(std::move(bytes)), m_close(close)
    {
        m_server.listen(QHostAddress::LocalHost);
        // The sockets live on the test's own thread, so connections and replies are handled only
        // while that thread runs its event loop.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections; the loop takes them until the
            // server returns null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends the request headers. Nothing is written before it shows
                    // up in a read.
                    if (!socket->readAll().contains("\r\n\r\n") || m_bytes.isNull())
                        return;
                    socket->write(m_bytes);
                    // disconnectFromHost first sends what is still buffered and then closes, so
                    // the client gets the whole of m_bytes even when they are fewer than the
                    // announced length.
                    if (m_close)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    // listen was given no port, so the system picks a free one; it is read back here.
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/file").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_bytes;
    bool m_close;
};

// Counts the messages, from any thread, that contain a text.
class MessageCounter
{
public:
    // Qt takes a plain function pointer as its handler, so the state is static and only one
    // counter may exist at a time. Text and count are set before the handler goes in, because
    // another thread may log right after that.
    explicit MessageCounter(const char *text)
    {
        s_text = text;
        s_count = 0;
        s_previous = qInstallMessageHandler(&MessageCounter::handle);
    }
    ~MessageCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }

private:
    // Passes each message on to the handler that was there before, so counting hides nothing from
    // the test log.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(QLatin1String(s_text)))
            ++s_count;
        s_previous(type, context, message);
    }
    static inline const char *s_text = nullptr;
    // Atomic because handle runs on whichever thread logs the message.
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};

// Members are destroyed in reverse order, so the downloader ends while the temporary home still
// exists. Keep home declared first.
struct Fixture
{
    TempHome home;
    std::unique_ptr<NativeFileDownloader> downloader;

    // The default limits (30 s, 90 s and 1 GiB) lie far above what the loopback tests need; a test
    // that wants a limit to strike passes a small one.
    explicit Fixture(int requestTimeoutMs = 30000, int resourceTimeoutMs = 90000, qint64 fixedCeiling = 1 << 30)
    {
        NativeFileDownloader::Options options;
        options.requestTimeoutMs = requestTimeoutMs;
        options.resourceTimeoutMs = resourceTimeoutMs;
        options.fixedCeilingBytes = fixedCeiling;
        downloader = std::make_unique<NativeFileDownloader>(options);
    }

    // Starts one download and waits for its result. The fallback is the expected size in bytes: it
    // serves for progress when the reply announces no length, and it also sets the size ceiling. 0
    // means unknown.
    Result<QString> fetch(const QUrl &url, qint64 fallback = 0, FileDownloader::ProgressCallback progress = {})
    {
        return waitForResult(downloader->startDownload(QNetworkRequest(url), fallback, std::move(progress)));
    }

    // Hidden files are listed too, so a partial file with a leading dot would also count. This
    // reads the folder from the downloader, so it can't be used once that has been reset.
    QStringList leftovers() const { return QDir(downloader->temporaryFolder()).entryList(QDir::Files | QDir::Hidden); }
};

// Success is ruled out before the error is read. A failed check returns from this helper only, so
// the calling test still runs its next lines, though it is recorded as failed.
void verifyError(const Result<QString> &result, const QString &domain, int code)
{
    QVERIFY2(!result.ok(), "the download should have failed");
    QCOMPARE(result.error().domain, domain);
    QCOMPARE(result.error().code, code);
}

} // namespace

class TestDownloader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so the preferred languages
    // don't depend on the machine's settings.
    void init()
    {
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-US"}; });
    }
    void cleanup() { AppLocalization::setPreferredLanguagesProvider({}); }

    void progressFraction_data()
    {
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<qint64>("fallback");
        QTest::addColumn<double>("fraction"); // -1: no report
        // The announced size wins over the fallback: 50 / 100 gives 0.5, where the fallback of
        // 1000 would give 0.05.
        QTest::newRow("announced") << qint64(50) << qint64(100) << qint64(1000) << 0.5;
        // 0 / 100 would be 0 and is raised to the lower bound.
        QTest::newRow("raised to 0.01") << qint64(0) << qint64(100) << qint64(0) << 0.01;
        // 150 / 100 would be 1.5; more bytes than announced still report no more than 0.99.
        QTest::newRow("lowered to 0.99") << qint64(150) << qint64(100) << qint64(0) << 0.99;
        // An announced size of -1 means unknown, so 500000 is measured against the fallback of
        // 1000000.
        QTest::newRow("fallback") << qint64(500000) << qint64(-1) << qint64(1000000) << 0.5;
        // Neither size is usable as a divisor, so the function returns no value, which value_or
        // turns into -1.
        QTest::newRow("no size") << qint64(500) << qint64(0) << qint64(0) << -1.0;
    }
    void progressFraction()
    {
        QFETCH(qint64, written);
        QFETCH(qint64, announced);
        QFETCH(qint64, fallback);
        QFETCH(double, fraction);
        QCOMPARE(downloadProgressFraction(written, announced, fallback).value_or(-1), fraction);
    }

    void streamsTheBodyToAPrivateFileWithProgress()
    {
        // The server goes last, after the downloader has closed its connections.
        LoopbackServer server;
        Fixture f;
        const QByteArray body = randomBytes(3 * 1024 * 1024, 1);
        // The handler runs on a thread of the server, and the route is registered before start so
        // the first request already finds it.
        server.server().Get("/big", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(body.toStdString(), "image/heic");
        });
        server.start();
        ProgressLog log;
        const Result<QString> file = f.fetch(server.url("/big"), 0, log.callback());
        QVERIFY(file.ok());

        const QFileInfo info(*file);
        QCOMPARE(info.absolutePath(), f.home.path() + "/.local/share/Qiro/tmp");
        // The name is a fresh identifier in uppercase hex, in groups of 8-4-4-4-12, with the
        // prefix that the leftover cleanup looks for.
        QVERIFY(QRegularExpression("^qiro_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.heic$")
                    .match(info.fileName())
                    .hasMatch());
        // The mask keeps the owner, group and others bits and drops Qt's separate bits for the
        // current user (0x0700), which would otherwise repeat the owner's rights and break the
        // comparison.
        QCOMPARE(QFileInfo(info.absolutePath()).permissions() & 0x7077,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); // nothing for group and others
        QFile written(*file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), body);

        const QList<double> values = log.taken();
        QVERIFY(!values.isEmpty());
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Reports stay within the two bounds and never go back; equal neighbours are allowed,
            // since several reports may be held at 0.01 or 0.99.
            QVERIFY(values[i] >= 0.01 && values[i] <= 0.99);
            QVERIFY(i == 0 || values[i] >= values[i - 1]);
        }
        QCOMPARE(f.downloader->runningCount(), 0);
    }

    void replyChecks_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("domain"); // empty: success
        QTest::addColumn<int>("code");
        // The type would be refused as well, but the status decides first: the code is 404, not
        // 108.
        QTest::newRow("404 with an HTML page") << 404 << "text/html"
                                               << "Qiro.HTTP" << 404;
        QTest::newRow("503") << 503 << "image/heic"
                             << "Qiro.HTTP" << 503;
        QTest::newRow("JSON") << 200 << "application/json"
                              << "Qiro" << 108;
        QTest::newRow("plain text") << 200 << "text/plain"
                                    << "Qiro" << 108;
        QTest::newRow("XHTML") << 200 << "application/xhtml+xml"
                               << "Qiro" << 108;
        // The type is compared without regard to case and without its charset parameter.
        QTest::newRow("HTML in capitals") << 200 << "Text/HTML; charset=utf-8"
                                          << "Qiro" << 108;
        QTest::newRow("HEIC") << 200 << "image/heic"
                              << "" << 0;
        // A type that says nothing about images still passes: the check turns away certain text
        // types rather than demanding an image type.
        QTest::newRow("octet stream") << 200 << "application/octet-stream"
                                      << "" << 0;
    }
    void replyChecks()
    {
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(QString, domain);
        QFETCH(int, code);
        LoopbackServer server;
        Fixture f;
        server.server().Get("/file", [&](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(std::string(200000, 'x'), contentType.toStdString());
        });
        server.start();
        const Result<QString> file = f.fetch(server.url("/file"));
        if (domain.isEmpty()) {
            // The error is read only when there is one; a successful result has no description to
            // show.
            QVERIFY2(file.ok(), qPrintable(file ? QString() : file.error().description));
            QCOMPARE(QFileInfo(*file).size(), 200000);
        } else {
            verifyError(file, domain, code);
            // The description must not name the host the file came from.
            QVERIFY(!file.error().description.contains("127.0.0.1"));
            QCOMPARE(f.leftovers(), QStringList());
        }
    }

    // The raw server sends no Content-Type header at all. A missing type counts as acceptable, and
    // the 200000 bytes arrive in full.
    void aReplyWithoutAContentTypePasses()
    {
        Fixture f;
        RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + QByteArray(200000, 'x'), true);
        const Result<QString> file = f.fetch(server.url());
        QVERIFY(file.ok());
        QCOMPARE(QFileInfo(*file).size(), 200000);
    }

    // The server sends 100000 of the announced 5000000 bytes and then closes. The end of the
    // connection alone must not pass for a complete file; the result is code 107.
    void aShortBodyIsTruncatedAndRemoved()
    {
        Fixture f;
        RawServer server("HTTP/1.1 200 OK\r\nContent-Type: image/heic\r\nContent-Length: 5000000\r\n\r\n"
                             + QByteArray(100000, 'x'),
                         true);
        verifyError(f.fetch(server.url()), "Qiro", 107);
        QCOMPARE(f.leftovers(), QStringList());
    }

    void stallsTimeOutAndLeaveNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("requestTimeoutMs");
        QTest::addColumn<int>("resourceTimeoutMs");
        // In this row and the next the 300 ms limit on silence must strike, as the 90 s limit for
        // the whole download is far away.
        QTest::newRow("no answer") << QByteArray("") << 300 << 90000;
        QTest::newRow("stalls mid-body") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Type: image/heic\r\nContent-Length: 5000000\r\n\r\n" + QByteArray(100000, 'x'))
                                         << 300 << 90000;
        // Here the limit on silence is 60 s, so only the 400 ms limit for the whole download can
        // end it in time.
        QTest::newRow("whole-download limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n" + QByteArray(1000, 'x')) << 60000 << 400;
    }
    void stallsTimeOutAndLeaveNothing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, requestTimeoutMs);
        QFETCH(int, resourceTimeoutMs);
        Fixture f(requestTimeoutMs, resourceTimeoutMs);
        // The connection is kept open, so the download can't end through a closed socket; a
        // timeout has to end it.
        RawServer server(reply, false);
        verifyError(f.fetch(server.url()), URLError::domain, URLError::timedOut);
        QCOMPARE(f.leftovers(), QStringList());
        QCOMPARE(f.downloader->runningCount(), 0);
    }

    void withoutALengthTheFallbackSizeIsUsed()
    {
        LoopbackServer server;
        Fixture f;
        server.server().Get("/chunked", [](const httplib::Request &, httplib::Response &res) {
            // The library calls this again and again with the bytes sent so far: ten chunks of
            // 50000 bytes, then done at offset 500000. A chunked reply carries no Content-Length.
            res.set_chunked_content_provider("image/heic", [](size_t offset, httplib::DataSink &sink) {
                if (offset >= 500000) {
                    sink.done();
                    return true;
                }
                const std::string chunk(50000, 'x');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server.start();
        ProgressLog none;
        // With neither a length nor a fallback there is nothing to divide by, so the download
        // succeeds without a single report.
        QVERIFY(f.fetch(server.url("/chunked"), 0, none.callback()).ok());
        QCOMPARE(none.taken(), QList<double>());
        ProgressLog halfway;
        const Result<QString> file = f.fetch(server.url("/chunked"), 1000000, halfway.callback());
        QVERIFY(file.ok());
        QCOMPARE(QFileInfo(*file).size(), 500000);
        // All 500000 bytes against the fallback of 1000000 give 0.5; the end of the download adds
        // no final report of its own.
        QCOMPARE(halfway.taken().last(), 0.5);
    }

    void severalDownloadsRunAtOnce()
    {
        LoopbackServer server;
        Fixture f;
        QList<QByteArray> bodies;
        // Each body has its own size (700000 to 2800000 bytes) and its own seed, so a mix-up
        // between downloads shows in the comparison.
        for (int i = 0; i < 4; ++i)
            bodies.append(randomBytes((i + 1) * 700000, i + 10));
        server.server().Get(R"(/file/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
            res.set_content(bodies.at(std::stoi(req.matches[1])).toStdString(), "image/heic");
        });
        server.start();
        std::vector<QCoro::Task<Result<QString>>> tasks;
        // All four downloads are started before the first is waited for, so they overlap.
        for (int i = 0; i < bodies.size(); ++i)
            tasks.push_back(
                f.downloader->startDownload(QNetworkRequest(server.url("/file/" + QString::number(i))), 0, {}));
        QSet<QString> paths;
        for (int i = 0; i < bodies.size(); ++i) {
            const Result<QString> file = waitForResult(std::move(tasks[i]));
            QVERIFY(file.ok());
            QFile written(*file);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), bodies.at(i));
            paths.insert(*file);
        }
        // A set drops duplicates, so equal sizes prove that no two downloads shared a file.
        QCOMPARE(paths.size(), bodies.size());
        QCOMPARE(f.downloader->runningCount(), 0);
    }

    // Local files and data URLs are refused with badURL, although Qt's network classes could read
    // both.
    void onlyWebAddressesAreFetched()
    {
        Fixture f;
        verifyError(f.fetch(QUrl::fromLocalFile("/etc/hostname")), URLError::domain, URLError::badURL);
        verifyError(f.fetch(QUrl("data:image/heic;base64,AAAA")), URLError::domain, URLError::badURL);
    }

    void endingTheDownloaderDeliversCancelledAndRemovesTheFile()
    {
        Fixture f;
        RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n" + QByteArray(100000, 'x'), false);
        auto task = f.downloader->startDownload(QNetworkRequest(server.url()), 0, {});
        // Waits for the partial file, so the downloader is ended in the middle of a transfer and
        // not before it began.
        QTRY_COMPARE(f.leftovers().size(), 1);
        // The task outlives its downloader and must still deliver a result, or the wait below
        // would not end.
        f.downloader.reset();
        verifyError(waitForResult(std::move(task)), URLError::domain, URLError::cancelled);
        // The folder is spelled out because the downloader, which leftovers() asks for it, is
        // gone.
        QCOMPARE(QDir(f.home.path() + "/.local/share/Qiro/tmp").entryList(QDir::Files), QStringList());
    }

    // At quit the program's downloader ends its downloads and their partial
    // files go, not a day later.
    void quittingEndsTheProgramsDownloads()
    {
        TempHome home;
        RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n" + QByteArray(100000, 'x'), false);
        const QDir folder(NativeFileDownloader::defaultTemporaryFolder());
        auto task = NativeFileDownloader::shared().startDownload(QNetworkRequest(server.url()), 0, {});
        // Waits until the shared downloader has its partial file on disk, so the shutdown has
        // something to remove.
        QTRY_COMPARE(folder.entryList({"qiro_*.heic"}, QDir::Files).size(), 1);
        NativeFileDownloader::shutDownShared();
        verifyError(waitForResult(std::move(task)), URLError::domain, URLError::cancelled);
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList());
        // Nothing starts after quitting.
        verifyError(waitForResult(NativeFileDownloader::shared().startDownload(QNetworkRequest(server.url()), 0, {})),
                    URLError::domain, URLError::cancelled);
    }

    // What a kill or a crash left goes at the next start: every file of ours
    // that no running download holds and that has not changed for a minute.
    void leftoversOfEarlierRunsGo()
    {
        TempHome home;
        const QString folder =
            NativeFileDownloader::preparePrivateFolder(NativeFileDownloader::defaultTemporaryFolder());
        QVERIFY(!folder.isEmpty());
        // Two minutes back, well past the one minute a file must have been unchanged.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-120);
        const auto make = [&](const QString &name, bool isOld) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
            // Written out before the time is set; a buffered write reaching the disk later would
            // make the file look new again.
            file.flush();
            if (isOld)
                QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        };
        // Only this file meets every condition. HELD is old but locked, FRESH was written just
        // now, and notes.txt is old but lacks the prefix.
        make("qiro_LEFT.heic", true);
        make("qiro_HELD.heic", true);
        make("qiro_FRESH.heic", false);
        make("notes.txt", true);
        // Another program's download in progress holds its file.
        QFile held(folder + "/qiro_HELD.heic");
        // ReadWrite opens the file without emptying it, so its old modification time stays and
        // only the lock can save it.
        QVERIFY(held.open(QIODevice::ReadWrite));
        // flock locks belong to the open file, not the process, so this one also blocks a second
        // open within the same test. LOCK_NB makes a conflict fail at once instead of waiting. The
        // lock lasts as long as held stays open.
        QCOMPARE(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);

        QCOMPARE(NativeFileDownloader::removeLeftovers(folder), 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 QStringList({"notes.txt", "qiro_FRESH.heic", "qiro_HELD.heic"}));
    }

    // --- Bodies past their ceiling ------------------------------------------

    void sizeCeiling_data()
    {
        QTest::addColumn<qint64>("catalogBytes");
        QTest::addColumn<qint64>("ceiling");
        const qint64 mb = 1024 * 1024;
        QTest::newRow("no size: the fixed ceiling") << qint64(0) << qint64(1000) * mb;
        // 2 + 16 = 18 MiB; half more would allow only 3 MiB, too tight for a small file.
        QTest::newRow("small: 16 MiB more") << 2 * mb << 18 * mb;
        // 100 + 50 = 150 MiB; here half more exceeds the 116 MiB that a flat 16 MiB would give.
        QTest::newRow("large: half more") << 100 * mb << 150 * mb;
    }
    void sizeCeiling()
    {
        QFETCH(qint64, catalogBytes);
        QFETCH(qint64, ceiling);
        QCOMPARE(downloadSizeCeiling(catalogBytes, 1000 * 1024 * 1024), ceiling);
    }

    // A reply far larger than the wallpaper is refused as soon as it shows
    // (announced or as it streams), and leaves no file; one within its
    // ceiling passes.
    void anOversizedReplyIsRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("catalogBytes");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("refused");
        const qint64 mb = 1024 * 1024;
        // The ceiling is 200000 bytes plus 16 MiB, 16977216 in all, and 64 MiB lies far above it.
        QTest::newRow("streamed past the catalog's size") << false << qint64(200000) << 64 * mb << true;
        QTest::newRow("announced past the catalog's size") << true << qint64(200000) << 64 * mb << true;
        // Without a catalog size the fixture's fixed ceiling of 4 MiB applies, and 8 MiB passes
        // it.
        QTest::newRow("streamed past the fixed ceiling") << false << qint64(0) << 8 * mb << true;
        // 3 MiB is many times the catalog's 200000 bytes but below the ceiling of 16977216, so a
        // somewhat wrong catalog size does no harm.
        QTest::newRow("within the catalog's margin") << false << qint64(200000) << 3 * mb << false;
        QTest::newRow("within the fixed ceiling") << true << qint64(0) << 3 * mb << false;
    }
    void anOversizedReplyIsRefused()
    {
        QFETCH(bool, announced);
        QFETCH(qint64, catalogBytes);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, refused);
        LoopbackServer server;
        std::atomic<qint64> sent{0};
        const std::string chunk(64 * 1024, 'x');
        server.server().Get("/file", [&](const httplib::Request &, httplib::Response &res) {
            const auto provide = [&](size_t offset, size_t, httplib::DataSink &sink) {
                if (qint64(offset) >= bodyBytes) {
                    sink.done();
                    return true;
                }
                sent = qint64(offset);
                return sink.write(chunk.data(), size_t(std::min<qint64>(qint64(chunk.size()), bodyBytes - offset)));
            };
            // The first form sends a Content-Length, so the size is known from the headers; the
            // chunked form has none, and the excess shows only as bytes are counted.
            if (announced)
                res.set_content_provider(size_t(bodyBytes), "image/heic", provide);
            else
                res.set_chunked_content_provider("image/heic", [provide](size_t offset, httplib::DataSink &sink) {
                    return provide(offset, 0, sink);
                });
        });
        server.start();
        Fixture f(30000, 90000, 4 * 1024 * 1024);
        const Result<QString> file = f.fetch(server.url("/file"), catalogBytes);
        if (!refused) {
            QVERIFY(file.ok());
            QCOMPARE(QFileInfo(*file).size(), bodyBytes);
            return;
        }
        verifyError(file, URLError::domain, URLError::dataLengthExceedsMaximum);
        QCOMPARE(f.leftovers(), QStringList());
        QCOMPARE(f.downloader->runningCount(), 0);
        QVERIFY(sent < bodyBytes); // cut off, not read to its end
    }

    // A download that fails while its reply still arrives lets go of the
    // reply without ending it twice: the network layer logs no "internal
    // problem", whichever comes first (its own error status or ours).
    void failedDownloadsEndQuietly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<int>("code");
        QTest::newRow("404 page") << 404 << "text/html" << 404;
        QTest::newRow("503") << 503 << "image/heic" << 503;
        QTest::newRow("401") << 401 << "image/heic" << 401;
        // The status is fine here, so the downloader itself breaks off the reply because of its
        // type, unlike the rows above, where the server reports the error.
        QTest::newRow("JSON") << 200 << "application/json" << int(WallpaperError::nonImageResponse);
    }
    void failedDownloadsEndQuietly()
    {
        QFETCH(int, status);
        QFETCH(QString, contentType);
        QFETCH(int, code);
        LoopbackServer server;
        server.server().Get("/file", [&](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(std::string(200000, 'x'), contentType.toStdString());
        });
        server.start();
        // Installed before the first download and kept through all rounds, so a message logged
        // late by one round is still counted.
        const MessageCounter problems("Internal problem");
        // The order in which the error status and the downloader's own refusal arrive depends on
        // timing, so one round proves little. Each round gets a new downloader and home.
        for (int round = 0; round < 20; ++round) {
            Fixture f;
            const Result<QString> file = f.fetch(server.url("/file"));
            QVERIFY(!file.ok());
            QCOMPARE(file.error().code, code);
            // The reply is let go of in a later turn; give it a few.
            QTest::qWait(10);
        }
        QCOMPARE(problems.count(), 0);
    }
};

// Runs the tests with a QCoreApplication, which provides the event loop the sockets need without
// requiring a display.
QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
