#pragma once

#include "core/QiroError.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Stage stills: one frame of a dynamic HEIC as a JPEG (quality 94) in the
// store's "extracted" folder, named id + "_stage_" + stage + ".jpg"
// (StageRules::extractedFileName). The stage is the one asked for; the frame
// is that stage limited to the file's frames. A still, once there, is used
// as it is until the cache is cleared.
//
// A still is written under a temporary name in the same folder and renamed
// when complete, so a crash or two extractions of one stage at once never
// leave a broken picture under the still's name.
//
// Errors ("Qiro"): 101 the file cannot be opened as a picture, 102 the frame
// cannot be decoded (with the frame), 103 the still cannot be created, 104
// it cannot be written; "Qiro.Input 1" for an id that is no safe file name.
namespace StageFrames {

// Extracts on the calling thread (any thread).
Result<QString> extractFrameSync(const QString &heicPath, const QString &extractedDir, const QString &itemID,
                                 int stageIndex);

// The same on a worker thread; the caller's thread stays free.
QCoro::Task<Result<QString>> extractFrameAsync(QString heicPath, QString extractedDir, QString itemID, int stageIndex);

} // namespace StageFrames
