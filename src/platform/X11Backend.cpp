// A plain X11 session: `xwallpaper --output NAME --zoom FILE`, one output
// at a time, after `xrandr` says the output is there (xwallpaper ignores a
// missing output and still succeeds).
//
// Qt's displays are RandR monitors. A monitor is mostly one whole output, but
// `xrandr --setmonitor` splits an output into several monitors (a wide
// screen shown as two) or joins outputs into one; xwallpaper knows only
// outputs. Such a monitor's picture is composed: each output it lies on gets
// one picture of every monitor on it, each monitor's part filled with its
// own picture (black for a monitor whose picture Qiro does not know).

#include "platform/DesktopBackends.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

namespace {

using DesktopRules::DesktopOutput;

const QString kXwallpaper = QStringLiteral("xwallpaper");
const QString kXrandr = QStringLiteral("xrandr");

// The record's note of the composed picture each output shows, by output.
const QString kOutputsNote = QStringLiteral("outputs");

// The outputs and monitors of the X screen.
struct Layout
{
    QList<DesktopOutput> outputs;
    QList<DesktopOutput> monitors;
};

// A display that is a monitor of part of an output.
struct MonitorDisplay
{
    DisplayInfo display;
    DesktopOutput monitor;
};

class X11Backend final : public PerDisplayBackend
{
public:
    DesktopBackendKind kind() const override { return DesktopBackendKind::x11; }

    // The root window's picture lasts as long as the X server.
    QString sessionKey(const QProcessEnvironment &environment) const override
    {
        return QStringLiteral("x11|") + environment.value(QStringLiteral("DISPLAY")) + QLatin1Char('|')
               + environment.value(QStringLiteral("XDG_SESSION_ID"));
    }

    // Displays that are whole outputs are set one by one; the monitors that
    // are parts of outputs are composed together afterwards, once per
    // output. On the first display that is not there the error is returned,
    // after the displays before it got their picture.
    QCoro::Task<std::optional<QiroError>> setPicture(DesktopContext &context, QList<DisplayInfo> displays, QString file,
                                                     int frame) override
    {
        const Result<Layout> layout = co_await readLayout(context);
        if (!layout)
            co_return layout.error();
        std::optional<QiroError> failed;
        std::optional<Result<QString>> shown;
        QList<MonitorDisplay> composed;
        for (const DisplayInfo &display : displays) {
            const std::optional<DesktopRules::X11Target> target =
                DesktopRules::x11Target(display, layout->outputs, layout->monitors);
            if (!target) {
                failed = DesktopError::make(DesktopError::displayMissing,
                                            display.connector.isEmpty() ? display.name : display.connector);
                break;
            }
            if (target->monitor) {
                composed.append(MonitorDisplay{display, *target->monitor});
                continue;
            }
            if (!shown)
                shown = co_await shownFileFor(file, frame, context.derivedFolder);
            if (!*shown) {
                failed = shown->error();
                break;
            }
            if (std::optional<QiroError> error = co_await setOutput(context, target->output, **shown)) {
                failed = error;
                break;
            }
            context.record.displays.insert(display.connector, DesktopRecord::Entry{file, frame, **shown, std::nullopt});
            // The output shows no composed picture any more.
            QJsonObject notes = context.record.notes.value(kOutputsNote).toObject();
            const QString before = notes.take(target->output).toString();
            context.record.notes.insert(kOutputsNote, notes);
            // Kept at once: a later display's failure does not undo this one.
            context.record.save();
            removeUnusedComposed(context.record, {before});
        }
        if (!composed.isEmpty()) {
            std::optional<QiroError> error = co_await setComposed(context, *layout, composed, file, frame);
            if (error && !failed)
                failed = error;
        }
        co_return failed;
    }

    // Also the composed pictures the outputs show.
    QStringList filesInUse(const DesktopRecord &record, const QString &derivedFolder) const override
    {
        QStringList files = DesktopBackend::filesInUse(record, derivedFolder);
        const QJsonObject outputs = record.notes.value(kOutputsNote).toObject();
        for (auto it = outputs.begin(); it != outputs.end(); ++it)
            files.append(it.value().toString());
        files.removeAll(QString());
        files.removeDuplicates();
        return files;
    }

protected:
    QCoro::Task<Result<QString>> setOne(DesktopContext &, DisplayInfo, QString) override
    {
        // setPicture sets the displays itself.
        co_return DesktopError::make(DesktopError::toolFailed, QStringLiteral("unexpected call"));
    }

private:
    static QCoro::Task<Result<Layout>> readLayout(DesktopContext &context)
    {
        const QStringList queryArguments{QStringLiteral("--query")};
        const ProgramResult query = co_await context.programs.run(kXrandr, queryArguments);
        if (!query.started)
            co_return DesktopError::make(DesktopError::toolMissing, kXrandr);
        if (!query.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         kXrandr + QStringLiteral(": ") + query.failureText());
        Layout layout;
        layout.outputs = DesktopRules::xrandrOutputs(QString::fromUtf8(query.out));
        // Servers before RandR 1.5 have no monitors: each output is one.
        const QStringList monitorArguments{QStringLiteral("--listmonitors")};
        const ProgramResult monitors = co_await context.programs.run(kXrandr, monitorArguments);
        if (monitors.succeeded())
            layout.monitors = DesktopRules::xrandrMonitors(QString::fromUtf8(monitors.out));
        co_return layout;
    }

