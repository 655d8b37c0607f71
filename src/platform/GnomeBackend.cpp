// GNOME and the desktops that share its background settings (Budgie, Unity;
// Cinnamon with its own copy of the schema): gsettings, one picture for all
// displays.

#include "core/AppPaths.h"
#include "core/Logging.h"
#include "imaging/ImageSource.h"
#include "platform/DesktopBackends.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTime>

#include <vector>

namespace {

// These serve both as gsettings key names and as the field names of the saved JSON, so changing
// one also makes notes that are already stored unreadable.
const QString kUri = QStringLiteral("picture-uri");
const QString kDarkUri = QStringLiteral("picture-uri-dark");
const QString kOptions = QStringLiteral("picture-options");
const QString kZoom = QStringLiteral("zoom");
const QString kSpanned = QStringLiteral("spanned");

// Names under which DesktopRecord::notes keeps the user's own settings (a JSON object), the path
// of the composed picture and the path of the timed background.
const QString kSavedNote = QStringLiteral("saved");
const QString kCompositeNote = QStringLiteral("composite");
const QString kTimedNote = QStringLiteral("timed");

// The background keys as one value. It stands for what the desktop has now, what the user had
// before, and what is to be written.
struct Config
{
    QString uri;
    QString dark; // empty where the schema has no dark picture
    QString options;

    QJsonObject toJson() const { return {{kUri, uri}, {kDarkUri, dark}, {kOptions, options}}; }
    // Missing fields come back as empty strings, so a record without a saved note gives a Config
    // with an empty uri, which setPicture() takes as nothing to restore.
    static Config fromJson(const QJsonObject &object)
    {
        return {object.value(kUri).toString(), object.value(kDarkUri).toString(), object.value(kOptions).toString()};
    }
};

// Whether `displays` holds every display of `all` (by connector).
bool coversAll(const QList<DisplayInfo> &displays, const QList<DisplayInfo> &all)
{
    // Only connectors in `all` matter: extra or repeated entries in `displays` change nothing, and
    // an empty `all` gives true.
    QSet<QString> given;
    for (const DisplayInfo &display : displays)
        given.insert(display.connector);
    for (const DisplayInfo &display : all) {
        if (!given.contains(display.connector))
            return false;
    }
    return true;
}

// A file Qiro made or gave the desktop, as opposed to the user's own.
bool isOurs(const DesktopRecord &record, const QString &path)
{
    for (const DesktopRecord::Entry &entry : record.displays) {
        if (entry.shown == path)
            return true;
    }
    return path == record.notes.value(kCompositeNote).toString() || path == record.notes.value(kTimedNote).toString();
}

// Removes a composed or timed picture that is no longer shown.
void removeMadeFile(const QString &path, const QString &keep)
{
    // The same content can lead to the same path again, so a file that is still in use must be
    // kept. The name check below keeps a path that is neither a composed nor a timed picture from
    // being deleted.
    if (path.isEmpty() || path == keep)
        return;
    if (DesktopFiles::isComposedPicture(path) || QFileInfo(path).fileName().startsWith(QLatin1String("desktop-timed-")))
        QFile::remove(path);
}

// Shows pictures through settings that apply to the whole desktop. Both setters take the same
// course: schemaError() finds the schema, readConfig() reads the present keys, noteUsersOwn()
// keeps the user's settings, then the file is prepared, writeConfig() sets the keys and commit()
// stores the record. The record tells which picture each display was given, which the single
// desktop setting can't.
class GnomeBackend final : public DesktopBackend
{
public:
    explicit GnomeBackend(const QProcessEnvironment &environment)
        : m_environment(environment), m_cinnamon(environment.value(QStringLiteral("XDG_CURRENT_DESKTOP"))
                                                     .contains(QStringLiteral("Cinnamon"), Qt::CaseInsensitive))
    {}

    DesktopBackendKind kind() const override { return DesktopBackendKind::gnome; }

    DesktopCapabilities capabilities() const override
    {
        DesktopCapabilities caps;
        // True although the desktop knows one picture only: setPicture() composes differing
        // pictures into one that spans the displays.
        caps.perDisplay = true;
        caps.readsBack = true;
        caps.showsHeic = false;
        caps.followsDay = true;
        // The first call may start gsettings and wait for it, because hasDarkKey() probes the
        // schema.
        caps.followsAppearance = hasDarkKey();
        return caps;
    }

