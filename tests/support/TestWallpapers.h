#pragma once

#include "core/WallpaperURLSigner.h"
#include "imaging/HeicWriter.h"
#include "models/WallpaperModels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>
#include <QtEndian>

// Catalog wallpapers for store tests, backed by real HEIC files.
namespace TestWallpapers {

// A test HEIC of `frames` frames (frame i in testFrameColor(i)), padded with
// a "free" box so that it passes as a downloaded wallpaper (over 100000
// bytes).
inline bool writeHeic(const QString &path, int frames)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!writeTestHeic(path, frames, QSize(64, 36)))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    QByteArray box(120000, '\0');
    qToBigEndian(quint32(box.size()), box.data());
    box.replace(4, 4, "free");
    return file.write(box) == box.size();
}

// Zeroes the coded data of one frame of a test HEIC in place: the file
// keeps its size and its structure parses (every frame is listed), but that
// frame no longer decodes, as when a download's tail was lost and filled in.
// The coded pictures lie in the file in frame order (each frame of a test
// HEIC is one coded picture); the iloc box tells where. False when the
// frame's data cannot be found.
inline bool damageFrame(const QString &path, int frame)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const auto number = [&bytes](qsizetype at, int size) {
        quint64 value = 0;
        for (int i = 0; i < size && at + i < bytes.size(); ++i)
            value = (value << 8) | quint8(bytes.at(at + i));
        return value;
    };
    const qsizetype meta = bytes.indexOf("meta") - 4;
    const qsizetype iloc = bytes.indexOf("iloc", meta) - 4;
    if (meta < 0 || iloc < 0)
        return false;
    qsizetype at = iloc + 8;
    const int version = quint8(bytes.at(at));
    at += 4;
    const int offsetSize = quint8(bytes.at(at)) >> 4, lengthSize = quint8(bytes.at(at)) & 15;
    const int baseSize = quint8(bytes.at(at + 1)) >> 4, indexSize = version ? quint8(bytes.at(at + 1)) & 15 : 0;
    at += 2;
    const int idSize = version < 2 ? 2 : 4;
    const quint64 items = number(at, idSize);
    at += idSize;
    // Extents in the file itself (construction method 0), by offset.
    QMap<quint64, quint64> extents;
    for (quint64 i = 0; i < items; ++i) {
        const int method = version ? int(number(at + idSize, 2) & 15) : 0;
        at += idSize + (version ? 2 : 0) + 2;
        const quint64 base = number(at, baseSize);
        at += baseSize;
        const quint64 count = number(at, 2);
        at += 2;
        for (quint64 e = 0; e < count; ++e) {
            at += indexSize;
            if (method == 0)
                extents.insert(base + number(at, offsetSize), number(at + offsetSize, lengthSize));
            at += offsetSize + lengthSize;
        }
    }
    if (frame < 0 || frame >= extents.size())
        return false;
    const auto extent = std::next(extents.begin(), frame);
    if (extent.key() + extent.value() > quint64(bytes.size()))
        return false;
    bytes.replace(qsizetype(extent.key()), qsizetype(extent.value()), QByteArray(qsizetype(extent.value()), '\0'));
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// A catalog wallpaper titled "Title <id>" whose file is `heic` (a file URL,
// copied into the cache by its first apply), with one stage per hour (frame
// i for the stage of hours[i]).
inline WallpaperItem make(const QString &id, WallpaperMode mode, const QList<double> &hours, const QString &heic)
{
    WallpaperItem item;
    item.id = id;
    item.vol = QStringLiteral("VOL.1");
    item.title = QStringLiteral("标题 ") + id;
    item.titleEn = QStringLiteral("Title ") + id;
    item.heicFileName = WallpaperURLSigner::cacheFileName(id);
    item.mode = mode;
    for (int i = 0; i < hours.size(); ++i) {
        WallpaperStage stage;
        stage.index = i;
        stage.hour = hours[i];
        stage.label = QStringLiteral("阶段 %1").arg(i);
        stage.labelEn = QStringLiteral("Stage %1").arg(i);
        item.stages.append(stage);
    }
    item.stageCount = item.stages.size();
    item.heicURL = QUrl::fromLocalFile(heic).toString();
    return item;
}

} // namespace TestWallpapers
