// Loading catalog thumbnails through the image cache, against plain
// QImageReader decoding of the same files in the same run.
//
// 100 thumbnails (640x360 JPEG) are served from a loopback HTTP server and
// loaded one request after the other, as a list of cards asks for them:
//   cold  the network (an empty cache folder);
//   warm  the disk cache, in a new process (empty memory);
//   hot   the memory cache.
// Each figure is the median of several rounds; the ratios compare it with the
// plain decode. Targets: warm at most 1.2 times the plain decode, hot under a
// tenth of it.
//
// The requests carry the size a gallery card shows a thumbnail at (--size,
// default 263x148; 0x0: none, the stored size), and the plain decode reads
// the same pixels (QImageReader::setScaledSize to the size the cache decodes
// at).
//
//   bench_image_cache [--count N] [--rounds R] [--size WxH]
#include "imaging/JpegWriter.h"
#include "services/DiskImageCache.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// Processor time of the whole process (every thread), in ms.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// The size the requests show their pictures at (empty: as stored).
QSize g_shown;

QSize parseSize(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// A thumbnail with the detail of a landscape photo: a sky gradient, hills and
// fine texture, so it compresses and decodes like a real one.
QImage thumbnail(int index)
{
    QRandomGenerator random(quint32(index) + 1);
    QImage image(640, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor::fromHsv((index * 37) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 37 + 40) % 360, 80, 120));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int hill = 0; hill < 6; ++hill) {
        painter.setBrush(QColor::fromHsv((index * 13 + hill * 20) % 360, 150, 60 + hill * 25));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(640), 250 + random.bounded(110)), 120 + random.bounded(200),
                            40 + random.bounded(90));
    }
    painter.end();
    for (int y = 0; y < 360; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < 640; ++x) {
            const int n = int(random.bounded(24)) - 12;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

// One round: every address requested after the previous one has arrived.
QCoro::Task<int> loadAll(DiskImageCache &cache, QStringList addresses)
{
    int loaded = 0;
    for (const QString &address : addresses) {
        ImageRequest request;
        request.address = address;
        request.decodeSize = g_shown;
        auto task = cache.image(request);
        const QImage picture = co_await task;
        if (!picture.isNull())
            ++loaded;
    }
    co_return loaded;
}

// One round as a grid of cards asks: every address at once, then every
// answer awaited.
QCoro::Task<int> loadAllAtOnce(DiskImageCache &cache, QStringList addresses)
{
    QList<QFuture<QImage>> futures;
    for (const QString &address : addresses) {
        ImageRequest request;
        request.address = address;
        request.decodeSize = g_shown;
        futures << cache.requestImage(request);
    }
    int loaded = 0;
    for (const QFuture<QImage> &future : futures) {
        const QImage picture = co_await future;
        if (!picture.isNull())
            ++loaded;
    }
    co_return loaded;
}

double timeRound(DiskImageCache &cache, const QStringList &addresses, bool *complete, bool atOnce = false)
{
    QElapsedTimer timer;
    timer.start();
    const int loaded = QCoro::waitFor(atOnce ? loadAllAtOnce(cache, addresses) : loadAll(cache, addresses));
    const double ms = msSince(timer);
    *complete = loaded == addresses.size();
    return ms;
}

// Plain decoding of the files, one after the other; `keep` holds every
// picture until the end, as a cache must.
double timePlain(const QStringList &files, bool keep)
{
    QList<QImage> kept;
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (!g_shown.isEmpty())
            reader.setScaledSize(DiskImageCache::coverSize(reader.size(), DiskImageCache::sizeBucket(g_shown)));
        const QImage picture = reader.read();
        if (picture.isNull())
            return -1;
        if (keep)
            kept << picture;
    }
    return msSince(timer);
}

