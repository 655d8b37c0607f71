#pragma once

#include "models/WallpaperModels.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

// The decisions of local import, over plain values: ids and file names, the
// frames that become stages, the texts and the record of one import.
namespace ImportRules {

// A multi-frame HEIC becomes at most this many stages.
inline constexpr int maxStages = 5;
// Thumbnails and stage previews: longer side and JPEG quality.
inline constexpr int previewMaxSide = 640;
inline constexpr int thumbnailQuality = 84;
inline constexpr int stageQuality = 82;

// "local_" and the first 8 hexadecimal digits of a new random UUID.
QString newImportID();
// Whether an id can name an import's folder: "local_" and 8 lower-case
// hexadecimal digits.
bool isImportID(const QString &id);
// Whether a name can be an import's copied picture: "original." and 1 to 10
// lower-case letters or digits.
bool isImportFileName(const QString &name);

// The extension of a file name as written ("" when there is none): the text
// after the last dot, when that dot is not the name's first character.
QString fileExtension(const QString &fileName);
// The extension the copy is stored with: the file's extension in lower case
// when it is 1 to 10 ASCII letters and digits, otherwise "jpg".
QString storedExtension(const QString &fileName);
// "original." + the stored extension.
QString originalFileName(const QString &storedExtension);
// The file name without its extension, trimmed of white space; "本地图片" or
// "Local Photo" when nothing is left.
QString importTitle(const QString &fileName, bool isEnglish);

// Whether a file becomes a dynamic import: more than one frame and the stored
// extension is exactly "heic".
bool isDynamic(int frameCount, const QString &storedExtension);
// The frame of each stage of a dynamic import: every frame when there are at
// most maxStages, else m * (count - 1) / 4 rounded half away from zero for
// m = 0 ... 4 (16 frames give 0, 4, 8, 11, 15).
QList<int> stageFrames(int frameCount);

// "3840×2160 · HEIC", or "HEIC" when frame 0's size is unknown.
QString infoText(QSize pixelSize, const QString &storedExtension);

// What one import made on disk.
struct ImportFacts
{
    QString id;
    QString title;
    QString extension;  // stored extension
    QString folder;     // <imports>/<id>
    QSize pixelSize;    // of frame 0; invalid when unknown
    int frameCount = 1; // images in the file
    qint64 fileSizeBytes = 0;
    bool thumbnailWritten = false;
    QList<bool> stagesWritten; // one per stage of a dynamic import; empty otherwise
};

// The record of one import (isLocalImport true, vol "LOCAL", hero stage 0).
WallpaperItem importRecord(const ImportFacts &facts);

// Where an index that does not decode is kept: "imports.json.bad-<local
// time as yyyyMMdd-HHmmss>".
QString badIndexFileName(const QDateTime &time);
// Whether a file of the imports folder is such a kept index.
bool isBadIndexFileName(const QString &fileName);

// The import ids a text names anywhere ("local_" and 8 lower-case
// hexadecimal digits, not inside a longer word): what a kept index that does
// not decode still refers to.
QSet<QString> importIDsIn(const QByteArray &text);

// The entries of the imports folder that are left-overs of imports that
// never got a record (a program that ended in the middle of one): names of
// import folders that no record names and that no kept index mentions.
// Anything else (files, other names) is never a left-over.
QStringList unrecordedFolders(const QStringList &folderNames, const QSet<QString> &recordedIDs,
                              const QSet<QString> &mentionedIDs);

} // namespace ImportRules
