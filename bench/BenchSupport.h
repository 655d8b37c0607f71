#pragma once

// What the HEIC benches share: their options, the test picture they encode
// once, libheif's own decode as the reference, the environment qiro-tool runs
// in, and the median of the rounds.

#include "imaging/HeicWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStringList>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>

namespace bench {

// "--runs N --data DIR"; the data folder defaults to bench-data beside the
// program.
struct Options
{
    int runs = 1;
    QString dataDir;
};

inline Options parseOptions(const QStringList &args, int defaultRuns, const QString &programDir)
{
    Options options{defaultRuns, programDir + QStringLiteral("/bench-data")};
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            options.runs = qMax(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--data"))
            options.dataDir = args[i + 1];
    }
    return options;
}

// A picture with detail, so decoding costs what a photograph's would: a
// gradient in the frame's own colours (frame `index` of `count`) under a few
// hundred soft shapes drawn from the seed.
inline QImage detailedFrame(QSize size, int index, int count, quint32 seed)
{
    QImage image(size, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((index * 360 / count) % 360, 160, 90));
    gradient.setColorAt(1, QColor::fromHsv((index * 360 / count + 120) % 360, 200, 240));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(seed + quint32(index));
    for (int i = 0; i < 600; ++i) {
        QColor color = QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256));
        color.setAlpha(60 + random.bounded(140));
        painter.setPen(QPen(color.darker(140), 1 + random.bounded(6)));
        painter.setBrush(color);
        const int w = 20 + random.bounded(600), h = 20 + random.bounded(400);
        painter.drawEllipse(random.bounded(size.width()), random.bounded(size.height()), w, h);
    }
    return image;
}

// The bench's HEIC of `count` detailed frames, encoded once and kept at
// `path`; false (with a message) when it cannot be written.
inline bool ensureBenchHeic(const QString &path, int count, QSize size, quint32 seed)
{
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).path());
    std::printf("making %s (once) ...\n", qPrintable(path));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    QList<QImage> frames;
    for (int i = 0; i < count; ++i)
        frames.append(detailedFrame(size, i, count, seed));
    QString error;
    if (!writeHeic(path, frames, 70, &error, HeicEncoding::Compact)) {
        std::fprintf(stderr, "cannot write the HEIC file: %s\n", qPrintable(error));
        return false;
    }
    std::printf("encoded %d frames in %lld ms\n", count, timer.elapsed());
    return true;
}

// libheif alone: open the file and decode one top-level image to RGB.
inline bool libheifDecode(const QString &path, int index)
{
    heif_context *ctx = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    bool ok = heif_context_read_from_file(ctx, QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok;
    const int count = ok ? heif_context_get_number_of_top_level_images(ctx) : 0;
    QList<heif_item_id> ids(qMax(count, 0));
    ok = ok && index >= 0 && index < count
         && heif_context_get_list_of_top_level_image_IDs(ctx, ids.data(), count) == count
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

// libheif's decode of one frame, in ms; -1 when it failed.
inline qint64 libheifDecodeMs(const QString &path, int index)
{
    QElapsedTimer timer;
    timer.start();
    return libheifDecode(path, index) ? timer.elapsed() : -1;
}

// The environment qiro-tool runs in: a throw-away home below `home` (data,
// configuration, caches, a private runtime folder), no display.
inline QProcessEnvironment toolEnvironment(const QString &home)
{
    QDir(home).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

template <typename T>
T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace bench
