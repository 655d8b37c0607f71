#include "engine/preview/PreviewSnapshot.h"

#include "core/AppEnvironment.h"
#include "core/AppPaths.h"
#include "core/Logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Far more than any number of displays needs.
constexpr qint64 kMaxFileBytes = 256 * 1024;

// When the system started the process, in clock ticks since boot (the 22nd
// field of /proc/<pid>/stat); empty when there is no such process.
QString processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(4096);
    // The command name is in parentheses and may hold spaces: count the
    // fields after its closing one (the third field comes next).
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

bool isLive(qint64 pid, const QString &started)
{
    return pid > 0 && !started.isEmpty() && processStartTime(pid) == started;
}

struct Stored
{
    qint64 pid = 0;
    QString started;
    QMap<quint32, QString> pictures;

    bool isOurs() const
    {
        const qint64 own = QCoreApplication::applicationPid();
        return pid == own && started == processStartTime(own);
    }
};

// The file's contents; none when it is missing, not a small regular file or
// not readable.
std::optional<Stored> load()
{
    const QFileInfo info(PreviewSnapshot::filePath());
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    Stored stored;
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return stored; // nothing usable: counts as left over, then removed
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return stored;
    const QJsonObject root = QJsonDocument::fromJson(file.read(kMaxFileBytes)).object();
    stored.pid = root.value(QLatin1String("pid")).toInteger();
    stored.started = root.value(QLatin1String("started")).toString();
    const QJsonObject pictures = root.value(QLatin1String("pictures")).toObject();
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        bool ok = false;
        const quint32 screen = it.key().toUInt(&ok);
        const QString picture = it.value().toString();
        if (ok && QFileInfo(picture).isAbsolute())
            stored.pictures.insert(screen, picture);
    }
    return stored;
}

// The saved pictures of the build with this application id.
QString snapshotPathFor(const QString &applicationId)
{
    return AppPaths::stateFolder() + QStringLiteral("/preview-") + applicationId + QStringLiteral(".json");
}

} // namespace

namespace PreviewSnapshot {

QString filePath()
{
    return snapshotPathFor(AppEnvironment::applicationId());
}

bool save(const QMap<quint32, QString> &saved, QString *error)
{
    const qint64 pid = QCoreApplication::applicationPid();
    QJsonObject pictures;
    for (auto it = saved.begin(); it != saved.end(); ++it)
        pictures.insert(QString::number(it.key()), it.value());
    const QJsonObject root{{QStringLiteral("pid"), pid},
                           {QStringLiteral("started"), processStartTime(pid)},
                           {QStringLiteral("pictures"), pictures}};
    return writeFileAtomically(filePath(), QJsonDocument(root).toJson(QJsonDocument::Compact), error);
}

std::optional<QMap<quint32, QString>> leftOver()
{
    const std::optional<Stored> stored = load();
    if (!stored)
        return std::nullopt;
    if (stored->isOurs() || isLive(stored->pid, stored->started))
        return std::nullopt;
    return stored->pictures;
}

void remove()
{
    const std::optional<Stored> stored = load();
    if (!stored)
        return;
    if (!stored->isOurs() && isLive(stored->pid, stored->started))
        return;
    if (!QFile::remove(filePath()))
        qCDebug(lcEngine) << "cannot remove" << filePath();
}

bool isHeldHere()
{
    const std::optional<Stored> stored = load();
    return stored && stored->isOurs();
}

void drop()
{
    // Both builds' previews set the same desktop.
    for (const QString &id : {QStringLiteral("com.qiro.wallpaper"), QStringLiteral("com.qiro.wallpaper.dev")}) {
        const QString path = snapshotPathFor(id);
        if (!QFile::remove(path) && (QFileInfo(path).isSymLink() || QFileInfo::exists(path)))
            qCDebug(lcEngine) << "cannot remove" << path;
    }
}

} // namespace PreviewSnapshot
