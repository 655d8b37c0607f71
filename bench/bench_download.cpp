// Downloading a large file from a loopback server through the wallpaper
// downloader, against curl on the same file in the same run, and the
// downloader's peak resident memory growth while it runs.
//
//   bench_download [SIZE_MB]   (default 200)
//
// The file is generated in a temporary folder and served by a child process
// (this program with --serve FILE), so the server's memory is not counted.
// Targets: our time at most 1.1 x curl's; memory growth under 50 MB.
#include "core/WaitForResult.h"
#include "services/NativeFileDownloader.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// One program plays two roles: started normally it measures, and it launches itself again as the
// server that hands out the payload. The two processes talk only through the child's pipes: the
// port comes back on its stdout, and closing its stdin ends it. Each round times curl first and
// then the downloader on the same URL, and resets the kernel's peak memory mark just before the
// downloader starts. The medians of both lists give the ratio, while memory is judged by the worst
// round.
constexpr int kRounds = 3;

// Serves FILE at /file on 127.0.0.1, printing the port, until stdin closes.
int serve(const char *path)
{
    std::ifstream probe(path, std::ios::binary | std::ios::ate);
    if (!probe)
        return 1;
    const size_t size = size_t(probe.tellg());
    httplib::Server server;
    server.Get("/file", [&](const httplib::Request &, httplib::Response &res) {
        auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
        auto buffer = std::make_shared<std::vector<char>>(256 * 1024);
        // httplib calls the provider again with a higher offset until the whole size is sent, so
        // one call may deliver just a 256 KB piece. The provider runs after the handler has
        // returned, which is why it shares ownership of the file and buffer.
        res.set_content_provider(size, "application/octet-stream",
                                 [file, buffer](size_t offset, size_t length, httplib::DataSink &sink) {
            file->seekg(std::streamoff(offset));
            file->read(buffer->data(), std::streamsize(std::min(length, buffer->size())));
            return sink.write(buffer->data(), size_t(file->gcount()));
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("%d\n", port);
    // Stdout is a pipe here and therefore block-buffered; without the flush the parent would wait
    // for the port in vain.
    std::fflush(stdout);
    // Listening blocks the main thread, so a second thread waits for stdin to end and then stops
    // the server, which lets serve() return.
    std::thread stopper([&] {
        char c;
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        server.stop();
    });
    server.listen_after_bind();
    stopper.join();
    return 0;
}

// A value from /proc/self/status, in kB.
qint64 statusKB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The field is passed with its colon, and the extra character skipped is the tab behind
        // it: "VmRSS:", a tab and "12345 kB" give 12345.
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts the peak (VmHWM) over from the current resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool writePayload(const QString &path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(42);
    // The fixed seed gives the same payload on every run; 1 MiB is filled as 262144 words of four
    // bytes.
    generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        block[0] = char(written >> 20); // no two blocks alike
        if (file.write(block.constData(), std::min<qint64>(block.size(), bytes - written)) < 0)
            return false;
    }
    return true;
}

double median(QList<double> values)
{
    // The list is taken by value, so sorting leaves the caller's rounds in order. It must not be
    // empty; three values give index 1.
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argv[2]);

    QCoreApplication app(argc, argv);
    const qint64 sizeMB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    // Text that is not a number converts to 0 and so ends up here too.
    if (sizeMB <= 0 || curl.isEmpty()) {
        std::fprintf(stderr, "usage: bench_download [SIZE_MB]; curl must be installed (scripts/install-deps)\n");
        return 1;
    }

    QTemporaryDir dir;
    const QString payload = dir.filePath(QStringLiteral("payload.bin"));
    if (!writePayload(payload, sizeMB * 1024 * 1024)) {
        std::fprintf(stderr, "cannot write the test file in %s\n", qPrintable(dir.path()));
        return 1;
    }

    // Declared after the temporary folder, so on an early return the child is killed before its
    // payload is deleted.
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), payload});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/file").arg(server.readLine().trimmed().toInt()));

    NativeFileDownloader::Options options;
    options.temporaryFolder = dir.filePath(QStringLiteral("downloads"));
    NativeFileDownloader downloader(options);
    const QString curlOut = dir.filePath(QStringLiteral("curl.out"));

    QList<double> oursMs;
    QList<double> curlMs;
    qint64 growthKB = 0;
    std::printf("file: %lld MB over http://127.0.0.1, %d rounds\n", sizeMB, kRounds);
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        // With -f an HTTP error becomes a non-zero exit status instead of a saved error page. The
        // time includes starting the curl process.
        const int status = QProcess::execute(
            curl, {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), curlOut, url.toString()});
        curlMs.append(timer.nsecsElapsed() / 1e6);
        QFile::remove(curlOut);
        if (status != 0) {
            std::fprintf(stderr, "curl failed (%d)\n", status);
            return 1;
        }

        // The baseline is read before the peak is reset, so the difference covers this download
        // alone: 30000 kB before and a peak of 42000 kB count as 12000 kB.
        const qint64 before = statusKB("VmRSS:");
        resetPeak();
        timer.restart();
        const Result<QString> file = waitForResult(downloader.startDownload(QNetworkRequest(url), 0, [](double) {}));
        oursMs.append(timer.nsecsElapsed() / 1e6);
        growthKB = std::max(growthKB, statusKB("VmHWM:") - before);
        if (!file) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(file.error().description));
            return 1;
        }
        if (QFile(*file).size() != sizeMB * 1024 * 1024) {
            std::fprintf(stderr, "download has the wrong size\n");
            return 1;
        }
        QFile::remove(*file);
        std::printf("round %d: curl %.0f ms, qiro %.0f ms\n", round + 1, curlMs.last(), oursMs.last());
    }
    server.closeWriteChannel();
    server.waitForFinished(5000);

    const double ratio = median(oursMs) / median(curlMs);
    const double growthMB = double(growthKB) / 1024.0;
    std::printf("curl (median): %.0f ms\n", median(curlMs));
    std::printf("qiro (median): %.0f ms\n", median(oursMs));
    // The verdict uses the unrounded ratio, so 552 ms against 500 ms prints 1.10 and still OVER. A
    // missed target does not change the exit code.
    std::printf("ratio qiro/curl: %.2f (target <= 1.10) %s\n", ratio, ratio <= 1.1 ? "ok" : "OVER");
    std::printf("qiro peak resident memory growth: %.1f MB (target < 50 MB) %s\n", growthMB,
                growthMB < 50 ? "ok" : "OVER");
    return 0;
}