    static QCoro::Task<std::optional<QiroError>> setOutput(DesktopContext &context, QString output, QString file)
    {
        const QStringList arguments{QStringLiteral("--output"), output, QStringLiteral("--zoom"), file};
        const ProgramResult set = co_await context.programs.run(kXwallpaper, arguments);
        if (!set.started)
            co_return DesktopError::make(DesktopError::toolMissing, kXwallpaper);
        if (!set.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         kXwallpaper + QStringLiteral(": ") + set.failureText());
        co_return std::nullopt;
    }

    // Gives `file` to the monitors of `composed` and composes a picture for
    // every output they lie on, from the pictures of all monitors there.
    static QCoro::Task<std::optional<QiroError>> setComposed(DesktopContext &context, Layout layout,
                                                             QList<MonitorDisplay> composed, QString file, int frame)
    {
        DesktopRecord next = context.record;
        for (const MonitorDisplay &given : composed)
            next.displays.insert(given.display.connector, DesktopRecord::Entry{file, frame, QString(), std::nullopt});

        // Each monitor's picture: the display being set, else what the
        // record holds for the display that is the monitor.
        QList<DisplayInfo> all = context.displays.displays();
        for (const MonitorDisplay &given : composed)
            all.prepend(given.display);
        const auto pictureOf = [&](const DesktopOutput &monitor) -> std::optional<DesktopRecord::Entry> {
            for (const DisplayInfo &display : all) {
                if (DesktopRules::outputFor(display, {monitor}) && next.displays.contains(display.connector))
                    return next.displays.value(display.connector);
            }
            if (next.displays.contains(monitor.name))
                return next.displays.value(monitor.name);
            return std::nullopt;
        };

        QList<DesktopOutput> touched;
        for (const MonitorDisplay &given : composed) {
            for (const DesktopOutput &output : layout.outputs) {
                if (output.geometry.intersects(given.monitor.geometry) && !touched.contains(output))
                    touched.append(output);
            }
        }
        if (touched.isEmpty())
            co_return DesktopError::make(DesktopError::displayMissing, composed.first().monitor.name);

        QJsonObject outputsNote = next.notes.value(kOutputsNote).toObject();
        QStringList before;
        for (const DesktopOutput &output : touched) {
            QList<DesktopFiles::PicturePart> parts;
            for (const DesktopOutput &monitor : layout.monitors) {
                if (!monitor.geometry.intersects(output.geometry))
                    continue;
                DesktopFiles::PicturePart part;
                part.geometry = monitor.geometry;
                if (const std::optional<DesktopRecord::Entry> entry = pictureOf(monitor)) {
                    part.file = entry->file;
                    part.frame = entry->frame;
                }
                for (const MonitorDisplay &given : composed)
                    part.required = part.required || given.monitor == monitor;
                parts.append(part);
            }
            const Result<QString> picture =
                co_await DesktopFiles::composedPicture(output.geometry, parts, 1.0, context.derivedFolder);
            if (!picture)
                co_return picture.error();
            if (std::optional<QiroError> error = co_await setOutput(context, output.name, *picture))
                co_return error;
            const QString replaced = outputsNote.value(output.name).toString();
            outputsNote.insert(output.name, *picture);
            // The other monitors there show the new picture too.
            for (DesktopRecord::Entry &entry : next.displays) {
                if (!replaced.isEmpty() && entry.shown == replaced)
                    entry.shown = *picture;
            }
            before.append(replaced);
        }
        // The display's record names the picture of the first output it is on.
        for (const MonitorDisplay &given : composed) {
            for (const DesktopOutput &output : touched) {
                if (output.geometry.intersects(given.monitor.geometry)) {
                    next.displays[given.display.connector].shown = outputsNote.value(output.name).toString();
                    break;
                }
            }
        }
        next.notes.insert(kOutputsNote, outputsNote);
        context.record = next;
        context.record.save();
        removeUnusedComposed(context.record, before);
        co_return std::nullopt;
    }

    // Removes the composed pictures of `candidates` that no output shows.
    static void removeUnusedComposed(const DesktopRecord &record, const QStringList &candidates)
    {
        QSet<QString> shown;
        const QJsonObject outputs = record.notes.value(kOutputsNote).toObject();
        for (auto it = outputs.begin(); it != outputs.end(); ++it)
            shown.insert(it.value().toString());
        for (const DesktopRecord::Entry &entry : record.displays)
            shown.insert(entry.shown);
        for (const QString &candidate : candidates) {
            if (!candidate.isEmpty() && !shown.contains(candidate) && DesktopFiles::isComposedPicture(candidate))
                QFile::remove(candidate);
        }
    }
};

} // namespace

std::unique_ptr<DesktopBackend> makeX11Backend()
{
    return std::make_unique<X11Backend>();
}
