#pragma once

#include "core/WallpaperURLSigner.h"
#include "imaging/HeicWriter.h"
#include "models/WallpaperModels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
