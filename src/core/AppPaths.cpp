#include "core/AppPaths.h"

#include "core/AppEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace AppPaths {

namespace {

QString xdgHome(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + fallback;
}

} // namespace

QString dataHome()
{
    return xdgHome("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString cacheHome()
{
    return xdgHome("XDG_CACHE_HOME", QStringLiteral("/.cache"));
}

QString configHome()
{
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral("/.config"));
}

QString stateHome()
{
    return xdgHome("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString appSupportFolder()
{
    return dataHome() + QLatin1Char('/') + AppEnvironment::appSupportFolderName();
}

QString cachesFolder()
{
    return cacheHome();
}

QString imageCacheFolder()
{
    return cachesFolder() + QLatin1Char('/') + AppEnvironment::imageCacheSubpath();
}

QString stateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/qiro");
}

void ensureFolder(const QString &path)
{
    QDir().mkpath(path);
}

bool isSaveLeftoverName(const QString &fileName, QString *finalName)
{
    // "<name>." and six letters or digits.
    constexpr qsizetype kSuffix = 7;
    if (fileName.size() <= kSuffix || fileName.at(fileName.size() - kSuffix) != u'.')
        return false;
    for (qsizetype i = fileName.size() - kSuffix + 1; i < fileName.size(); ++i) {
        const QChar c = fileName.at(i);
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    if (finalName)
        *finalName = fileName.left(fileName.size() - kSuffix);
    return true;
}

int removeSaveLeftovers(const QString &folder, const std::function<bool(const QString &name)> &isOurs,
                        qint64 minAgeSeconds)
{
    if (folder.isEmpty())
        return 0;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    int removed = 0;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        QString finalName;
        if (entry.isSymLink() || !isSaveLeftoverName(entry.fileName(), &finalName) || !isOurs(finalName))
            continue;
        if (minAgeSeconds > 0 && entry.lastModified().toUTC() > cutoff)
            continue;
        if (QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

int removeSaveLeftovers(const QString &path, qint64 minAgeSeconds)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    return removeSaveLeftovers(
        file.absolutePath(), [&name](const QString &finalName) { return finalName == name; }, minAgeSeconds);
}

} // namespace AppPaths

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
