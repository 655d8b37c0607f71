// Importing a 16-frame 5120x2880 HEIC (qiro-tool import: the copy, the
// thumbnail and five stage previews) against libheif's own decode of one
// frame of the same file, in one run. The HEIC is made once and kept.
//
//   bench_import [--runs N] [--data DIR]
//
// Target: the import takes at most 1.5 times the one-frame decode on 8 cores.
#include "HeicWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int frameCount = 16;
const QSize frameSize(5120, 2880);

// A picture with detail, so decoding costs what a photograph's would: a
// gradient in the frame's own colours under a few hundred soft shapes.
QImage benchFrame(int index)
{
    QImage image(frameSize, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, frameSize.width(), frameSize.height());
    gradient.setColorAt(0, QColor::fromHsv((index * 360 / frameCount) % 360, 160, 90));
    gradient.setColorAt(1, QColor::fromHsv((index * 360 / frameCount + 120) % 360, 200, 240));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(quint32(1000 + index));
    for (int i = 0; i < 600; ++i) {
        QColor color = QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256));
        color.setAlpha(60 + random.bounded(140));
        painter.setPen(QPen(color.darker(140), 1 + random.bounded(6)));
        painter.setBrush(color);
        const int w = 20 + random.bounded(600), h = 20 + random.bounded(400);
        painter.drawEllipse(random.bounded(frameSize.width()), random.bounded(frameSize.height()), w, h);
    }
    return image;
}

// libheif alone: open the file and decode one top-level image to RGB.
bool libheifDecode(const QString &path, int index)
{
    heif_context *ctx = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    QList<heif_item_id> ids(frameCount);
    const bool ok = heif_context_read_from_file(ctx, QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok
                    && heif_context_get_list_of_top_level_image_IDs(ctx, ids.data(), frameCount) == frameCount
                    && heif_context_get_image_handle(ctx, ids[index], &handle).code == heif_error_Ok
                    && heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
                           == heif_error_Ok;
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return ok;
}

qint64 libheifDecodeMs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    return libheifDecode(path, 0) ? timer.elapsed() : -1;
}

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
    QDir(home.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess process;
    process.setProcessEnvironment(env);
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

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 3;
    QString dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--data"))
            dataDir = args[i + 1];
    }

    const QString heic = dataDir + QStringLiteral("/import-16x5120x2880.heic");
    if (!QFileInfo::exists(heic)) {
        QDir().mkpath(dataDir);
        std::printf("making %s (once) ...\n", qPrintable(heic));
        std::fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        QList<QImage> frames;
        for (int i = 0; i < frameCount; ++i)
            frames.append(benchFrame(i));
        QString error;
        if (!writeHeic(heic, frames, 70, &error)) {
            std::fprintf(stderr, "cannot write the HEIC file: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("encoded %d frames in %lld ms\n", frameCount, timer.elapsed());
    }
    std::printf("file: %s, %lld bytes, %d frames of %dx%d; %d cores\n", qPrintable(heic), QFileInfo(heic).size(),
                frameCount, frameSize.width(), frameSize.height(), QThread::idealThreadCount());

    const QString tool = QStringLiteral(QIRO_TOOL_PATH);
    // One untimed round of each, so both read the file from the page cache.
    if (libheifDecodeMs(heic) < 0 || toolImportMs(tool, heic) < 0)
        return 1;

    QList<qint64> reference, floor, ours;
    for (int run = 0; run < runs; ++run) {
        reference.append(libheifDecodeMs(heic));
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
