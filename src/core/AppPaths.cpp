/*
 * Resolves the program's folders from the environment at each call, and replaces, cleans up or
 * sets aside files in them. The path functions build on one another, from an XDG base folder down
 * to a subfolder, and only compute text; a folder must be made separately. The writer and the
 * cleanup share one naming rule, a dot and six letters or digits after the final name, so a change
 * to the suffix in one must be made in the other. No state is kept between calls.
 */
#include "core/AppPaths.h"

#include "core/AppEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

namespace {

// The fallback is appended directly to the home path, so it must begin with a slash. A usable
// variable is also tidied: "/data//x/" becomes "/data/x".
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

// For "index.json.aB3xY9", 17 characters, the dot is expected at index 10 and the final name is
// the first 10 characters. The name alone proves little: "photo.backup" passes too, which is why
// the cleanup also asks its caller.
bool isSaveLeftoverName(const QString &fileName, QString *finalName)
{
    // "<name>." and six letters or digits.
    constexpr qsizetype kSuffix = 7;
    // A name of exactly seven characters, such as ".abcdef", is refused because no final name
    // would be left.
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
        // The order matters: isSaveLeftoverName fills finalName before isOurs reads it. Links are
        // skipped because the Files filter also lists links that lead to files.
        if (entry.isSymLink() || !isSaveLeftoverName(entry.fileName(), &finalName) || !isOurs(finalName))
            continue;
        // With an age of 0 the time is not looked at, so even a file stamped in the future is
        // removed.
        if (minAgeSeconds > 0 && entry.lastModified().toUTC() > cutoff)
            continue;
        // A file that cannot be removed is left out of the count and does not stop the rest.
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
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // The path itself is replaced, whatever is there now: a link is replaced
    // by the file, never followed to what it names (a user's document, a
    // device). A folder stays and fails the rename.
    const QString base = info.absoluteFilePath() + QLatin1Char('.');
    const QByteArray letters = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QByteArray temporary;
    int fd = -1;
    // Only a name that is already taken leads to another try, up to 100; any other error, such as
    // a missing permission, would repeat and ends the call at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QChar::fromLatin1(letters.at(QRandomGenerator::global()->bounded(int(letters.size()))));
        temporary = QFile::encodeName(base + suffix);
        // O_EXCL makes the open fail on an existing name, so two writers never share a temporary
        // file.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(qt_error_string(errno));
    }
    if (fd < 0)
        return failed(qt_error_string(EEXIST));
    // A file that is replaced keeps its permissions; a new one gets those
    // the user's mask leaves (as it would from open()).
    struct stat current
    {};
    // lstat looks at the entry itself, so a link does not pass on its target's permissions. The
    // mask drops the file type bits: 0100644 becomes 0644.
    if (::lstat(QFile::encodeName(path).constData(), &current) == 0 && S_ISREG(current.st_mode))
        ::fchmod(fd, current.st_mode & 07777);
    // The error number arrives by value, taken before close and unlink can overwrite errno.
    const auto abandon = [&](int why) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failed(qt_error_string(why));
    };
    qsizetype written = 0;
    // write may take fewer bytes than offered, so the loop goes on from what was accepted. Empty
    // input skips it and yields an empty file.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        written += n;
    }
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name on a file with missing content.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Some file systems report a write error only here. The descriptor must not be closed a second
    // time, so this branch cleans up without abandon.
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlink(temporary.constData());
        return failed(qt_error_string(why));
    }
    // Both names are in one folder, hence on one file system, which rename needs to swap them in a
    // single step.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int why = errno;
        ::unlink(temporary.constData());
        return failed(qt_error_string(why));
    }
    return true;
}

QString moveDamagedFileAside(const QString &path, QString *error)
{
    const QString base =
        path + QStringLiteral(".bad-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    // exists() follows links and answers false for a dangling one, so links are tested separately.
    // The rename below would silently replace whatever has the chosen name.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + u'-' + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error)
            *error = qt_error_string(errno);
        return {};
    }
    return target;
}
