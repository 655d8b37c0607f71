/*
 * Turns import ids and index paths into file-system changes, keeping no state between calls. Both
 * folder functions test an id with ImportRules before they touch a path built from it. No lock is
 * taken here: ImportsIndex calls these functions while it holds the index's lock.
 */
#include "engine/imports/ImportFolders.h"

#include "engine/imports/ImportRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ImportFolders {

std::optional<QString> createImportFolder(const QString &importsDir,
                                          const std::function<bool(const QString &)> &isTaken,
                                          const std::function<QString()> &nextID)
{
    if (importsDir.isEmpty() || !QDir().mkpath(importsDir))
        return std::nullopt;
    QDir dir(importsDir);
    for (int draw = 0; draw < 100; ++draw) {
        const QString id = nextID();
        // A refused id uses up one of the 100 draws, so a nextID that keeps repeating itself
        // cannot loop forever.
        if (!ImportRules::isImportID(id) || isTaken(id))
            continue;
        // A dangling link or a plain file of that name counts as taken too;
        // mkdir fails on anything that exists, so two imports never share.
        if (QFileInfo(dir.filePath(id)).isSymLink() || QFileInfo::exists(dir.filePath(id)))
            continue;
        if (dir.mkdir(id))
            return id;
    }
    return std::nullopt;
}

bool removeImportFolder(const QString &importsDir, const QString &id)
{
    if (importsDir.isEmpty() || !ImportRules::isImportID(id))
        return false;
    const QString path = QDir(importsDir).filePath(id);
    const QFileInfo info(path);
    // Tested before isDir, which follows links: a link to a folder would pass there, and the
    // recursive delete would then empty the folder it points to.
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.isDir())
        return false;
    // removeRecursively deletes links inside without following them.
    return QDir(path).removeRecursively();
}

QString moveAsideBadIndex(const QString &indexPath, const QDateTime &time)
{
    const QFileInfo index(indexPath);
    const QString base = index.dir().filePath(ImportRules::badIndexFileName(time));
    QString target = base;
    // exists() is false for a dangling link, hence the second test.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    return QFile::rename(indexPath, target) ? target : QString();
}

} // namespace ImportFolders
