#include "platform/DesktopRecord.h"

#include "core/AppPaths.h"
#include "core/Logging.h"
#include "core/RegularFile.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The record is a few entries; anything larger is not ours.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
constexpr qint64 kLeftoverAgeSeconds = 600;

QJsonObject dynamicToJson(const DynamicDesktopPicture &picture)
{
    QJsonArray stills;
    for (const DynamicDesktopPicture::Still &still : picture.stills) {
        stills.append(QJsonObject{{QStringLiteral("file"), still.file},
                                  {QStringLiteral("frame"), still.frame},
                                  {QStringLiteral("hour"), still.hour}});
    }
    return QJsonObject{{QStringLiteral("kind"), picture.kind == DynamicDesktopPicture::Kind::solar
                                                    ? QStringLiteral("solar")
                                                    : QStringLiteral("appearance")},
                       {QStringLiteral("source"), picture.source},
                       {QStringLiteral("stills"), stills}};
}

DynamicDesktopPicture dynamicFromJson(const QJsonObject &object)
{
    DynamicDesktopPicture picture;
    picture.kind = object.value(QLatin1String("kind")).toString() == QLatin1String("appearance")
                       ? DynamicDesktopPicture::Kind::appearance
                       : DynamicDesktopPicture::Kind::solar;
    picture.source = object.value(QLatin1String("source")).toString();
    for (const QJsonValue &value : object.value(QLatin1String("stills")).toArray()) {
        const QJsonObject still = value.toObject();
        picture.stills.append({still.value(QLatin1String("file")).toString(),
                               still.value(QLatin1String("frame")).toInt(),
                               still.value(QLatin1String("hour")).toDouble()});
    }
    return picture;
}

// The notes are kept per back-end: the part of the session key before "|".
QString backendOf(const QString &session)
{
    return session.section(QLatin1Char('|'), 0, 0);
}

} // namespace

QString DesktopRecord::filePath()
{
    return AppPaths::stateHome() + QStringLiteral("/qiro/desktop-pictures.json");
}

DesktopRecord DesktopRecord::load(const QString &session)
{
    DesktopRecord record;
    record.session = session;
    const Result<QByteArray> bytes = readRegularFile(filePath(), kMaxBytes);
    if (!bytes) {
        if (!RegularFile::isAbsent(bytes.error()))
            qCWarning(lcPlatform).noquote() << "desktop record not read:" << bytes.error().description;
        return record;
    }
    const QJsonObject root = QJsonDocument::fromJson(*bytes).object();
    const QString stored = root.value(QLatin1String("session")).toString();
    if (backendOf(stored) == backendOf(session))
        record.notes = root.value(QLatin1String("notes")).toObject();
    if (stored != session)
        return record;
    const QJsonObject displays = root.value(QLatin1String("displays")).toObject();
    for (auto it = displays.begin(); it != displays.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        Entry entry;
        entry.file = object.value(QLatin1String("file")).toString();
        entry.frame = object.value(QLatin1String("frame")).toInt();
        entry.shown = object.value(QLatin1String("shown")).toString();
        if (object.contains(QLatin1String("dynamic")))
            entry.dynamic = dynamicFromJson(object.value(QLatin1String("dynamic")).toObject());
        if (!entry.file.isEmpty())
            record.displays.insert(it.key(), entry);
    }
    return record;
}

bool DesktopRecord::save() const
{
    QJsonObject displaysObject;
    for (auto it = displays.begin(); it != displays.end(); ++it) {
        QJsonObject object{{QStringLiteral("file"), it->file},
                           {QStringLiteral("frame"), it->frame},
                           {QStringLiteral("shown"), it->shown}};
        if (it->dynamic)
            object.insert(QStringLiteral("dynamic"), dynamicToJson(*it->dynamic));
        displaysObject.insert(it.key(), object);
    }
    const QJsonObject root{{QStringLiteral("session"), session},
                           {QStringLiteral("displays"), displaysObject},
                           {QStringLiteral("notes"), notes}};
    // What a save cut short by a crash left beside it (not one being written).
    AppPaths::removeSaveLeftovers(filePath(), kLeftoverAgeSeconds);
    QString error;
    if (!writeFileAtomically(filePath(), QJsonDocument(root).toJson(QJsonDocument::Indented), &error)) {
        qCWarning(lcPlatform) << "desktop record not written:" << error;
        return false;
    }
    return true;
}
