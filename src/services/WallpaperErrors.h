#pragma once

#include "core/QiroError.h"

#include <QString>

// The wallpaper engine's own errors. Each description is made in the
// interface language of the moment the error is raised and never contains an
// address or a path. Network failures are URL errors (URLErrors.h), file
// failures file errors (FileErrors.h).
//
// | domain        | code | raised when                                                  |
// |---------------|------|--------------------------------------------------------------|
// | "Qiro"        | 101  | a HEIC file cannot be opened as an image source (stage frame) |
// | "Qiro"        | 102  | a frame cannot be decoded (stage frame)                       |
// | "Qiro"        | 103  | the still JPEG picture cannot be created                      |
// | "Qiro"        | 104  | the still JPEG picture cannot be written                      |
// | "Qiro"        | 105  | a downloaded or copied file is not a usable picture           |
// | "Qiro"        | 106  | an imported picture has no valid file                         |
// | "Qiro"        | 107  | a download is shorter than its announced length               |
// | "Qiro"        | 108  | a download's reply is text, HTML, XML or JSON                 |
// | "Qiro"        | 429  | the signing endpoint answers 429                              |
// | "Qiro.HTTP"   | status | a file host answers a status outside 200-299                |
// | "Qiro.Config" | 1    | no valid signing key is configured; nothing is sent           |
// | "Qiro.Input"  | 1    | a wallpaper id is not a safe single file name                 |
// | "Qiro.Input"  | 2    | a catalog from the network names a local wallpaper file       |
// | "Qiro.Input"  | 3    | a picture for the desktop lies outside the program's folders  |
namespace WallpaperError {

inline const QString domain = QStringLiteral("Qiro");
inline const QString httpDomain = QStringLiteral("Qiro.HTTP");
inline const QString configDomain = QStringLiteral("Qiro.Config");
inline const QString inputDomain = QStringLiteral("Qiro.Input");

enum Code : int {
    sourceUnreadable = 101,
    frameUndecodable = 102,
    stillNotCreated = 103,
    stillNotWritten = 104,
    invalidFile = 105,
    importMissing = 106,
    truncated = 107,
    nonImageResponse = 108,
    tooManyRequests = 429,
};

enum ConfigCode : int { missingSigningKey = 1 };
enum InputCode : int { unsafeWallpaperID = 1, localFileNotAllowed = 2, outsideFolders = 3 };

// A "Qiro" error; `frameIndex` fills in the frame of 102.
QiroError make(Code code, int frameIndex = 0);
// "Qiro.HTTP" with the status as its code.
QiroError http(int status);
QiroError missingKey();
QiroError unsafeID();
QiroError localFileRefused();
QiroError pictureOutsideFolders();

// The error as the download event reports it: "<domain>:<code>".
QString eventText(const QiroError &error);

} // namespace WallpaperError
