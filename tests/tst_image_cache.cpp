// The image cache against a real HTTP server on 127.0.0.1 that counts its
// hits, in a temporary home: memory, disk and network in order, failures that
// cache nothing, local files used in place, local HEIC frames, the built-in
// thumbnail fallback, the memory bounds, the pictures decoded into ready
// memory, and qiro-tool's image-cache command.
#include "core/AppPaths.h"
#include "core/BuiltInResources.h"
#include "imaging/HeicWriter.h"
#include "imaging/JpegWriter.h"
#include "services/DiskImageCache.h"
#include "services/ImageBufferPool.h"
#include "services/ImageMemoryCache.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Serves pictures by path and counts every request.
class PictureHost
{
public:
    // Tests fill this by position, as in {200, body, false, 300}, so the order of the fields is
    // part of how it is used; a new field belongs at the end.
    struct Route
    {
        int status = 200;
        QByteArray body;
        bool chunked = false;
        // The handler waits this long before it answers, which gives a test time to cancel a
        // request that is still under way.
        int delayMs = 0;
    };

    // One handler catches every path and looks the route up when the request comes in, so tests
    // can add or replace routes while the server is already running.
    PictureHost()
    {
        m_server.server().Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            Route route;
            bool found = false;
            {
                // The lock covers only the bookkeeping and the copy of the route. The wait and the
                // reply below work on that copy, so a slow route does not block set() or hits() on
                // the test's thread.
                QMutexLocker lock(&m_mutex);
                const QString path = QString::fromStdString(req.path);
                // Recorded before the route is looked up, so requests that end in 404 are counted
                // as hits too.
                m_paths.append(path);
                m_userAgents.append(QByteArray::fromStdString(req.get_header_value("User-Agent")));
                // Asked separately because value() returns a default Route, with status 200 and an
                // empty body, for a path that was never set.
                found = m_routes.contains(path);
                route = m_routes.value(path);
            }
            if (route.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(route.delayMs));
            if (!found) {
                res.status = 404;
                return;
            }
            res.status = route.status;
            const std::string body = route.body.toStdString();
            if (route.chunked) {
                // The body is captured by value because httplib calls the provider after this
                // handler has returned. Each call sends at most 1024 bytes from `offset`: a body
                // of 2500 bytes goes out as 1024, 1024 and 452, and the next call ends the reply.
                // No Content-Length is sent this way.
                res.set_chunked_content_provider("image/jpeg", [body](size_t offset, httplib::DataSink &sink) {
                    if (offset < body.size())
                        sink.write(body.data() + offset, std::min<size_t>(1024, body.size() - offset));
                    else
                        sink.done();
                    return true;
                });
            } else {
                res.set_content(body, "image/jpeg");
            }
        });
        m_server.start();
    }

    // Replaces the route if the path already has one, which is how a test turns a failing address
    // into a working one.
    void set(const QString &path, Route route)
    {
        QMutexLocker lock(&m_mutex);
        m_routes.insert(path, std::move(route));
    }
    int hits(const QString &path)
    {
        QMutexLocker lock(&m_mutex);
        return int(m_paths.count(path));
    }
    int totalHits()
    {
        QMutexLocker lock(&m_mutex);
        return int(m_paths.size());
    }
    // Paths are kept in the order of arrival with repeats, so a test can check the sequence of
    // downloads as well as their number.
    QStringList paths()
    {
        QMutexLocker lock(&m_mutex);
        return m_paths;
    }
    QList<QByteArray> userAgents()
    {
        QMutexLocker lock(&m_mutex);
        return m_userAgents;
    }
    QString url(const QString &path) const { return m_server.url(path).toString(); }

private:
    LoopbackServer m_server;
    // Guards the routes and both request lists, which the server's handler and the test's own
    // thread both use.
    QMutex m_mutex;
    QHash<QString, Route> m_routes;
    QStringList m_paths;
    QList<QByteArray> m_userAgents;
};

// A single flat colour comes through JPEG compression nearly unchanged, so a test can tell which
// picture it got by looking at one pixel with near().
QByteArray jpegOf(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodeJpeg(image, 90);
}

// A JPEG of random pixels, so it stays large.
QByteArray noisyJpeg(QSize size, quint32 seed = 7)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so sizes that depend on them stay the
    // same; another seed gives a picture of the same size with other content.
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, random.generate());
    return encodeJpeg(image, 95);
}

// A JPEG whose EXIF orientation (6) turns its stored pixels (40x20) upright
// (20x40).
QByteArray rotatedJpeg(QSize stored = QSize(40, 20))
{
    QByteArray jpeg = jpegOf(stored, Qt::red);
    // The explicit length 6 keeps both zero bytes after "Exif"; without it the byte array would
    // end before the first of them. The segment's header states its own length, so a change to the
    // EXIF data must change the header as well.
    const QByteArray app1 = QByteArray::fromHex("FFE10022") + QByteArray("Exif\0\0", 6)
                            + QByteArray::fromHex("4D4D002A000000080001011200030000000100060000"
                                                  "00000000");
    // Offset 2 is just behind the two-byte marker that every JPEG must start with, so the EXIF
    // segment becomes the first one in the file.
    jpeg.insert(2, app1);
    return jpeg;
}

