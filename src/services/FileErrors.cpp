/*
 * Maps failures to fixed, localized texts in two steps: fromErrno reduces a system error number to
 * one of a few codes, and make pairs a code with its text.
 */
#include "services/FileErrors.h"

#include "core/AppLocalization.h"

#include <cerrno>

namespace FileError {

// The code is kept as given even when it has no case of its own; such a code gets the general text
// for reading.
QiroError make(int code)
{
    QString text;
    switch (code) {
    case readNoPermission:
        text = localized(QStringLiteral("未能打开文件，因为您没有查看它的权限。"),
                         QStringLiteral("The file couldn't be opened because you don't have permission to view it."));
        break;
    case readNoSuchFile:
        text = localized(QStringLiteral("未能打开文件，因为它不存在。"),
                         QStringLiteral("The file couldn't be opened because there is no such file."));
        break;
    case writeUnknown:
        text = localized(QStringLiteral("未能存储文件。"), QStringLiteral("The file couldn't be saved."));
        break;
    case writeNoPermission:
        text = localized(QStringLiteral("未能存储文件，因为您没有权限。"),
                         QStringLiteral("The file couldn't be saved because you don't have permission."));
        break;
    case writeOutOfSpace:
        text = localized(QStringLiteral("未能存储文件，因为空间不足。"),
                         QStringLiteral("The file couldn't be saved because there isn't enough space."));
        break;
    default:
        text = localized(QStringLiteral("未能打开文件。"), QStringLiteral("The file couldn't be opened."));
        break;
    }
    return QiroError(domain, code, text);
}

// Pass errno as saved right after the failed call, since later calls may overwrite it.
QiroError fromErrno(int errnoValue, bool writing)
{
    // Writing never falls through to the read cases: a missing folder (ENOENT) gives writeUnknown
    // here, but readNoSuchFile when reading.
    if (writing) {
        // An exhausted quota counts as a full disk.
        if (errnoValue == ENOSPC || errnoValue == EDQUOT)
            return make(writeOutOfSpace);
        if (errnoValue == EACCES || errnoValue == EPERM || errnoValue == EROFS)
            return make(writeNoPermission);
        return make(writeUnknown);
    }
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist.
    if (errnoValue == ENOENT || errnoValue == ENOTDIR)
        return make(readNoSuchFile);
    if (errnoValue == EACCES || errnoValue == EPERM)
        return make(readNoPermission);
    return make(readUnknown);
}

} // namespace FileError
