// Importing a 16-frame 5120x2880 HEIC (qiro-tool import: the copy, the
// thumbnail and five stage previews) against libheif's own decode of one
// frame of the same file, in one run. The HEIC is made once and kept.
//
//   bench_import [--runs N] [--data DIR]
//
// Target: the import takes at most 1.5 times the one-frame decode on 8 cores.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

using namespace bench;

namespace {

constexpr int frameCount = 16;
const QSize frameSize(5120, 2880);

// libheif alone decoding the five stage frames at once, one thread each:
// the floor for an import on this machine as loaded as it is now.
qint64 libheifStageFramesMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QList<QFuture<bool>> decodes;
    for (int frame : {0, 4, 8, 11, 15})
        decodes.append(QtConcurrent::run(libheifDecode, path, frame));
    bool ok = true;
    for (QFuture<bool> &decode : decodes)
        ok = decode.result() && ok;
    return ok ? timer.elapsed() : -1;
}

// qiro-tool import of the file into a fresh home; -1 when it failed.
qint64 toolImportMs(const QString &tool, const QString &path)
{
    QTemporaryDir home;
    QProcess process;
    process.setProcessEnvironment(toolEnvironment(home.path()));
    QElapsedTimer timer;
    timer.start();
    process.start(tool, {QStringLiteral("import"), path});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "qiro-tool import failed: %s\n", process.readAllStandardError().constData());
        return -1;
    }
    const qint64 ms = timer.elapsed();
    const QByteArray line = process.readAllStandardOutput().trimmed();
    if (!line.endsWith("\t5")) {
        std::fprintf(stderr, "unexpected import output: %s\n", line.constData());
        return -1;
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments().mid(1), 3, QCoreApplication::applicationDirPath());
    const int runs = options.runs;

    const QString heic = options.dataDir + QStringLiteral("/import-16x5120x2880.heic");
    if (!ensureBenchHeic(heic, frameCount, frameSize, 1000))
        return 1;
    std::printf("file: %s, %lld bytes, %d frames of %dx%d; %d cores\n", qPrintable(heic), QFileInfo(heic).size(),
                frameCount, frameSize.width(), frameSize.height(), QThread::idealThreadCount());

    const QString tool = QStringLiteral(QIRO_TOOL_PATH);
    // One untimed round of each, so both read the file from the page cache.
    if (libheifDecodeMs(heic, 0) < 0 || toolImportMs(tool, heic) < 0)
        return 1;

    QList<qint64> reference, floor, ours;
    for (int run = 0; run < runs; ++run) {
        reference.append(libheifDecodeMs(heic, 0));
        floor.append(libheifStageFramesMs(heic));
        ours.append(toolImportMs(tool, heic));
        if (reference.last() < 0 || floor.last() < 0 || ours.last() < 0)
            return 1;
    }
    const qint64 referenceMs = median(reference), oursMs = median(ours);
    std::printf("libheif, decode of one frame:              %lld ms (median of %d)\n", referenceMs, runs);
    std::printf("libheif, the 5 stage frames at once:       %lld ms\n", median(floor));
    std::printf("qiro-tool import (16 frames, 5 stages):    %lld ms\n", oursMs);
    std::printf("ratio: %.2f (target: at most 1.5 on 8 cores)\n",
                double(oursMs) / double(qMax<qint64>(referenceMs, 1)));
    return 0;
}