    QString sessionKey(const QProcessEnvironment &) const override { return QStringLiteral("gnome"); }

    bool showsAsIs(const QString &file) const override { return !ImageSource::looksLikeHeic(file); }

    // The desktop shows one picture everywhere: it follows by itself only
    // when every display is to show the dynamic picture.
    bool followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays,
                         const QList<DisplayInfo> &allDisplays) const override
    {
        if (!coversAll(displays, allDisplays))
            return false;
        // A solar picture becomes one timed XML file and needs just the ordinary picture key. An
        // appearance picture needs two keys, one for the light still and one for the dark.
        return kind == DynamicDesktopPicture::Kind::solar ? !schema().isEmpty() : hasDarkKey();
    }

    QCoro::Task<std::optional<QiroError>> setPicture(DesktopContext &context, QList<DisplayInfo> displays, QString file,
                                                     int frame) override
    {
        // This check must come first: it runs probe(), and get(), set() and the config methods use
        // m_schema and m_darkKey without probing themselves.
        if (std::optional<QiroError> error = schemaError(context))
            co_return error;
        const Result<Config> current = co_await readConfig(context);
        if (!current)
            co_return current.error();
        // Must precede the copy into `next` below, so that the saved note is in the record that
        // commit() stores.
        noteUsersOwn(context.record, *current);

        QList<DisplayInfo> all = context.displays.displays();
        // When the system lists no displays, the ones asked for are taken as all there are.
        if (all.isEmpty())
            all = displays;

        // Changes gather in a copy. An error return before commit() therefore leaves the display
        // entries of the context's record as they were.
        DesktopRecord next = context.record;
        // Putting the user's own picture back on every display restores
        // their settings exactly (also a dark picture and a timed one).
        const Config saved = Config::fromJson(next.notes.value(kSavedNote).toObject());
        if (coversAll(displays, all) && !saved.uri.isEmpty() && DesktopRules::localPathOf(saved.uri) == file) {
            if (std::optional<QiroError> error = co_await writeConfig(context, saved, *current))
                co_return error;
            // With `shown` set to the user's file, isOurs() recognises it next time, so
            // noteUsersOwn() leaves the saved note alone.
            for (const DisplayInfo &display : all)
                next.displays.insert(display.connector, DesktopRecord::Entry{file, 0, file, std::nullopt});
            co_return commit(context, next, {}, {});
        }

        // `shown` stays empty here because the file for the desktop isn't made yet; it is filled
        // in once the settings are written. Displays outside this call keep their earlier entries.
        for (const DisplayInfo &display : displays)
            next.displays.insert(display.connector, DesktopRecord::Entry{file, frame, QString(), std::nullopt});

        // This looks at all displays, not just the given ones: if one display already has sea.jpg
        // and the second is now given sea.jpg too, no composing is needed and the file is shown
        // zoomed on both.
        if (showsOnePicture(next, all, file, frame)) {
            const Result<QString> shown = co_await shownFileFor(file, frame, context.derivedFolder);
            if (!shown)
                co_return shown.error();
            const QString uri = DesktopRules::fileUri(*shown);
            // Both picture keys get the same file, so switching between the light and dark style
            // doesn't change the picture.
            const Config wanted{uri, uri, kZoom};
            if (std::optional<QiroError> error = co_await writeConfig(context, wanted, *current))
                co_return error;
            // showsOnePicture() has found an entry for each of these displays, so operator[] adds
            // none here.
            for (const DisplayInfo &display : all)
                next.displays[display.connector].shown = *shown;
            co_return commit(context, next, {}, {});
        }

        // Different pictures: one composed picture spanning the displays.
        QList<DesktopFiles::PicturePart> parts;
        // Fills the displays that have no entry yet, so they go on showing the user's own picture.
        // It is empty when nothing was saved or the saved URI isn't a local file.
        const QString background = DesktopRules::localPathOf(saved.uri).value_or(QString());
        QSet<QString> given;
        for (const DisplayInfo &display : displays)
            given.insert(display.connector);
        for (const DisplayInfo &display : all) {
            DesktopFiles::PicturePart part;
            part.geometry = display.geometry();
            const auto entry = next.displays.constFind(display.connector);
            if (entry == next.displays.constEnd()) {
                part.file = background;
            } else if (entry->dynamic) {
                // A composed picture is a fixed image, so a dynamic picture contributes its still
                // for the present time. The entry keeps its `dynamic` value, and a later
                // composition chooses the still anew.
                const DynamicDesktopPicture::Still still = stillOfTheMoment(*entry->dynamic);
                part.file = still.file;
                part.frame = still.frame;
            } else {
                part.file = entry->file;
                part.frame = entry->frame;
            }
            // Only the displays named in this call are marked required; the others are carried
            // along from the record or the background.
            part.required = given.contains(display.connector);
            parts.append(part);
        }
        const Result<QString> composed =
            co_await composeParts(parts, DesktopRules::spanScale(all), context.derivedFolder);
        if (!composed)
            co_return composed.error();
        const QString uri = DesktopRules::fileUri(*composed);
        const Config wanted{uri, uri, kSpanned};
        if (std::optional<QiroError> error = co_await writeConfig(context, wanted, *current))
            co_return error;
        // Entries now point to the composed file, by which currentPicture() finds each display's
        // own picture again. A display without an entry is recorded with the background it was
        // given, if there is one; otherwise it stays without an entry.
        for (const DisplayInfo &display : all) {
            auto entry = next.displays.find(display.connector);
            if (entry != next.displays.end())
                entry->shown = *composed;
            else if (!background.isEmpty())
                next.displays.insert(display.connector, DesktopRecord::Entry{background, 0, *composed, std::nullopt});
        }
        co_return commit(context, next, *composed, {});
    }

