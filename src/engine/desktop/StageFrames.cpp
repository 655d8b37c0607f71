#include "engine/desktop/StageFrames.h"

#include "core/AppPaths.h"
#include "engine/desktop/StageRules.h"
#include "imaging/ImageSource.h"
#include "services/WallpaperErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace StageFrames {

namespace {

constexpr int kStillQuality = 94;

} // namespace

Result<QString> extractFrameSync(const QString &heicPath, const QString &extractedDir, const QString &itemID,
                                 int stageIndex)
{
    const QString name = StageRules::extractedFileName(itemID, stageIndex);
    if (name.isEmpty() || extractedDir.isEmpty())
        return WallpaperError::unsafeID();
    const QString out = QDir(extractedDir).filePath(name);
    // Only complete stills ever carry the name (a link there is not one of
    // them: it is replaced).
    if (QFileInfo(out).isFile() && !QFileInfo(out).isSymLink())
        return out;

    const Result<ImageSource> source = ImageSource::open(heicPath);
    if (!source) {
        // A file without any picture has no frame 0 to decode.
        return source.error().code == ImageErrorCode::noFrames
                   ? WallpaperError::make(WallpaperError::frameUndecodable, 0)
                   : WallpaperError::make(WallpaperError::sourceUnreadable);
    }
    const int frame = StageRules::frameIndex(stageIndex, source->frameCount());
    const Result<QByteArray> jpeg = source->jpegOfFrame(frame, kStillQuality);
    if (!jpeg) {
        return jpeg.error().code == ImageErrorCode::notEncoded
                   ? WallpaperError::make(WallpaperError::stillNotCreated)
                   : WallpaperError::make(WallpaperError::frameUndecodable, frame);
    }

    QDir().mkpath(extractedDir);
    // A temporary file beside the still, renamed over it once complete.
    QString error;
    if (!writeFileAtomically(out, *jpeg, &error)) {
        // Nowhere to put it (a folder in its place, a folder that cannot be
        // written), or the writing itself failed.
        const bool noPlace = QFileInfo(out).isDir() || !QFileInfo(extractedDir).isWritable();
        return WallpaperError::make(noPlace ? WallpaperError::stillNotCreated : WallpaperError::stillNotWritten);
    }
    return out;
}

QCoro::Task<Result<QString>> extractFrameAsync(QString heicPath, QString extractedDir, QString itemID, int stageIndex)
{
    // Named before it is awaited (g++ 12 and temporaries inside co_await).
    QFuture<Result<QString>> extracting =
        QtConcurrent::run(&extractFrameSync, heicPath, extractedDir, itemID, stageIndex);
    Result<QString> still = co_await extracting;
    co_return still;
}

} // namespace StageFrames
