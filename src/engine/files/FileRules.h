#pragma once

#include "core/QiroError.h"

#include <QString>
#include <QUrl>

#include <optional>

// The decisions about wallpaper files that need no state: validity sizes,
// what the cache inventory keeps, which download failures earn a second
// attempt, which address an attempt uses, and the cache-size text.
namespace FileRules {

// A downloaded file must be larger than this to be a wallpaper; an imported
// picture larger than the second.
constexpr qint64 downloadMinimumBytes = 100000;
constexpr qint64 importMinimumBytes = 1000;

// At most two attempts, 0.6 s apart, with the progress shown meanwhile.
constexpr int maxAttempts = 2;
constexpr int retryPauseMs = 600;
constexpr double retryPauseProgress = 0.02;

// Whether a file of this size may be a usable picture (strictly larger than
// the limit of its kind).
bool isLargeEnough(qint64 size, bool isLocalImport);

// What the inventory does with one file of a wallpaper's folder.
enum class InventoryVerdict {
    count,  // a ".heic" file (any letter case) of known size > 100000 bytes
    remove, // a ".heic" file that is smaller, or whose size is unknown
    ignore, // any other file: neither counted nor deleted
};
InventoryVerdict inventoryVerdict(const QString &fileName, std::optional<qint64> size);

// The pictures made into extracted/ (stage stills, desktop JPEGs, composed
// pictures, timed backgrounds): names ending in ".jpg" or ".xml". The
// temporary file of one whose writing was cut short is removed once it is
// this old (a running write keeps its file younger).
bool isMadePictureName(const QString &name);
constexpr qint64 saveLeftoverAgeSeconds = 600;

// Whether a failed attempt earns a second one:
//   NSURLErrorDomain -1001 -1003 -1004 -1005 -1006 -1011 -1017 -1200: yes;
//   other URL errors (-999 cancelled, -1000 bad URL, -1009 offline...): no;
//   "Qiro" 105, 107, 108: yes; other "Qiro" codes (429 among them): no;
//   "Qiro.HTTP" 403, 404, 408, 500-599: yes; other statuses: no;
//   every other domain (files, decoding, configuration...): no.
bool isRetryableDownloadError(const QiroError &error);

// Whether the next attempt goes through a signed address: after a signed
// attempt, and after a direct one that the file host answered with 404 or
// with a non-picture reply ("Qiro" 108).
bool nextAttemptIsSigned(bool attemptWasSigned, const QiroError &error);

// The catalog's own address of the file when its text starts with the scheme
// "https" or "http" exactly as written (lower case) and parses; none
// otherwise (the file then comes through a signed address).
std::optional<QUrl> directDownloadURL(const QString &heicURL);

// The local path a catalog's file URL ("file://...", any letter case) names;
// none for other texts.
std::optional<QString> localSourcePath(const QString &heicURL);

// The cache size for the views, the same in every language: "0 MB" below
// one mebibyte, else mebibytes with one decimal and a point ("1.5 MB").
QString formattedCacheSize(qint64 totalBytes);

} // namespace FileRules