    QCoro::Task<std::optional<QString>> currentPicture(DesktopContext &context, DisplayInfo display) override
    {
        if (schemaError(context))
            co_return std::nullopt;
        const Result<QString> uri = co_await get(context, kUri);
        // When the key can't be read, the record's last known picture is the answer, if the
        // display has an entry.
        if (!uri) {
            const auto entry = context.record.displays.constFind(display.connector);
            co_return entry != context.record.displays.constEnd() ? std::optional<QString>(entry->file) : std::nullopt;
        }
        const std::optional<QString> path = DesktopRules::localPathOf(*uri);
        if (!path)
            co_return std::nullopt;
        const auto entry = context.record.displays.constFind(display.connector);
        // The entry counts only while the desktop still shows the file recorded for it. If the
        // user has since chosen another picture elsewhere, the paths differ and the new path is
        // returned below.
        if (entry != context.record.displays.constEnd() && entry->shown == *path)
            co_return entry->file;
        // A picture of ours that this display has no part in.
        if (isOurs(context.record, *path))
            co_return std::nullopt;
        co_return path;
    }

    QCoro::Task<std::optional<QiroError>> setDynamicPicture(DesktopContext &context, QList<DisplayInfo> displays,
                                                            DynamicDesktopPicture picture) override
    {
        if (std::optional<QiroError> error = schemaError(context))
            co_return error;
        QList<DisplayInfo> all = context.displays.displays();
        if (all.isEmpty())
            all = displays;
        // Refused before anything is read or noted: a solar picture for one of two displays, for
        // example, ends here with cannotFollow.
        if (!followsByItself(picture.kind, displays, all))
            co_return DesktopError::make(DesktopError::cannotFollow);
        if (picture.stills.isEmpty())
            co_return DesktopError::make(DesktopError::badPicture, QStringLiteral("no stills"));

        const Result<Config> current = co_await readConfig(context);
        if (!current)
            co_return current.error();
        noteUsersOwn(context.record, *current);

        // The stills are made ready side by side.
        std::vector<QCoro::Task<Result<QString>>> making;
        // QCoro tasks start running when they are created, so the work overlaps. Awaiting them in
        // creation order below keeps shownStills in step with picture.stills, whichever finishes
        // first.
        for (const DynamicDesktopPicture::Still &still : picture.stills)
            making.push_back(shownFileFor(still.file, still.frame, context.derivedFolder));
        QStringList shownStills;
        for (QCoro::Task<Result<QString>> &task : making) {
            const Result<QString> shown = co_await task;
            if (!shown)
                co_return shown.error();
            shownStills.append(*shown);
        }

        QString shown;
        QString timed;
        Config wanted;
        if (picture.kind == DynamicDesktopPicture::Kind::solar) {
            // Taken in the same order as shownStills, so that hours and files with equal indexes
            // belong together.
            QList<double> hours;
            for (const DynamicDesktopPicture::Still &still : picture.stills)
                hours.append(still.hour);
            // Starting yesterday keeps the start in the past and on the same
            // side of a daylight-saving change as today, mostly.
            const QByteArray xml = DesktopRules::timedBackgroundXml(DesktopRules::timedSlides(hours), shownStills,
                                                                    QDate::currentDate().addDays(-1));
            timed =
                QDir(context.derivedFolder)
                    .filePath(DesktopFiles::madeName(QStringLiteral("desktop-timed-"), xml, QStringLiteral(".xml")));
            QString error;
            // A file already present under this name is used again instead of being rewritten.
            if (!QFileInfo(timed).isFile() && !writeFileAtomically(timed, xml, &error))
                co_return DesktopError::make(DesktopError::badPicture, error);
            const QString uri = DesktopRules::fileUri(timed);
            wanted = {uri, uri, kZoom};
            shown = timed;
        } else {
            // The first still is the light one and the second the dark one. With a single still,
            // value(1, light) falls back to it and both keys get the same file.
            const QString light = shownStills.first();
            const QString dark = shownStills.value(1, light);
            wanted = {DesktopRules::fileUri(light), DesktopRules::fileUri(dark), kZoom};
            // Only the light file is recorded, because currentPicture() compares with the
            // picture-uri key alone.
            shown = light;
        }
        if (std::optional<QiroError> error = co_await writeConfig(context, wanted, *current))
            co_return error;
        DesktopRecord next = context.record;
        // The entry's file is the picture's source, so currentPicture() answers with that and not
        // with a still or the XML. The whole dynamic picture is stored too, for stillOfTheMoment()
        // to use if the displays later differ.
        for (const DisplayInfo &display : all)
            next.displays.insert(display.connector, DesktopRecord::Entry{picture.source, 0, shown, picture});
        // For an appearance picture `timed` is empty, which lets commit() remove an earlier timed
        // background.
        co_return commit(context, next, {}, timed);
    }