// The child process: in each round the plain decode, the plain decode keeping
// the pictures and a new cache over the filled folder (warm), then hot rounds
// from the last cache's memory.
int runWarm(const QString &cacheDir, const QString &listFile, int rounds)
{
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList addresses = lines.mid(0, lines.size() / 2), files = lines.mid(lines.size() / 2);
    std::unique_ptr<DiskImageCache> cache;
    for (int round = 0; round < rounds; ++round) {
        double cpu = cpuMs();
        std::printf("plain %.3f\n", timePlain(files, false));
        std::printf("plain-cpu %.3f\n", cpuMs() - cpu);
        cpu = cpuMs();
        std::printf("plain-keeping %.3f\n", timePlain(files, true));
        std::printf("plain-keeping-cpu %.3f\n", cpuMs() - cpu);
        cache.reset();
        cache = std::make_unique<DiskImageCache>(cacheDir);
        bool complete = false;
        cpu = cpuMs();
        const double ms = timeRound(*cache, addresses, &complete);
        if (!complete)
            return 1;
        std::printf("warm %.3f\n", ms);
        std::printf("warm-cpu %.3f\n", cpuMs() - cpu);
        cache.reset();
        cache = std::make_unique<DiskImageCache>(cacheDir);
        const double atOnce = timeRound(*cache, addresses, &complete, true);
        if (!complete)
            return 1;
        std::printf("warm-at-once %.3f\n", atOnce);
    }
    for (int round = 0; round < rounds; ++round) {
        bool complete = false;
        const double ms = timeRound(*cache, addresses, &complete);
        if (!complete)
            return 1;
        std::printf("hot %.3f\n", ms);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    g_shown = QSize(263, 148);
    if (args.value(0) == QLatin1String("--warm") && args.size() == 5) {
        g_shown = parseSize(args[4]);
        return runWarm(args[1], args[2], args[3].toInt());
    }

    int count = 100, rounds = 5;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--count"))
            count = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--size"))
            g_shown = parseSize(args[i + 1]);
    }

    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("thumbs"));
    std::vector<std::string> bodies;
    QStringList files;
    qint64 totalBytes = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray jpeg = encodeJpeg(thumbnail(i), 85);
        const QString path = dir.filePath(QStringLiteral("thumbs/%1.jpg").arg(i));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
            return 1;
        bodies.push_back(jpeg.toStdString());
        files << path;
        totalBytes += jpeg.size();
    }

    httplib::Server server;
    std::atomic<int> hits = 0;
    server.Get(R"(/thumbs/(\d+)\.jpg)", [&](const httplib::Request &req, httplib::Response &res) {
        ++hits;
        const size_t index = std::stoul(req.matches[1]);
        if (index >= bodies.size()) {
            res.status = 404;
            return;
        }
        res.set_content(bodies[index], "image/jpeg");
    });
    // Headers and body leave at once, as from a real web server.
    server.set_tcp_nodelay(true);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("http://127.0.0.1:%1/thumbs/%2.jpg").arg(port).arg(i);

    // Cold: each round into an empty folder.
    QList<double> coldRounds, coldAtOnceRounds;
    const QString cacheDir = dir.filePath("cache-0");
    for (int round = 0; round < 2 * rounds; ++round) {
        DiskImageCache cache(dir.filePath(QStringLiteral("cache-%1").arg(round)));
        bool complete = false;
        const bool atOnce = round >= rounds;
        (atOnce ? coldAtOnceRounds : coldRounds) << timeRound(cache, addresses, &complete, atOnce);
        if (!complete) {
            std::fprintf(stderr, "cold round %d did not load every thumbnail\n", round);
            return 1;
        }
    }
    const int hitsAfterCold = hits;

    // Plain decoding, warm and hot: a new process over the first cold
    // round's folder.
    QFile listFile(dir.filePath("list.txt"));
    if (!listFile.open(QIODevice::WriteOnly))
        return 1;
    listFile.write((addresses + files).join('\n').toUtf8());
    listFile.close();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--warm"), cacheDir, listFile.fileName(), QString::number(rounds),
                 QStringLiteral("%1x%2").arg(g_shown.width()).arg(g_shown.height())});
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the warm process failed: %s\n", child.readAllStandardError().constData());
        return 1;
    }
    QHash<QByteArray, QList<double>> figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            figures[parts[0]] << parts[1].toDouble();
    }
    server.stop();
    serving.join();

    const double plain = median(figures["plain"]), keeping = median(figures["plain-keeping"]),
                 cold = median(coldRounds), warm = median(figures["warm"]), hot = median(figures["hot"]);
    QFile loadFile(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadFile.open(QIODevice::ReadOnly) ? loadFile.readAll().split(' ').value(0) : "?";
    std::printf("image cache: %d thumbnails, 640x360 JPEG, %.1f KB on average, shown at %s; one request after the "
                "other; median of %d rounds; %d cores, load average %s\n",
                count, totalBytes / 1024.0 / count,
                g_shown.isEmpty() ? "their stored size"
                                  : qPrintable(QStringLiteral("%1x%2").arg(g_shown.width()).arg(g_shown.height())),
                rounds, QThread::idealThreadCount(), load.constData());
    std::printf("plain QImageReader decode            %9.2f ms  (%.3f ms each)\n", plain, plain / count);
    std::printf("plain decode keeping every picture   %9.2f ms  %6.3fx plain\n", keeping, keeping / plain);
    std::printf("cold (network)                       %9.2f ms  %6.3fx plain\n", cold, cold / plain);
    std::printf("warm (disk, new process)             %9.2f ms  %6.3fx plain  target <= 1.2x: %s  (%.3fx keeping)\n",
                warm, warm / plain, warm <= 1.2 * plain ? "met" : "MISSED", warm / keeping);
    const double coldAtOnce = median(coldAtOnceRounds), warmAtOnce = median(figures["warm-at-once"]);
    std::printf("requested all at once, as a grid of cards does (%d decoding threads):\n",
                qBound(1, QThread::idealThreadCount() - 1, 4));
    std::printf("  cold (network)                     %9.2f ms  %6.3fx plain\n", coldAtOnce, coldAtOnce / plain);
    std::printf("  warm (disk, new process)           %9.2f ms  %6.3fx plain\n", warmAtOnce, warmAtOnce / plain);
    std::printf("hot (memory)                         %9.2f ms  %6.3fx plain  target < 0.1x: %s\n", hot, hot / plain,
                hot < 0.1 * plain ? "met" : "MISSED");
    std::printf("processor time: plain %.2f ms, keeping %.2f ms, warm %.2f ms\n", median(figures["plain-cpu"]),
                median(figures["plain-keeping-cpu"]), median(figures["warm-cpu"]));
    std::printf("server requests: %d in the cold rounds, %d after them\n", hitsAfterCold, hits - hitsAfterCold);
    return 0;
}
