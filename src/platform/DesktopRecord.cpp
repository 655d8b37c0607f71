/*
 * Keeps one JSON file that says what each display was given in a desktop session, plus the notes
 * of the back-end. Reading sorts the file into absent, object, damaged or unreadable: a damaged
 * file is moved aside, while an unreadable one stays and sets `problem`. save() refuses to write
 * while `problem` is set, so an operation has to change and save the very record that load()
 * returned. Displays are taken over only for an identical session key, notes for any key with the
 * same back-end part.
 */
#include "platform/DesktopRecord.h"

#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/Logging.h"
#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// The record is a few entries; anything larger is not ours.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
// Ten minutes, far longer than writing a few megabytes should take, so age tells an abandoned
// temporary file from one in use.
constexpr qint64 kLeftoverAgeSeconds = 600;

// The keys and kind words must match those in dynamicFromJson(). Any kind but solar is written as
// "appearance", so a further enum value needs a word of its own in both functions.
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

// Cannot fail: a missing or mistyped field becomes an empty string, 0 or an empty list, and any
// kind but "appearance" reads as solar. `{}` thus gives a solar picture with no source and no
// stills.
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
    // "gnome|a" gives "gnome"; a key without "|" comes back whole, and an empty one stays empty.
    return session.section(QLatin1Char('|'), 0, 0);
}

} // namespace

QString DesktopRecord::filePath()
{
    return AppPaths::stateHome() + QStringLiteral("/qiro/desktop-pictures.json");
}

QString DesktopRecord::movedAsideMessage(const QString &movedTo)
{
    return localized(QStringLiteral("桌面图片记录（desktop-pictures.json）已损坏，已移至 %1。"),
                     QStringLiteral("The record of the desktop pictures (desktop-pictures.json) was damaged and has "
                                    "been moved to %1."))
        .arg(movedTo);
}

QString DesktopRecord::unreadableMessage(const QString &why)
{
    return localized(QStringLiteral("无法读取桌面图片记录（desktop-pictures.json）：%1 它保持原样，桌面图片未更改。"),
                     QStringLiteral("The record of the desktop pictures (desktop-pictures.json) cannot be read: %1 It "
                                    "was left as it is and the desktop picture was not changed."))
        .arg(why);
}

namespace {

// The file as it is now: its object, or why it is damaged or unreadable.
enum class RecordState { absent, object, damaged, unreadable };

// Fills `root` only for `object` and `why` only for `damaged` or `unreadable`, so callers have to
// look at the state first.
RecordState readRecord(const QString &path, QJsonObject *root, QString *why)
{
    // A file larger than allowed is still a regular file: damage, moved aside.
    const Result<QByteArray> bytes = readRegularFile(path, kMaxBytes);
    if (!bytes) {
        if (RegularFile::isAbsent(bytes.error()))
            return RecordState::absent;
        *why = bytes.error().description;
        return bytes.error().code == RegularFile::tooLarge ? RecordState::damaged : RecordState::unreadable;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON of another shape, such as `[]`, counts as damage too, as does an empty file.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        *why = error.errorString();
        return RecordState::damaged;
    }
    *root = document.object();
    return RecordState::object;
}

} // namespace

// Always returns a record carrying the session asked for; trouble with the file shows only in
// `problem` and `movedAsideTo`.
DesktopRecord DesktopRecord::load(const QString &session)
{
    DesktopRecord record;
    record.session = session;
    QJsonObject root;
    QString why;
    switch (readRecord(filePath(), &root, &why)) {
    case RecordState::absent:
        // No file yet is not a problem: `problem` stays unset, so the next save() may create it.
        return record;
    case RecordState::unreadable:
        qCWarning(lcPlatform).noquote() << "desktop record not read:" << why;
        record.problem = unreadableMessage(why);
        return record;
    case RecordState::damaged: {
        // Looked at once more just before it goes: another program may have
        // replaced it meanwhile, with a good one (read as such) or with one
        // that cannot be read (left alone).
        const RecordState again = readRecord(filePath(), &root, &why);
        // Leaves the switch with `root` filled by the second read, and the record is parsed below
        // like any good one.
        if (again == RecordState::object)
            break;
        // If the file has vanished by the second read, neither branch applies and the empty record
        // is returned, free to be saved.
        if (again == RecordState::unreadable) {
            record.problem = unreadableMessage(why);
        } else if (again == RecordState::damaged) {
            record.movedAsideTo = moveDamagedFileAside(filePath());
            qCWarning(lcPlatform).noquote()
                << "desktop record damaged (" << why << "), moved to" << record.movedAsideTo;
            // An empty path means the move failed and the damaged file is still in place; setting
            // `problem` stops save() from overwriting it.
            if (record.movedAsideTo.isEmpty())
                record.problem = unreadableMessage(why);
        }
        return record;
    }
    case RecordState::object:
        break;
    }
    const QString stored = root.value(QLatin1String("session")).toString();
    // With "gnome|a" stored and "gnome|b" asked for, the notes are kept but the displays dropped;
    // with "plasma|a" stored, both are dropped.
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
        // The key's presence alone separates a dynamic picture from a plain one, which is why
        // save() leaves it out when there is none.
        if (object.contains(QLatin1String("dynamic")))
            entry.dynamic = dynamicFromJson(object.value(QLatin1String("dynamic")).toObject());
        // A value that is not an object reads as an empty one, so it has no file and is skipped
        // here as well.
        if (!entry.file.isEmpty())
            record.displays.insert(it.key(), entry);
    }
    return record;
}

// Replaces the whole file with this record alone, so displays stored under another session key are
// gone afterwards. False means the record was not written.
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
    // After a failed read this record started out empty, and writing it would destroy the contents
    // that could not be read.
    if (problem) {
        qCWarning(lcPlatform).noquote() << "desktop record not written:" << *problem;
        return false;
    }
    // What a save cut short by a crash left beside it (not one being written).
    AppPaths::removeSaveLeftovers(filePath(), kLeftoverAgeSeconds);
    QString error;
    if (!writeFileAtomically(filePath(), QJsonDocument(root).toJson(QJsonDocument::Indented), &error)) {
        qCWarning(lcPlatform) << "desktop record not written:" << error;
        return false;
    }
    return true;
}