// Each channel is compared on its own, because lossy encoding shifts colours a little and an exact
// match would fail.
bool near(QColor a, QColor b, int tolerance = 30)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor centre(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// waitFor() runs an event loop until the coroutine is done, so the test reads like a blocking call
// while replies and queued results are still handled on this thread.
QImage load(DiskImageCache &cache, const ImageRequest &request)
{
    return QCoro::waitFor(cache.image(request));
}

QImage load(DiskImageCache &cache, const QString &address)
{
    return load(cache, ImageRequest{.address = address});
}

// Hidden files are listed too, so a leftover with a dot name would be noticed. A folder that does
// not exist gives an empty list, so "no files" also holds when the folder was never created.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A failed QVERIFY here returns from this helper only: the test is marked as failed, but the
// calling function carries on. The file is closed, and its bytes written out, when `file` goes out
// of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Puts a `stored`-sized picture where `source` says ("network": served by
// `host`, "rotated": served, stored on its side, "file": a local file,
// "heic": a local HEIC frame) and points `request` at it. Returns the key the
// cache keeps it under; empty when the HEIC could not be written.
QString placePicture(const QString &source, QSize stored, TempHome &home, PictureHost &host, ImageRequest &request)
{
    // The HEIC case keeps this address although nothing is served there, so a request that missed
    // the local frame would end in a 404 instead of a picture that looks right.
    request.address = host.url("/p.jpg");
    if (source == "network") {
        host.set("/p.jpg", {200, noisyJpeg(stored)});
    } else if (source == "rotated") {
        host.set("/p.jpg", {200, rotatedJpeg(stored)});
    } else if (source == "file") {
        request.address = home.filePath("p.jpg");
        writeFile(request.address, noisyJpeg(stored));
    } else {
        const QString heic = home.filePath("w.heic");
        if (!writeTestHeic(heic, 1, stored))
            return {};
        request.localHEICURL = QUrl::fromLocalFile(heic);
        // The key names frame 0, so callers must leave the request's stage index at its default.
        return DiskImageCache::frameKey(heic, 0);
    }
    // For served pictures and plain local paths the address text itself is the memory key.
    return request.address;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row.
// The class has no fields: each test builds its own home, server and cache, so they can run alone
// or in another order.
class TestImageCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The hit count tells the layers apart: it must be 1 after the first load and stay there,
    // whether the later loads are answered from memory or, with a new cache object, from disk.
    void downloadsOnceThenServesMemoryAndDisk()
    {
        TempHome home;
        PictureHost host;
        const QByteArray body = jpegOf(QSize(40, 30), Qt::red);
        host.set("/a.jpg", {200, body});
        host.set("/rotated.jpg", {200, rotatedJpeg()});
        const QString address = host.url("/a.jpg");
        {
            DiskImageCache cache(AppPaths::imageCacheFolder());
            // The disk file is named by the SHA-256 of the address text.
            QCOMPARE(cache.diskFilePath("abc"),
                     AppPaths::imageCacheFolder()
                         + "/ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.jpg");

            // With memory and disk both empty, this load has to go to the server; it also leaves
            // the file and the memory entry that the checks below rely on.
            const QImage first = load(cache, address);
            QCOMPARE(first.size(), QSize(40, 30));
            QVERIFY(near(centre(first), Qt::red));
            QCOMPARE(host.hits("/a.jpg"), 1);
            QCOMPARE(host.userAgents().value(0), QByteArray("Qiro-macOS/1.0"));
            QFile file(cache.diskFilePath(address));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body); // the body exactly as received

            // The server's count does not move, so this one was answered without the network.
            QCOMPARE(load(cache, address).size(), QSize(40, 30));
            QCOMPARE(host.hits("/a.jpg"), 1);
            QVERIFY(cache.memoryContains(address));
            QCOMPARE(QCoro::waitFor(cache.cachedFileURL(address)),
                     std::optional(QUrl::fromLocalFile(cache.diskFilePath(address))));

            // Orientation is applied to downloaded pictures.
            QCOMPARE(load(cache, host.url("/rotated.jpg")).size(), QSize(20, 40));
        }
        {
            // A new run starts with an empty memory and reads the disk file.
            DiskImageCache cache(AppPaths::imageCacheFolder());
            // Has to come before the load, which would put the picture into memory again.
            QVERIFY(!cache.memoryContains(address));
            QCOMPARE(load(cache, address).size(), QSize(40, 30));
            // Still one request, although this cache never downloaded the picture itself: it came
            // from the file left by the first cache.
            QCOMPARE(host.hits("/a.jpg"), 1);
        }
    }

    void resultsArriveOnTheCallersThread()
    {
        TempHome home;
        PictureHost host;
        host.set("/a.jpg", {200, jpegOf(QSize(8, 8), Qt::blue)});
        DiskImageCache cache(AppPaths::imageCacheFolder());
        // Lives on the test's thread; then() runs its callback on the thread of the context object
        // it is given.
        QObject context;
        QThread *deliveredOn = nullptr;
        QImage delivered;
        cache.requestImage({.address = host.url("/a.jpg")}).then(&context, [&](const QImage &image) {
            deliveredOn = QThread::currentThread();
            delivered = image;
        });
        // The callback is delivered through the event loop, so the test has to keep that loop
        // running until it has been called. A plain check here would come too early.
        QTRY_VERIFY(deliveredOn);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QCOMPARE(delivered.size(), QSize(8, 8));

        // A cancelled request delivers nothing, and the cache goes on.
        host.set("/slow.jpg", {200, jpegOf(QSize(8, 8), Qt::green), false, 300});
        bool slowDelivered = false;
        QFuture<QImage> slow = cache.requestImage({.address = host.url("/slow.jpg")});
        // Attached before the cancel, so that a picture delivered in spite of it would set the
        // flag.
        slow.then(&context, [&](const QImage &) { slowDelivered = true; });
        slow.cancel();
        // The server holds this reply back for 300 ms; the long timeout leaves room for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(slow.isFinished(), 10000);
        // Handles what is still queued, so that a late delivery would show up before the flag is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(!slowDelivered);
        QVERIFY(!load(cache, host.url("/a.jpg")).isNull());
    }

    void failedDownloadsCacheNothingAndAreTriedAgain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("chunked");
        const QByteArray good = jpegOf(QSize(16, 16), Qt::red);
        const QByteArray large = noisyJpeg(QSize(200, 200)); // over the test's 8 KB limit
        // Guards the "too large" rows: if the noise ever compressed to 8192 bytes or less, they
        // would pass the limit and no longer test it.
        QVERIFY(large.size() > 8192);
        // The body is a valid picture, so only the status can make this download fail.
        QTest::newRow("404 with a picture") << 404 << good << false;
        QTest::newRow("500") << 500 << good << false;
        QTest::newRow("200 not a picture") << 200 << QByteArray("<html>not found</html>") << false;
        QTest::newRow("200 empty") << 200 << QByteArray() << false;
        QTest::newRow("too large") << 200 << large << false;
        // A chunked reply states no length up front, so the size is known only as the bytes come
        // in. A limit checked against the header alone would miss this row.
        QTest::newRow("too large, no length") << 200 << large << true;
    }

    void failedDownloadsCacheNothingAndAreTriedAgain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, chunked);
        TempHome home;
        PictureHost host;
        host.set("/p.jpg", {status, body, chunked});
        const QString address = host.url("/p.jpg");
        ImageCacheLimits limits;
        // Small enough for the noisy picture to exceed, yet large enough for the 16x16 one that is
        // served later in the test.
        limits.maxDownloadBytes = 8192;
        DiskImageCache cache(AppPaths::imageCacheFolder(), limits);

        QVERIFY(load(cache, address).isNull());
        QCOMPARE(QCoro::waitFor(cache.cachedFileURL(address)), std::nullopt);
        // One request from the image load and one from cachedFileURL(): the first failure was not
        // remembered, so the second call asked the server again.
        QCOMPARE(host.hits("/p.jpg"), 2);
        QVERIFY(filesIn(cache.cacheDir()).isEmpty());
        QVERIFY(!cache.memoryContains(address));

        // Once the server has the picture, the next request gets it.
        host.set("/p.jpg", {200, jpegOf(QSize(16, 16), Qt::red)});
        QCOMPARE(load(cache, address).size(), QSize(16, 16));
        // Two failed requests and this one. A remembered failure would have left the count at 2
        // and the picture null.
        QCOMPARE(host.hits("/p.jpg"), 3);
        QVERIFY(QFileInfo(cache.diskFilePath(address)).isFile());
    }

    // The rows hold placeholders because the temporary folder and the server's port are known only
    // once the test itself runs.
    void localFilesAreUsedInPlaceAndNothingElseIsRead_data()
    {
        QTest::addColumn<QString>("address"); // "HOME" and "SERVER" are replaced
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("expectedFile");
        QTest::newRow("absolute path") << "HOME/pics/a.jpg" << true << "HOME/pics/a.jpg";
        QTest::newRow("file URL") << "file://HOME/pics/a.jpg" << true << "HOME/pics/a.jpg";
        QTest::newRow("HEIC path, first frame") << "HOME/pics/two.heic" << true << "HOME/pics/two.heic";
        // This row and the next one have names that contradict their content: the picture must be
        // recognised by its bytes, not by its suffix.
        QTest::newRow("JPEG named .heic") << "HOME/pics/blue.heic" << true << "HOME/pics/blue.heic";
        QTest::newRow("HEIC named .jpg") << "HOME/pics/two.jpg" << true << "HOME/pics/two.jpg";
        QTest::newRow("file URL in capitals") << "FILE://HOME/pics/a.jpg" << true << "HOME/pics/a.jpg";
        QTest::newRow("missing file") << "HOME/pics/none.jpg" << false << "";
        QTest::newRow("missing file URL") << "file://HOME/pics/none.jpg" << false << "";
        QTest::newRow("folder") << "HOME/pics" << false << "";
        // An absolute path that exists but is not a regular file. Reading it to the end would
        // never finish, so it has to be refused before it is read.
        QTest::newRow("device") << "/dev/zero" << false << "";
        QTest::newRow("relative path") << "pics/a.jpg" << false << "";
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.jpg" << false << "";
        QTest::newRow("data URL") << "data:image/jpeg;base64,/9j/" << false << "";
        QTest::newRow("custom scheme") << "qiro://SERVER/a.jpg" << false << "";
    }

    void localFilesAreUsedInPlaceAndNothingElseIsRead()
    {
        QFETCH(QString, address);
        QFETCH(bool, used);
        QFETCH(QString, expectedFile);
        TempHome home;
        PictureHost host;
        // The server really has a picture at this path, red and 10x10, so a request that wrongly
        // got through would be counted and would give the wrong colour.
        host.set("/a.jpg", {200, jpegOf(QSize(10, 10), Qt::red)});
        writeFile(home.filePath("pics/a.jpg"), jpegOf(QSize(12, 6), Qt::blue));
        QVERIFY(writeTestHeic(home.filePath("pics/two.heic"), 2, QSize(32, 16)));
        QVERIFY(QFile::copy(home.filePath("pics/two.heic"), home.filePath("pics/two.jpg")));
        writeFile(home.filePath("pics/blue.heic"), jpegOf(QSize(12, 6), Qt::blue));
        const QString serverHost = host.url("").mid(QStringLiteral("http://").size());
        address.replace("HOME", home.path()).replace("SERVER", serverHost);
        expectedFile.replace("HOME", home.path());

        DiskImageCache cache(AppPaths::imageCacheFolder());
        const auto file = QCoro::waitFor(cache.cachedFileURL(address));
        const QImage picture = load(cache, address);
        if (used) {
            QCOMPARE(file, std::optional(QUrl::fromLocalFile(expectedFile)));
            QVERIFY(!picture.isNull());
            // Both "two" files hold two HEIC frames, and a plain address must give the first; the
            // other usable rows are blue JPEGs.
            if (address.contains("/two."))
                QVERIFY(near(centre(picture), testFrameColor(0)));
            else
                QVERIFY(near(centre(picture), Qt::blue));
        } else {
            QCOMPARE(file, std::nullopt);
            QVERIFY(picture.isNull());
        }
        QVERIFY(filesIn(cache.cacheDir()).isEmpty()); // nothing copied
        // Holds for the refused addresses as well: none of them may lead to a request.
        QCOMPARE(host.totalHits(), 0);
    }

    // The file has three frames, 0 to 2, so index 7 is expected to show frame 2 and index -3 frame
    // 0.
    void localHEICFramesAreClampedUnderTheRequestedKey_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("frame");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 2 << 2;
        QTest::newRow("past the end") << 7 << 2;
        QTest::newRow("negative") << -3 << 0;
    }

    void localHEICFramesAreClampedUnderTheRequestedKey()
    {
        QFETCH(int, index);
        QFETCH(int, frame);
        TempHome home;
        const QString heic = home.filePath("w.heic");
        QVERIFY(writeTestHeic(heic, 3, QSize(40, 30)));
        DiskImageCache cache(AppPaths::imageCacheFolder());
        // Names ending in .invalid never resolve, so a picture can only come from the HEIC file.
        const ImageRequest request{.address = "https://example.invalid/never.jpg",
                                   .localHEICURL = QUrl::fromLocalFile(heic),
                                   .localStageIndex = index};
        const QImage picture = load(cache, request);
        QCOMPARE(picture.size(), QSize(40, 30));
        QVERIFY2(near(centre(picture), testFrameColor(frame)), qPrintable(centre(picture).name()));
        // The key holds the index as asked, not the frame it was clamped to: a request for 7 is
        // kept under 7, and nothing is kept under 2. A repeat of the same request then finds it
        // without opening the file.
        QVERIFY(cache.memoryContains(DiskImageCache::frameKey(heic, index)));
        if (index != frame)
            QVERIFY(!cache.memoryContains(DiskImageCache::frameKey(heic, frame)));
        QCOMPARE(cache.memoryCount(), 1);

        // The second request is a memory hit, even once the file has changed.
        QVERIFY(writeTestHeic(heic, 1, QSize(20, 10)));
        // The file now has a single 20x10 frame, so the old size can only come from memory.
        QCOMPARE(load(cache, request).size(), QSize(40, 30));
    }

    void localFramesAreLimitedTo3200Pixels()
    {
        TempHome home;
        const QString heic = home.filePath("wide.heic");
        QVERIFY(writeTestHeic(heic, 1, QSize(3400, 100)));
        DiskImageCache cache(AppPaths::imageCacheFolder());
        const QImage picture = load(cache, {.address = "", .localHEICURL = QUrl::fromLocalFile(heic)});
        QCOMPARE(picture.width(), 3200);
        // 100 rows scaled by 3200/3400 come to 94.1; one pixel either way is allowed for rounding.
        QVERIFY(qAbs(picture.height() - 94) <= 1);
    }

    // Each source has its own colour, blue for the server, green for the thumbnail and red for the
    // file that must never be reached, so the centre pixel tells which one was used.
    void fallsBackToTheBuiltInThumbnailThenToNothing()
    {
        TempHome home;
        PictureHost host;
        host.set("/blue.jpg", {200, jpegOf(QSize(10, 10), Qt::blue)});
        const QString resources = home.filePath("resources");
        writeFile(resources + "/catalog.json", "{}");
        writeFile(resources + "/thumbs/wp-1.jpg", jpegOf(QSize(20, 10), Qt::green));
        // Lies one folder above the thumbnails, exactly where the id "../secret" would lead if it
        // were joined to the path unchecked.
        writeFile(resources + "/secret.jpg", jpegOf(QSize(20, 10), Qt::red));
        overrideBuiltInResourcesFolder(resources);
        // The override applies beyond this test, and a failed check returns early. The guard
        // undoes it on every way out, so later tests do not see this folder.
        const auto restore = qScopeGuard([] { overrideBuiltInResourcesFolder({}); });

        DiskImageCache cache(AppPaths::imageCacheFolder());
        const QUrl goneHeic = QUrl::fromLocalFile(home.filePath("gone.heic"));
        // No route is set for this path, so the server answers 404.
        const QString missing = host.url("/missing.jpg");

        // A local HEIC file that is gone falls through to the address...
        QImage picture = load(cache, {.address = host.url("/blue.jpg"),
                                      .fallbackBundledID = "wp-1",
                                      .localHEICURL = goneHeic,
                                      .localStageIndex = 1});
        QVERIFY(near(centre(picture), Qt::blue));
        // ...and then to the built-in thumbnail.
        picture = load(cache, {.address = missing, .fallbackBundledID = "wp-1", .localHEICURL = goneHeic});
        QCOMPARE(picture.size(), QSize(20, 10));
        QVERIFY(near(centre(picture), Qt::green));
        // Kept under the thumbnail's own key and not under the address. A thumbnail stored as the
        // address's picture would hide the real one once the server has it.
        QVERIFY(cache.memoryContains(DiskImageCache::bundledKey("wp-1")));
        QVERIFY(!cache.memoryContains(missing));
        QCOMPARE(DiskImageCache::bundledThumbnailPath("wp-1"), resources + "/thumbs/wp-1.jpg");

        // Nothing anywhere: no picture.
        QVERIFY(load(cache, {.address = missing}).isNull());
        // The id is a plain name here, but there is no thumbnail file for it.
        QVERIFY(load(cache, {.address = missing, .fallbackBundledID = "no-such-id"}).isNull());
        // An id that is not a plain file name never names a file.
        QVERIFY(load(cache, {.address = missing, .fallbackBundledID = "../secret"}).isNull());
        QVERIFY(DiskImageCache::bundledThumbnailPath("../secret").isEmpty());
        QVERIFY(QCoro::waitFor(cache.bundledThumbnail("../secret")).isNull());
    }

    // A picture is decoded at the smallest size, in its own proportions, that covers the view's
    // bucket. For the card, 1280x720 has to cover 288x160: the width needs a factor of 0.225 and
    // the height 0.222, so the larger one wins and gives 288x162.
    void picturesDecodeAtTheSizeShown_data()
    {
        QTest::addColumn<QString>("source"); // "network", "file", "rotated" or "heic"
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("decoded");
        // A card of 275x150 px asks for its 288x160 bucket.
        QTest::newRow("network, card") << "network" << QSize(1280, 720) << QSize(275, 150) << QSize(288, 162);
        QTest::newRow("file, hero") << "file" << QSize(1280, 720) << QSize(1100, 410) << QSize(1120, 630);
        QTest::newRow("never enlarged") << "file" << QSize(640, 360) << QSize(2000, 1000) << QSize(640, 360);
        // Here the height decides: it is decoded at 416, and 1280 x 416 / 720 gives a width of
        // 740, far wider than the view, so that the picture still fills it.
        QTest::newRow("portrait view") << "network" << QSize(1280, 720) << QSize(100, 400) << QSize(740, 416);
        // Upright 200x400; the reader scales before it turns the picture.
        QTest::newRow("turned upright") << "rotated" << QSize(400, 200) << QSize(64, 160) << QSize(80, 160);
        // The width decides: 640 to 160 is a quarter, which makes the height 90, more than the 60
        // shown.
        QTest::newRow("local HEIC frame") << "heic" << QSize(640, 360) << QSize(150, 60) << QSize(160, 90);
    }
    void picturesDecodeAtTheSizeShown()
    {
        QFETCH(QString, source);
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        QFETCH(QSize, decoded);
        TempHome home;
        PictureHost host;
        DiskImageCache cache(AppPaths::imageCacheFolder());
        ImageRequest request{.decodeSize = shown};
        const QString key = placePicture(source, stored, home, host, request);
        QVERIFY(!key.isEmpty());
        // Sizes are compared upright, so the sides of a picture stored on its side are swapped.
        QSize full = stored;
        if (source == "rotated")
            full.transpose();
        const QSize bucket = DiskImageCache::sizeBucket(shown);
        // A bucket smaller than the view would mean enlarging the picture when it is drawn.
        QVERIFY(bucket.width() >= shown.width() && bucket.height() >= shown.height());

        const QImage picture = load(cache, request);
        // Scaling to whole pixels may round either side by one.
        QVERIFY2(qAbs(picture.width() - decoded.width()) <= 1 && qAbs(picture.height() - decoded.height()) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
        // Kept under the bucket's key only.
        QVERIFY(cache.memoryContains(DiskImageCache::sizedKey(key, bucket)));
        // Every row asks for a size, so the plain key, which stands for the picture at its stored
        // size, must be absent.
        QCOMPARE(cache.memoryContains(key), bucket.isEmpty());
        QCOMPARE(cache.memoryCount(), 1);

        // Unsized, the same address gives the stored size; that picture then
        // serves a view of another size from memory.
        request.decodeSize = QSize();
        // The reduced picture already in memory must not answer this request, since it has fewer
        // pixels than the stored one.
        QCOMPARE(load(cache, request).size(), full);
        if (source != "heic") {
            // Leads to a bucket that has not been decoded yet: the card's 275x150 becomes 339x214,
            // beyond 288x160. The stored size coming back shows that the full picture in memory
            // was used instead of a new decode.
            request.decodeSize = shown + QSize(64, 64);
            QCOMPARE(load(cache, request).size(), full);
        }
        // All loads above shared one download; the later decodes read the file on disk.
        if (source == "network" || source == "rotated")
            QCOMPARE(host.hits("/p.jpg"), 1);
    }

    // When the scaled picture covers the view, the kept part has exactly the view's size. When it
    // is smaller, only the shape is taken over: 640 wide in the shape of 1100x410 is 238.5 high,
    // kept as 239.
    void filledViewsKeepOnlyTheMiddleTheyShow_data()
    {
        QTest::addColumn<QString>("source"); // "network", "file" or "heic"
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("kept");
        // Cut to the view's own size, so that it is drawn as it is.
        QTest::newRow("file, hero") << "file" << QSize(1280, 720) << QSize(1100, 410) << QSize(1100, 410);
        QTest::newRow("portrait view") << "network" << QSize(1280, 720) << QSize(100, 400) << QSize(100, 400);
        QTest::newRow("card") << "network" << QSize(1280, 720) << QSize(275, 150) << QSize(275, 150);
        QTest::newRow("local HEIC frame") << "heic" << QSize(640, 360) << QSize(300, 60) << QSize(300, 60);
        // Never enlarged: the middle of the view's shape.
        QTest::newRow("smaller than the view") << "file" << QSize(640, 360) << QSize(1100, 410) << QSize(640, 239);
    }
    void filledViewsKeepOnlyTheMiddleTheyShow()
    {
        QFETCH(QString, source);
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        QFETCH(QSize, kept);
        TempHome home;
        PictureHost host;
        DiskImageCache cache(AppPaths::imageCacheFolder());
        // The same request as in the test before, except that the cache may now throw away what
        // lies outside the view.
        ImageRequest request{.decodeSize = shown, .crop = true};
        const QString key = placePicture(source, stored, home, host, request);
        QVERIFY(!key.isEmpty());
        const QSize bucket = DiskImageCache::sizeBucket(shown);
        const QImage part = load(cache, request);
        QCOMPARE(part.size(), kept);
        // Cut and uncut pictures of one bucket have separate keys, because a cut one lacks the
        // edges that an uncut view would show.
        QVERIFY(cache.memoryContains(DiskImageCache::sizedKey(key, bucket, true)));
        QVERIFY(!cache.memoryContains(DiskImageCache::sizedKey(key, bucket, false)));

        // The kept part is the middle of the stored picture, of the view's
        // shape, scaled to the view, pixel for pixel.
        if (source != "heic") {
            // Builds the expected picture independently of the cache's decoding, from the local
            // file or from the downloaded copy on disk. A HEIC row has neither, so it is left out.
            QImageReader reader(source == "file" ? request.address : cache.diskFilePath(request.address));
            const QRect middle = DiskImageCache::fillPart(reader.size(), shown);
            const QImage whole = reader.read();
            const QImage expected = whole.copy(middle)
                                        .scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_RGB32);
            QCOMPARE(expected.size(), kept);
            // Both pictures are brought to one format, so that only their colours are compared.
            const QImage got = part.convertToFormat(QImage::Format_RGB32);
            qint64 difference = 0;
            for (int y = 0; y < got.height(); ++y) {
                for (int x = 0; x < got.width(); ++x) {
                    const QRgb a = got.pixel(x, y), b = expected.pixel(x, y);
                    difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
                }
            }
            // Allows an average difference of 0.01 per colour channel. For 100x400 that is a total
            // of 1200 over 40000 pixels, enough for a stray rounding step but not for a part
            // shifted by a pixel.
            QVERIFY2(difference <= 3 * got.width() * got.height() / 100, qPrintable(QString::number(difference)));
        }

        // A smaller view of the bucket is served the same picture from
        // memory; a larger one that it does not cover gets one cut for its
        // own size, which then takes its place.
        if (kept != shown)
            return;
        // One pixel less on each side must still fall into the same bucket, or the next load would
        // use another key and prove nothing; the check below makes sure of it.
        const QSize smaller = shown - QSize(1, 1);
        QCOMPARE(DiskImageCache::sizeBucket(smaller), bucket);
        request.decodeSize = smaller;
        // Equal cache keys mean the very same image data, not an equal picture decoded a second
        // time.
        QCOMPARE(load(cache, request).cacheKey(), part.cacheKey());
        // Only the width grows, up to the edge of the bucket: 275x150 becomes 288x150. The key
        // stays the same, but the kept part is now too narrow.
        const QSize larger(bucket.width(), shown.height());
        // A view already as wide as its bucket leaves no wider one to try.
        if (larger == shown)
            return;
        request.decodeSize = larger;
        const QImage wider = load(cache, request);
        QCOMPARE(wider.size(), larger);
        request.decodeSize = shown;
        // The first size now gets the wider picture too, so the wider one replaced the earlier
        // entry under the shared key instead of joining it.
        QCOMPARE(load(cache, request).cacheKey(), wider.cacheKey());
        QCOMPARE(cache.memoryCount(), 1);
    }

    void fillPartIsTheViewsShape_data()
    {
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QRect>("part");
        // 619 - 410 leaves 209 rows over; half of that is rounded down, so the part starts at row
        // 104.
        QTest::newRow("covering, cut above and below")
            << QSize(1100, 619) << QSize(1100, 410) << QRect(0, 104, 1100, 410);
        // (712 - 100) / 2 = 306 columns are cut off on the left and as many on the right.
        QTest::newRow("covering, cut at the sides") << QSize(712, 400) << QSize(100, 400) << QRect(306, 0, 100, 400);
        // A side a pixel over from rounding the cover size up.
        QTest::newRow("a pixel over") << QSize(1101, 620) << QSize(1100, 410) << QRect(0, 105, 1100, 410);
        QTest::newRow("the same shape") << QSize(640, 360) << QSize(320, 180) << QRect(0, 0, 640, 360);
        // Nothing is enlarged: the full width stays and the height becomes 640 x 410 / 1100,
        // rounded to 239. The 121 rows left over put the top at 60.
        QTest::newRow("smaller than the box") << QSize(640, 360) << QSize(1100, 410) << QRect(0, 60, 640, 239);
        // Without a view size the whole picture is kept.
        QTest::newRow("no box") << QSize(640, 360) << QSize() << QRect(0, 0, 640, 360);
    }
    void fillPartIsTheViewsShape()
    {
        QFETCH(QSize, decoded);
        QFETCH(QSize, box);
        QFETCH(QRect, part);
        QCOMPARE(DiskImageCache::fillPart(decoded, box), part);
    }

    void memoryIsBoundedByCountAndBytes()
    {
        // Only the size matters to the memory cache, so the pixels are left unset.
        const QImage picture(100, 100, QImage::Format_ARGB32); // 40000 bytes
        {
            // The byte limit is far out of reach here, so only the count of 3 can push something
            // out.
            ImageMemoryCache memory(3, 1 << 30);
            for (const char *key : {"a", "b", "c"})
                memory.insert(key, picture);
            // Looking an entry up counts as using it, which leaves "b" as the oldest when "d"
            // needs a place.
            QVERIFY(memory.object("a")); // "a" is now the most recently used
            memory.insert("d", picture);
            QCOMPARE(memory.count(), 3);
            QVERIFY(!memory.contains("b"));
            QVERIFY(memory.contains("a") && memory.contains("c") && memory.contains("d"));
        }
        {
            // Now the bytes decide: two pictures make 80000, a third would make 120000, so "a" has
            // to go.
            ImageMemoryCache memory(200, 100000);
            for (const char *key : {"a", "b", "c"})
                memory.insert(key, picture);
            QCOMPARE(memory.count(), 2);
            QCOMPARE(memory.totalCost(), 80000);
            QVERIFY(!memory.contains("a"));
            // Replacing an entry counts its new size only.
            memory.insert("c", QImage(50, 50, QImage::Format_ARGB32));
            // 40000 for "b" and 50 x 50 x 4 = 10000 for the new "c". Had the old "c" still been
            // counted, the sum would be 90000.
            QCOMPARE(memory.totalCost(), 50000);
            // A picture larger than the ceiling is not kept and pushes nothing out.
            memory.insert("huge", QImage(200, 200, QImage::Format_ARGB32));
            // It would take 200 x 200 x 4 = 160000 bytes, more than the whole limit.
            QVERIFY(!memory.contains("huge"));
            QCOMPARE(memory.count(), 2);
        }
        {
            // Of the large pictures quick to decode again, the last two;
            // smaller ones and those slow to decode again are not counted.
            ImageMemoryCache memory(200, 1 << 30, 2, 40000);
            // 400 bytes, well under the 40000 from which a picture counts as large; the 100x100
            // one reaches that mark exactly and does count.
            const QImage small(10, 10, QImage::Format_ARGB32);
            memory.insert("s1", small);
            memory.insert("a", picture);
            // The third argument marks this picture as slow to decode again, which keeps it out of
            // the limit of two.
            memory.insert("heic", picture, false);
            memory.insert("b", picture);
            memory.insert("s2", small);
            // Makes "b" the older of the two large pictures, so "b" and not "a" gives way to "c".
            QVERIFY(memory.object("a"));
            memory.insert("c", picture);
            QVERIFY(!memory.contains("b"));
            for (const char *key : {"s1", "a", "heic", "s2", "c"})
                QVERIFY2(memory.contains(key), key);
            // Put again, a large picture is counted once.
            memory.insert("c", picture);
            // Had "c" been counted twice, the limit of two would have pushed "a" out.
            QVERIFY(memory.contains("a"));
            QCOMPARE(memory.count(), 5);
        }

        // The cache keeps its pictures under the ceiling and reads an evicted
        // one back from disk.
        TempHome home;
        PictureHost host;
        for (const char *path : {"/1.jpg", "/2.jpg", "/3.jpg"})
            host.set(path, {200, jpegOf(QSize(40, 30), Qt::red)});
        ImageCacheLimits limits;
        // One picture takes 40 x 30 x 4 = 4800 bytes, so the limit is 9700: two fit, and a third
        // would bring the sum to 14400.
        limits.costLimitBytes = 40 * 30 * 4 * 2 + 100; // two pictures
        DiskImageCache cache(AppPaths::imageCacheFolder(), limits);
        for (const char *path : {"/1.jpg", "/2.jpg", "/3.jpg"})
            QVERIFY(!load(cache, host.url(path)).isNull());
        QCOMPARE(cache.memoryCount(), 2);
        QVERIFY(cache.memoryCost() <= limits.costLimitBytes);
        QVERIFY(!cache.memoryContains(host.url("/1.jpg")));
        QVERIFY(!load(cache, host.url("/1.jpg")).isNull());
        // The picture had left memory, yet the server was not asked again: the file on disk
        // supplied it.
        QCOMPARE(host.hits("/1.jpg"), 1);
    }

    void readyPicturesFollowTheLastSizeAsked()
    {
        const QSize small(64, 32), other(32, 32);
        // A 64x32 picture at 4 bytes a pixel takes 8192 bytes. Two make 16384, while three would
        // make 24576, so the bytes stop the pool before its count of 3 does.
        ImageBufferPool pool(3, 20000);                           // 8 KB pictures: two fit, not three
        QVERIFY(pool.take(small, QImage::Format_RGB32).isNull()); // none ready yet
        // The first take() only tells the pool which size is wanted; the pictures need not be
        // ready when it returns, so the count is polled.
        QTRY_COMPARE(pool.readyCount(), 2);
        const QImage ready = pool.take(small, QImage::Format_RGB32);
        QCOMPARE(ready.size(), small);
        QCOMPARE(ready.format(), QImage::Format_RGB32);
        // A ready picture must come blank, or whatever a decoder leaves unwritten would show
        // pixels from elsewhere.
        QVERIFY(
            std::all_of(ready.constBits(), ready.constBits() + ready.sizeInBytes(), [](uchar b) { return b == 0; }));
        // Taking one left a gap, which the pool fills again without being asked.
        QTRY_COMPARE(pool.readyCount(), 2);
        // A picture given back never makes more ready than wanted.
        pool.giveBack(QImage(small, QImage::Format_RGB32));
        QCOMPARE(pool.readyCount(), 2);

        // Another size or format replaces them; a picture over the bytes is
        // never made ready and leaves the others.
        QVERIFY(pool.take(other, QImage::Format_Grayscale8).isNull());
        // These take 1024 bytes each, so now the count of 3 is the limit and not the bytes.
        QTRY_COMPARE(pool.readyCount(), 3);
        QCOMPARE(pool.take(other, QImage::Format_Grayscale8).format(), QImage::Format_Grayscale8);
        QTRY_COMPARE(pool.readyCount(), 3);
        // 200 x 200 x 4 = 160000 bytes is over the pool's limit, so this request must not replace
        // the size the pool is keeping ready.
        QVERIFY(pool.take(QSize(200, 200), QImage::Format_RGB32).isNull());
        QCOMPARE(pool.readyCount(), 3);

        pool.stop();
        QCOMPARE(pool.readyCount(), 0);
        // After stop() a take still returns, with a null picture, and the caller has to make its
        // own.
        QVERIFY(pool.take(other, QImage::Format_Grayscale8).isNull());

        // Nobody takes one for a while: the ready pictures go, and the next
        // take brings them back.
        ImageBufferPool idle(2, 20000, 300);
        QVERIFY(idle.take(small, QImage::Format_RGB32).isNull());
        // The count has to be seen at 2 before it falls to 0; otherwise the zero below might only
        // mean that nothing had been made ready yet.
        QTRY_COMPARE(idle.readyCount(), 2);
        QTRY_COMPARE(idle.readyCount(), 0);
        QVERIFY(idle.take(small, QImage::Format_RGB32).isNull());
        QTRY_COMPARE(idle.readyCount(), 2);
    }

    void picturesDecodeAsAPlainReaderGivesThem_data()
    {
        // The size the pictures are shown at (empty: as stored).
        QTest::addColumn<QSize>("shown");
        QTest::newRow("stored size") << QSize();
        // 64x48 pictures shown at 20x15 are decoded at 43x32 from their 6/8
        // step; 200x120 ones at 90x50 at 107x64 from their 5/8 step.
        QTest::newRow("scaled down") << QSize(20, 15);
        QTest::newRow("scaled down, larger") << QSize(90, 50);
    }
    void picturesDecodeAsAPlainReaderGivesThem()
    {
        // Pictures of one size one after the other are decoded into ready
        // pictures: each must still come out exactly as a plain reader gives
        // it at the same size, with nothing of an earlier one, also when its
        // file is cut short.
        QFETCH(QSize, shown);
        TempHome home;
        PictureHost host;
        // An empty size has a width of -1, so the "stored size" row uses the 64x48 pictures.
        const QSize size = shown.width() > 40 ? QSize(200, 120) : QSize(64, 48);
        QList<QByteArray> bodies;
        for (quint32 seed = 1; seed <= 4; ++seed)
            bodies << noisyJpeg(size, seed);
        // One grey picture among the coloured ones makes the pixel format change while the size
        // stays the same, so a ready picture of the wrong format would be noticed.
        QImage grey(size, QImage::Format_Grayscale8);
        grey.fill(90);
        const QByteArray whole = noisyJpeg(size, 5);
        // The order matters: the picture cut to two thirds follows complete ones of the same size,
        // so any of their pixels left in reused memory would show in its missing part. After it
        // come a smaller picture, a turned one, another plain one and one of slightly different
        // size.
        bodies << encodeJpeg(grey, 90) << whole.left(whole.size() * 2 / 3) << noisyJpeg(QSize(30, 20), 6)
               << rotatedJpeg(size) << noisyJpeg(size, 7) << noisyJpeg(size + QSize(1, 3), 8);

        const auto plainRead = [&](QImageReader &reader) {
            reader.setAutoTransform(true);
            if (!shown.isEmpty()) {
                // The reader scales before it turns the picture upright.
                QSize target = DiskImageCache::sizeBucket(shown);
                // This flag is also part of the turn by 270 degrees, so each transformation that
                // swaps the sides gets a swapped target.
                if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                    target.transpose();
                reader.setScaledSize(DiskImageCache::coverSize(reader.size(), target));
            }
            return reader.read();
        };
        DiskImageCache cache(AppPaths::imageCacheFolder());
        for (int i = 0; i < bodies.size(); ++i) {
            const QString path = home.filePath(QStringLiteral("pics/%1.jpg").arg(i));
            writeFile(path, bodies[i]);
            QImageReader reader(path);
            const QImage expected = plainRead(reader);
            // Without this, two null pictures would compare as equal and the row would prove
            // nothing.
            QVERIFY(!expected.isNull());
            const QImage picture = load(cache, {.address = path, .decodeSize = shown});
            // Checked on its own first, so that a difference in format is reported as such and not
            // just as unequal pictures.
            QCOMPARE(picture.format(), expected.format());
            QCOMPARE(picture, expected);
        }

        // Downloads too.
        for (int i = 0; i < 3; ++i) {
            const QString path = QStringLiteral("/%1.jpg").arg(i);
            host.set(path, {200, bodies[i]});
            const QImage picture = load(cache, {.address = host.url(path), .decodeSize = shown});
            // The reader opens the buffer itself and decodes the bytes as they were served,
            // independently of the cache's file on disk.
            QBuffer buffer(&bodies[i]);
            QImageReader reader(&buffer);
            QCOMPARE(picture, plainRead(reader));
        }
    }

    void prefetchLoadsInOrderIntoMemory()
    {
        TempHome home;
        PictureHost host;
        host.set("/a.jpg", {200, jpegOf(QSize(8, 8), Qt::red)});
        host.set("/b.jpg", {200, jpegOf(QSize(8, 8), Qt::blue)});
        DiskImageCache cache(AppPaths::imageCacheFolder());
        const QStringList addresses{host.url("/a.jpg"), host.url("/missing.jpg"), host.url("/b.jpg")};
        QCoro::waitFor(cache.prefetch(addresses));
        // The addresses are fetched one after another, and a failure in the middle does not stop
        // the ones behind it.
        QCOMPARE(host.paths(), QStringList({"/a.jpg", "/missing.jpg", "/b.jpg"}));
        QVERIFY(cache.memoryContains(addresses[0]));
        QVERIFY(cache.memoryContains(addresses[2]));
        QVERIFY(!cache.memoryContains(addresses[1]));

        // Pictures in memory are skipped; the missing one is tried again.
        QCoro::waitFor(cache.prefetch(addresses));
        QCOMPARE(host.paths(), QStringList({"/a.jpg", "/missing.jpg", "/b.jpg", "/missing.jpg"}));

        // Files only: downloaded once, nothing kept in memory.
        host.set("/c.jpg", {200, jpegOf(QSize(640, 360), Qt::green)});
        // The second address is already in memory from the rounds above and must not be fetched
        // again or dropped.
        const QStringList files{host.url("/c.jpg"), addresses[0]};
        // The second round finds the file written by the first, so the count below stays at one
        // download.
        for (int round = 0; round < 2; ++round)
            QCoro::waitFor(cache.prefetch(files, false));
        QCOMPARE(host.hits("/c.jpg"), 1);
        QVERIFY(QFileInfo(cache.diskFilePath(files[0])).isFile());
        QVERIFY(!cache.memoryContains(files[0]));
        // Still only /a.jpg and /b.jpg.
        QCOMPARE(cache.memoryCount(), 2);

        // clearCache empties memory and the cache's own files, nothing else.
        writeFile(cache.cacheDir() + "/notes.txt", "keep");
        QCoro::waitFor(cache.clearCache());
        QCOMPARE(cache.memoryCount(), 0);
        // The files of all three downloads are gone, while the one the cache did not write is left
        // alone.
        QCOMPARE(filesIn(cache.cacheDir()), QStringList({"notes.txt"}));
    }

    void toolFetchPrintsTheFileOrNone()
    {
        TempHome home;
        PictureHost host;
        host.set("/a.jpg", {200, jpegOf(QSize(8, 8), Qt::red)});
        host.set("/text", {200, "hello"});
        const QString address = host.url("/a.jpg");

        const ToolRun fetched = runTool({"image-cache", "fetch", address});
        QCOMPARE(fetched.status, 0);
        // Used only to work out where the file should be; the tool has to arrive at the same
        // folder and name by itself.
        DiskImageCache cache(AppPaths::imageCacheFolder());
        QCOMPARE(fetched.out, cache.diskFilePath(address) + "\n");
        QVERIFY(QFileInfo(cache.diskFilePath(address)).isFile());
        // The same line again with no second request, so the second run used the file left by the
        // first.
        QCOMPARE(runTool({"image-cache", "fetch", address}).out, fetched.out);
        QCOMPARE(host.hits("/a.jpg"), 1);

        const QString local = home.filePath("local.jpg");
        writeFile(local, jpegOf(QSize(8, 8), Qt::red));
        // A local picture is printed as its own plain path, not as a URL and not as a copy in the
        // cache folder.
        QCOMPARE(runTool({"image-cache", "fetch", local}).out, local + "\n");

        // Three ways to have no picture: a 404, a reply with status 200 that is not a picture, and
        // a local file that does not exist. Each gives status 1 and the word "none", so scripts
        // can test either.
        for (const QString &bad : {host.url("/missing.jpg"), host.url("/text"), home.filePath("none.jpg")}) {
            const ToolRun none = runTool({"image-cache", "fetch", bad});
            QCOMPARE(none.status, 1);
            QCOMPARE(none.out, QString("none\n"));
        }
        // A local file that is not a picture is not used either.
        writeFile(home.filePath("notes.jpg"), "not a picture");
        QCOMPARE(runTool({"image-cache", "fetch", home.filePath("notes.jpg")}).out, QString("none\n"));
    }
};

// Runs the tests with a core application only, since decoding into QImage needs no window system.
// The moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same unit.
QTEST_GUILESS_MAIN(TestImageCache)
#include "tst_image_cache.moc"
