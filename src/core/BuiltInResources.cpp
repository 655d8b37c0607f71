/*
 * Finds the folder of shipped resources by probing candidates for a catalog file, and derives the
 * catalog and thumbnail paths from it. Nothing is cached: each path call repeats the lookup, so a
 * changed override takes effect on the next call. The override is the only shared state and is
 * guarded by a mutex.
 */
#include "core/BuiltInResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#ifndef QIRO_INSTALLED_RESOURCES_RELATIVE
#define QIRO_INSTALLED_RESOURCES_RELATIVE "../share/qiro/demo"
#endif
#ifndef QIRO_BUILD_RESOURCES_DIR
#define QIRO_BUILD_RESOURCES_DIR ""
#endif

namespace {

QMutex overrideLock;
QString overrideFolder;

bool holdsCatalog(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(folder + QStringLiteral("/catalog.json")).isFile();
}

} // namespace

void overrideBuiltInResourcesFolder(const QString &folder)
{
    QMutexLocker lock(&overrideLock);
    overrideFolder = folder;
}

QString builtInResourcesFolder()
{
    {
        // The inner scope frees the lock before the disk is probed.
        QMutexLocker lock(&overrideLock);
        if (!overrideFolder.isEmpty())
            return overrideFolder;
    }
    QString executableDir;
    // applicationDirPath needs an application object; before one exists the installed folder is
    // skipped.
    if (QCoreApplication::instance())
        executableDir = QCoreApplication::applicationDirPath();
    if (!executableDir.isEmpty()) {
        // An executable in "/usr/bin" with the default relative path gives "/usr/share/qiro/demo".
        const QString installed =
            QDir::cleanPath(executableDir + QLatin1Char('/') + QStringLiteral(QIRO_INSTALLED_RESOURCES_RELATIVE));
        if (holdsCatalog(installed))
            return installed;
    }
    const QString build = QStringLiteral(QIRO_BUILD_RESOURCES_DIR);
    if (holdsCatalog(build))
        return QDir::cleanPath(build);
    return {};
}

QString builtInCatalogPath()
{
    const QString folder = builtInResourcesFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/catalog.json");
}

QString builtInThumbnailsFolder()
{
    const QString folder = builtInResourcesFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/thumbs");
}