    // Also the composed picture and the timed background with the stills it
    // names.
    QStringList filesInUse(const DesktopRecord &record, const QString &derivedFolder) const override
    {
        QStringList files = DesktopBackend::filesInUse(record, derivedFolder);
        files.append(record.notes.value(kCompositeNote).toString());
        const QString timed = record.notes.value(kTimedNote).toString();
        if (!timed.isEmpty()) {
            files.append(timed);
            QFile xml(timed);
            if (xml.open(QIODevice::ReadOnly))
                files.append(DesktopRules::timedBackgroundFiles(xml.readAll()));
        }
        // Notes that aren't set read as empty strings and are dropped here.
        files.removeAll(QString());
        files.removeDuplicates();
        return files;
    }

private:
    // ---- the schema ----------------------------------------------------------

    // The background schema of this desktop and its keys, found once with
    // `gsettings list-keys` (which reads the installed schemas only).
    void probe() const
    {
        if (m_probed)
            return;
        // Set before the search, so a failed one is remembered as well: this object won't notice a
        // gsettings or schema installed later.
        m_probed = true;
        const ProgramRunner runner(m_environment);
        const QString gsettings = runner.find(QStringLiteral("gsettings"));
        if (gsettings.isEmpty())
            return;
        m_hasProgram = true;
        QStringList candidates{QStringLiteral("org.gnome.desktop.background")};
        // Cinnamon's own schema is tried first, with the GNOME one as the fallback.
        if (m_cinnamon)
            candidates.prepend(QStringLiteral("org.cinnamon.desktop.background"));
        for (const QString &candidate : candidates) {
            QProcess process;
            process.setProcessEnvironment(m_environment);
            process.start(gsettings, {QStringLiteral("list-keys"), candidate});
            // This blocks the caller for up to 10 seconds for each candidate, so up to 20 under
            // Cinnamon. A program that fails to start, hangs or exits with an error just moves the
            // search on to the next schema.
            if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
                || process.exitCode() != 0)
                continue;
            const QStringList keys = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
            // Whole lines are compared, so picture-uri-dark doesn't pass for picture-uri. The dark
            // key is optional and only noted in m_darkKey.
            if (!keys.contains(kUri) || !keys.contains(kOptions))
                continue;
            m_schema = candidate;
            m_darkKey = keys.contains(kDarkUri);
            return;
        }
    }

    QString schema() const
    {
        probe();
        return m_schema;
    }

    bool hasDarkKey() const
    {
        probe();
        return m_darkKey;
    }

    std::optional<QiroError> schemaError(DesktopContext &) const
    {
        probe();
        // A missing program and a missing schema both leave m_schema empty, so the program is
        // checked first to tell the two errors apart.
        if (!m_hasProgram)
            return DesktopError::make(DesktopError::toolMissing, QStringLiteral("gsettings"));
        if (m_schema.isEmpty())
            return DesktopError::make(DesktopError::toolFailed,
                                      QStringLiteral("the background settings org.gnome.desktop.background are not "
                                                     "installed"));
        return std::nullopt;
    }

    // ---- reading and writing keys ----------------------------------------------

    QCoro::Task<Result<QString>> get(DesktopContext &context, QString key) const
    {
        // Lists, lambdas and structs are named before co_await: GCC 12
        // mishandles such temporaries across a suspension.
        const QStringList arguments{QStringLiteral("get"), m_schema, key};
        const ProgramResult result = co_await context.programs.run(QStringLiteral("gsettings"), arguments);
        if (!result.started)
            co_return DesktopError::make(DesktopError::toolMissing, QStringLiteral("gsettings"));
        if (!result.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         QStringLiteral("gsettings: ") + result.failureText());
        // gsettings prints strings as quoted GVariant text, 'zoom' with its quotes for example;
        // the parser returns the bare text, or nothing if the output isn't such a string.
        const std::optional<QString> value = DesktopRules::parseGVariantString(QString::fromUtf8(result.out));
        if (!value)
            co_return DesktopError::make(DesktopError::toolFailed,
                                         QStringLiteral("gsettings: unexpected value of ") + key);
        co_return *value;
    }

    // Sets a key, then reads it back: gsettings reports success also when
    // the settings store could not be reached and nothing was kept.
    QCoro::Task<std::optional<QiroError>> set(DesktopContext &context, QString key, QString value) const
    {
        // The value is passed as GVariant text, the counterpart of the parsing in get(), so that
        // the bare strings can be compared below.
        const QStringList arguments{QStringLiteral("set"), m_schema, key, DesktopRules::gvariantString(value)};
        const ProgramResult result = co_await context.programs.run(QStringLiteral("gsettings"), arguments);
        if (!result.started)
            co_return DesktopError::make(DesktopError::toolMissing, QStringLiteral("gsettings"));
        if (!result.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         QStringLiteral("gsettings: ") + result.failureText());
        const Result<QString> back = co_await get(context, key);
        if (!back)
            co_return back.error();
        // If "spanned" was set and "zoom" comes back, for instance, the result is notKept with the
        // name of the key.
        if (*back != value)
            co_return DesktopError::make(DesktopError::notKept, key);
        co_return std::nullopt;
    }

    QCoro::Task<Result<Config>> readConfig(DesktopContext &context) const
    {
        // The first key that can't be read ends the whole read with its error, so callers never
        // compare or save a half-filled Config.
        Config config;
        const Result<QString> uri = co_await get(context, kUri);
        if (!uri)
            co_return uri.error();
        config.uri = *uri;
        if (m_darkKey) {
            const Result<QString> dark = co_await get(context, kDarkUri);
            if (!dark)
                co_return dark.error();
            config.dark = *dark;
        }
        const Result<QString> options = co_await get(context, kOptions);
        if (!options)
            co_return options.error();
        config.options = *options;
        co_return config;
    }

    // Writes the keys that differ from `current`: the scaling first, so the
    // new picture appears in its own mode.
    QCoro::Task<std::optional<QiroError>> writeConfig(DesktopContext &context, Config wanted, Config current) const
    {
        // Empty options are never written; the key then keeps its value. An error at any key ends
        // the method, and keys set before it stay set.
        if (!wanted.options.isEmpty() && wanted.options != current.options) {
            if (std::optional<QiroError> error = co_await set(context, kOptions, wanted.options))
                co_return error;
        }
        if (wanted.uri != current.uri) {
            if (std::optional<QiroError> error = co_await set(context, kUri, wanted.uri))
                co_return error;
        }
        // Without a dark key in the schema, setting it would fail, so a difference in `dark` is
        // ignored there.
        if (m_darkKey && wanted.dark != current.dark) {
            if (std::optional<QiroError> error = co_await set(context, kDarkUri, wanted.dark))
                co_return error;
        }
        co_return std::nullopt;
    }

    // ---- the record --------------------------------------------------------

    // The user's own settings, before Qiro replaces them, so that putting
    // their picture back restores them as they were.
    static void noteUsersOwn(DesktopRecord &record, const Config &current)
    {
        const std::optional<QString> path = DesktopRules::localPathOf(current.uri);
        // Noting one of our own files would overwrite the user's settings with ours. A URI that
        // isn't a local path can't be ours and is noted, and so is a picture the user has picked
        // since, which replaces the earlier note.
        if (current.uri.isEmpty() || (path && isOurs(record, *path)))
            return;
        record.notes.insert(kSavedNote, current.toJson());
        // Saved at once, so the note is kept even if a later step of the setter fails.
        record.save();
    }

    static bool showsOnePicture(const DesktopRecord &record, const QList<DisplayInfo> &all, const QString &file,
                                int frame)
    {
        for (const DisplayInfo &display : all) {
            const auto entry = record.displays.constFind(display.connector);
            // A display without an entry counts as different. So does a dynamic one, even with the
            // same file, since what it shows depends on the time or the appearance.
            if (entry == record.displays.constEnd() || entry->dynamic || entry->file != file || entry->frame != frame)
                return false;
        }
        return true;
    }

    // Keeps the new record; the composed or timed picture it no longer uses
    // is removed.
    static std::optional<QiroError> commit(DesktopContext &context, const DesktopRecord &next, const QString &composite,
                                           const QString &timed)
    {
        // The old paths must be read before the record is replaced. `next` is a copy that still
        // carries the old notes, which are overwritten below; an empty argument means that no such
        // picture is in use now.
        const QString oldComposite = context.record.notes.value(kCompositeNote).toString();
        const QString oldTimed = context.record.notes.value(kTimedNote).toString();
        context.record = next;
        context.record.notes.insert(kCompositeNote, composite);
        context.record.notes.insert(kTimedNote, timed);
        context.record.save();
        // Deleting comes after saving, so the stored record doesn't name a file that is already
        // gone.
        removeMadeFile(oldComposite, composite);
        removeMadeFile(oldTimed, timed);
        return std::nullopt;
    }

    static DynamicDesktopPicture::Still stillOfTheMoment(const DynamicDesktopPicture &picture)
    {
        // An appearance picture always gives its first still, the light one. With no stills at
        // all, value(0) gives a default-constructed one.
        if (picture.kind == DynamicDesktopPicture::Kind::appearance || picture.stills.isEmpty())
            return picture.stills.value(0);
        QList<double> hours;
        for (const DynamicDesktopPicture::Still &still : picture.stills)
            hours.append(still.hour);
        const QTime now = QTime::currentTime();
        // The time is passed as a fraction of the day's hours: 18:45 becomes 18.75.
        const int i = DesktopRules::stillForHour(hours, now.hour() + now.minute() / 60.0);
        // A negative index is turned into the first still.
        return picture.stills.value(qMax(i, 0));
    }

    // ---- composing -----------------------------------------------------------

    // The spanned picture of the parts: the rectangle of all displays.
    static QCoro::Task<Result<QString>> composeParts(QList<DesktopFiles::PicturePart> parts, qreal scale,
                                                     QString folder)
    {
        // Uniting with a null rectangle gives the other one unchanged, so the origin isn't pulled
        // in. Displays of 1920x1080 at (0, 0) and 2560x1440 at (1920, 0) give bounds of 4480x1440.
        QRect bounds;
        for (const DesktopFiles::PicturePart &part : parts)
            bounds = bounds.united(part.geometry);
        co_return co_await DesktopFiles::composedPicture(bounds, parts, scale, folder);
    }

    // The environment given at creation is used to find and run gsettings in probe().
    QProcessEnvironment m_environment;
    bool m_cinnamon = false;
    // The mutable fields hold what probe() found, so that const methods can fill them on first
    // use. An empty m_schema means that no usable schema was found.
    mutable bool m_probed = false;
    mutable bool m_hasProgram = false;
    mutable QString m_schema;
    mutable bool m_darkKey = false;
};

} // namespace

std::unique_ptr<DesktopBackend> makeGnomeBackend(const QProcessEnvironment &environment)
{
    return std::make_unique<GnomeBackend>(environment);
}
