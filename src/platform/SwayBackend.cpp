// sway: `swaymsg output NAME bg FILE fill`, one display at a time.

#include "platform/DesktopBackends.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace {

const QString kSwaymsg = QStringLiteral("swaymsg");

class SwayBackend final : public PerDisplayBackend
{
public:
    DesktopBackendKind kind() const override { return DesktopBackendKind::sway; }

    // The pictures last as long as sway runs.
    QString sessionKey(const QProcessEnvironment &environment) const override
    {
        return QStringLiteral("sway|") + environment.value(QStringLiteral("SWAYSOCK")) + QLatin1Char('|')
               + environment.value(QStringLiteral("XDG_SESSION_ID"));
    }

    // Then the links no display shows any more go.
    QCoro::Task<std::optional<QiroError>> setPicture(DesktopContext &context, QList<DisplayInfo> displays, QString file,
                                                     int frame) override
    {
        const std::optional<QiroError> error = co_await PerDisplayBackend::setPicture(context, displays, file, frame);
        removeUnusedLinks(context);
        co_return error;
    }

protected:
    QCoro::Task<Result<QString>> setOne(DesktopContext &context, DisplayInfo display, QString shown) override
    {
        // sway keeps settings for outputs that are not there and reports
        // success: ask first. Qt's name for the display is not always
        // sway's (under Xwayland it is XWAYLAND0...): then the output is the
        // one where the display is.
        const QStringList query{QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")};
        const ProgramResult outputs = co_await context.programs.run(kSwaymsg, query);
        if (!outputs.started)
            co_return DesktopError::make(DesktopError::toolMissing, kSwaymsg);
        if (!outputs.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         kSwaymsg + QStringLiteral(": ") + outputs.failureText());
        const std::optional<QList<DesktopRules::DesktopOutput>> known = DesktopRules::swayOutputs(outputs.out);
        if (!known)
            co_return DesktopError::make(DesktopError::toolFailed, kSwaymsg + QStringLiteral(": unexpected outputs"));
        const std::optional<DesktopRules::DesktopOutput> output = DesktopRules::outputFor(display, *known);
        if (!output || !DesktopRules::isPlainSwayArgument(output->name))
            co_return DesktopError::make(DesktopError::displayMissing,
                                         display.connector.isEmpty() ? display.name : display.connector);

        const Result<QString> path = plainPathFor(shown, context.derivedFolder);
        if (!path)
            co_return path.error();
        const QStringList command{
            QStringLiteral("-r"),  QStringLiteral("output"), output->name, QStringLiteral("bg"), *path,
            QStringLiteral("fill")};
        const ProgramResult set = co_await context.programs.run(kSwaymsg, command);
        if (!set.started)
            co_return DesktopError::make(DesktopError::toolMissing, kSwaymsg);
        if (const std::optional<QString> refused = DesktopRules::swayCommandError(set.out))
            co_return DesktopError::make(DesktopError::toolFailed, kSwaymsg + QStringLiteral(": ") + *refused);
        if (!set.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed, kSwaymsg + QStringLiteral(": ") + set.failureText());
        co_return *path;
    }

private:
    // sway re-reads its command line (quotes, separators, variables, shell
    // expansion of the file name), so a path with any other character than
    // the plain ones reaches it as a symbolic link with a plain name in a
    // plain folder: the made-files folder, else $XDG_RUNTIME_DIR/qiro.
    static QStringList linkFolders(const QString &derivedFolder)
    {
        QStringList folders{derivedFolder};
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            folders.append(runtime + QStringLiteral("/qiro"));
        return folders;
    }

    static Result<QString> plainPathFor(const QString &file, const QString &derivedFolder)
    {
        if (DesktopRules::isPlainSwayArgument(file))
            return file;
        const QStringList folders = linkFolders(derivedFolder);
        const QString suffix = QFileInfo(file).suffix().toLower();
        const QString name = DesktopFiles::madeName(
            QStringLiteral("desktop-link-"), QFile::encodeName(file),
            DesktopRules::isPlainSwayArgument(suffix) ? QStringLiteral(".") + suffix : QString());
        for (const QString &folder : folders) {
            const QString link = QDir(folder).filePath(name);
            if (!DesktopRules::isPlainSwayArgument(link) || !QDir().mkpath(folder))
                continue;
            if (QFileInfo(link).symLinkTarget() == QFileInfo(file).absoluteFilePath())
                return link;
            // A fresh link under a temporary name, renamed over the old one.
            const QString temporary = link + QStringLiteral(".new");
            QFile::remove(temporary);
            if (!QFile::link(QFileInfo(file).absoluteFilePath(), temporary))
                continue;
            if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link).constData()) != 0) {
                QFile::remove(temporary);
                continue;
            }
            return link;
        }
        return DesktopError::make(DesktopError::badPicture,
                                  QStringLiteral("its path cannot be passed to sway (no folder with a plain name)"));
    }

    // Removes the links of both folders that no display of the record shows
    // (the record is shared with the other build, so its links stay while
    // its displays show them). A link that points at a picture shown as it
    // is stays too.
    static void removeUnusedLinks(const DesktopContext &context)
    {
        QSet<QString> shown;
        for (const DesktopRecord::Entry &entry : context.record.displays)
            shown.insert(entry.shown);
        for (const QString &folder : linkFolders(context.derivedFolder)) {
            const QFileInfoList links = QDir(folder).entryInfoList({QStringLiteral("desktop-link-*")},
                                                                   QDir::Files | QDir::System | QDir::Hidden);
            for (const QFileInfo &link : links) {
                if (!link.isSymLink() || shown.contains(link.absoluteFilePath())
                    || shown.contains(link.symLinkTarget()))
                    continue;
                QFile::remove(link.absoluteFilePath());
            }
        }
    }
};

} // namespace

std::unique_ptr<DesktopBackend> makeSwayBackend()
{
    return std::make_unique<SwayBackend>();
}
