// Extracting one stage of a four-frame 5120x2880 HEIC as a JPEG still
// (qiro-tool extract-frame: open, decode the frame, JPEG at quality 94,
// written under a temporary name and renamed) against libheif's own
// heif-convert on the same file, in one run. The HEIC is made once and kept.
//
//   bench_extract [--runs N] [--data DIR]
//
// heif-convert has no way to pick one image: it decodes every top-level
// image of the file and writes each as a JPEG. Its time divided by the four
// frames is the reference for one frame (decode + JPEG at the same quality,
// process start shared out). libheif's bare decode of one frame in this
// process to RGB (no JPEG, no process) is printed beside them; the still,
// which skips libheif's conversion to RGB, takes less than that.
//
// Target: ours / reference at most 0.8.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include <sys/resource.h>

using namespace bench;

namespace {

constexpr int frameCount = 4;
constexpr int stage = 2;
const QSize frameSize(5120, 2880);

// The processor time (user + system) of the finished child processes, in ms.
qint64 childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// The processor time of the last timedRun(), in ms.
qint64 lastCpuMs = 0;

// Runs a program to its end; its wall time in ms, or -1 when it failed.
qint64 timedRun(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    const qint64 cpuBefore = childrenCpuMs();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
        return -1;
    }
    const qint64 ms = timer.elapsed();
    lastCpuMs = childrenCpuMs() - cpuBefore;
    return ms;
}

// qiro-tool extract-frame of the bench stage into a fresh folder.
qint64 toolExtractMs(const QString &tool, const QString &heic)
{
    QTemporaryDir home;
    const QString out = home.filePath(QStringLiteral("extracted"));
    const qint64 ms =
        timedRun(tool,
                 {QStringLiteral("extract-frame"), heic, QStringLiteral("--item"), QStringLiteral("bench"),
                  QStringLiteral("--stage"), QString::number(stage), QStringLiteral("--out"), out},
                 toolEnvironment(home.path()));
    if (ms >= 0 && !QFileInfo(out + QStringLiteral("/bench_stage_%1.jpg").arg(stage)).isFile()) {
        std::fprintf(stderr, "qiro-tool wrote no still\n");
        return -1;
    }
    return ms;
}

// qiro-tool extract-frame when the still is already there: the tool's own
// start and end, for reading the figures.
qint64 toolStartMs(const QString &tool, const QString &heic)
{
    QTemporaryDir home;
    const QString out = home.filePath(QStringLiteral("extracted"));
    QDir().mkpath(out);
    QFile still(out + QStringLiteral("/bench_stage_%1.jpg").arg(stage));
    if (!still.open(QIODevice::WriteOnly))
        return -1;
    still.close();
    return timedRun(tool,
                    {QStringLiteral("extract-frame"), heic, QStringLiteral("--item"), QStringLiteral("bench"),
                     QStringLiteral("--stage"), QString::number(stage), QStringLiteral("--out"), out},
                    toolEnvironment(home.path()));
}

// heif-convert of the whole file (every frame) at quality 94.
qint64 heifConvertMs(const QString &heifConvert, const QString &heic)
{
    QTemporaryDir dir;
    const qint64 ms = timedRun(heifConvert,
                               {QStringLiteral("--quiet"), QStringLiteral("-q"), QStringLiteral("94"), heic,
                                dir.filePath(QStringLiteral("out.jpg"))},
                               QProcessEnvironment::systemEnvironment());
    const int written = int(QDir(dir.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
    if (ms >= 0 && written != frameCount) {
        std::fprintf(stderr, "heif-convert wrote %d pictures, not %d\n", written, frameCount);
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments().mid(1), 5, QCoreApplication::applicationDirPath());
    const int runs = options.runs;
    const QString heifConvert = QStandardPaths::findExecutable(QStringLiteral("heif-convert"));
    if (heifConvert.isEmpty()) {
        std::fprintf(stderr, "heif-convert is not installed (libheif-examples)\n");
        return 1;
    }

    const QString heic = options.dataDir + QStringLiteral("/extract-4x5120x2880.heic");
    if (!ensureBenchHeic(heic, frameCount, frameSize, 2000))
        return 1;
    std::printf("file: %s, %lld bytes, %d frames of %dx%d; stage %d; %d cores\n", qPrintable(heic),
                QFileInfo(heic).size(), frameCount, frameSize.width(), frameSize.height(), stage,
                QThread::idealThreadCount());

    const QString tool = QStringLiteral(QIRO_TOOL_PATH);
    // One untimed round of each, so all read the file from the page cache.
    if (toolExtractMs(tool, heic) < 0 || heifConvertMs(heifConvert, heic) < 0 || libheifDecodeMs(heic, stage) < 0)
        return 1;

    // Rounds alternate, so a change in the machine's load meets both. Wall
    // time is what a user waits; processor time (user + system of the
    // process) barely moves with the load of a shared machine.
    QList<qint64> ours, oursCpu, convert, convertCpu, decode, start;
    for (int run = 0; run < runs; ++run) {
        ours.append(toolExtractMs(tool, heic));
        oursCpu.append(lastCpuMs);
        convert.append(heifConvertMs(heifConvert, heic));
        convertCpu.append(lastCpuMs);
        decode.append(libheifDecodeMs(heic, stage));
        start.append(toolStartMs(tool, heic));
        if (ours.last() < 0 || convert.last() < 0 || decode.last() < 0 || start.last() < 0)
            return 1;
        std::printf("round %d: qiro-tool %lld ms (cpu %lld), heif-convert %lld ms (cpu %lld) for %d frames\n", run + 1,
                    ours.last(), oursCpu.last(), convert.last(), convertCpu.last(), frameCount);
    }
    const qint64 oursMs = median(ours), convertMs = median(convert);
    const double referenceMs = double(convertMs) / frameCount;
    const double referenceCpuMs = double(median(convertCpu)) / frameCount;
    std::printf("qiro-tool extract-frame, one stage:        %lld ms, cpu %lld ms (medians of %d; the tool's "
                "start and end alone: %lld ms)\n",
                oursMs, median(oursCpu), runs, median(start));
    std::printf("heif-convert -q 94, all %d frames:          %lld ms, cpu %lld ms -> per frame %.0f ms, cpu %.0f ms\n",
                frameCount, convertMs, median(convertCpu), referenceMs, referenceCpuMs);
    std::printf("libheif, bare decode of the stage's frame: %lld ms (no JPEG, no process)\n", median(decode));
    std::printf("ratio ours / heif-convert per frame: %.2f wall, %.2f cpu (target: at most 0.8)\n",
                double(oursMs) / qMax(referenceMs, 1.0), double(median(oursCpu)) / qMax(referenceCpuMs, 1.0));
    return 0;
}
