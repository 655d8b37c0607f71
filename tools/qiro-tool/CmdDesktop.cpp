// "desktop ..." commands: the desktop-picture layer by hand, for checks.
#include "Tool.h"

#include "platform/Displays.h"
#include "platform/LinuxDesktopPictures.h"

#include <QFileInfo>

#include <memory>

using namespace tool;

namespace {

// The desktop pictures of --backend NAME when given, else of the setting and
// the session. Sets `error` for an unknown name.
std::unique_ptr<LinuxDesktopPictures> desktopFor(QStringList &args, Displays &displays, QString *error)
{
    // Takes the option and its value out of args, so callers can judge what remains as positional
    // arguments.
    const QString name = takeOption(args, QStringLiteral("--backend"));
    // With no name the one-argument constructor is used, which leaves the choice of back-end to
    // the class.
    if (name.isEmpty())
        return std::make_unique<LinuxDesktopPictures>(displays);
    const auto kind = fromRawValue<DesktopBackendKind>(name);
    if (!kind) {
        *error = QStringLiteral("unknown back-end %1 (gnome, plasma, sway, x11, recording)").arg(name);
        return nullptr;
    }
    // The named kind is passed on explicitly, so it is used in place of the setting.
    return std::make_unique<LinuxDesktopPictures>(displays, kind, LinuxDesktopPictures::Environment{});
}

// The displays that --screen NAME names (by connector or name), else all.
QList<DisplayInfo> chosenDisplays(QStringList &args, const Displays &displays, QString *error)
{
    const QString screen = takeOption(args, QStringLiteral("--screen"));
    // May be empty when no display is connected. That is not treated as an error here; each
    // command decides what an empty list means.
    const QList<DisplayInfo> all = displays.displays();
    if (screen.isEmpty())
        return all;
    // The first match wins, so the result holds at most one display even if two share a name.
    for (const DisplayInfo &display : all) {
        if (display.connector == screen || display.name == screen)
            return {display};
    }
    *error = QStringLiteral("no display %1").arg(screen);
    // The list is empty in this case as well, so callers have to look at the error text to tell an
    // unknown name from a machine without displays.
    return {};
}

// desktopFor() and chosenDisplays() together; no desktop when either fails.
std::pair<std::unique_ptr<LinuxDesktopPictures>, QList<DisplayInfo>>
desktopAndDisplays(QStringList &args, Displays &displays, QString *error)
{
    // Runs before the displays are chosen, so when both names are wrong the message is about the
    // back-end.
    auto desktop = desktopFor(args, displays, error);
    if (!desktop)
        return {};
    QList<DisplayInfo> chosen = chosenDisplays(args, displays, error);
    // Tests the text and not the list, since an empty list is valid. This relies on the caller
    // passing in an empty error string.
    if (!error->isEmpty())
        return {};
    // Both are moved: a unique_ptr cannot be copied, and the list is not needed here any more.
    return {std::move(desktop), std::move(chosen)};
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

ToolCommand backend("desktop backend", "[--backend NAME]  prints the desktop-picture back-end and what it can do",
                    [](const QStringList &input) {
    QStringList args = input;
    // Declared before the desktop object, which is built with a reference to it, so it is
    // destroyed after that object. Keep this order in the other commands too.
    LinuxDisplays displays;
    QString error;
    const auto desktop = desktopFor(args, displays, &error);
    if (!desktop)
        return fail(error);
    // Comes after desktopFor() has removed --backend; anything left over is an argument this
    // command does not know.
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: desktop backend [--backend NAME]"));
    const DesktopCapabilities caps = desktop->capabilities();
    out() << "backend " << desktop->backendName() << '\n'
          << "perDisplay " << yesNo(caps.perDisplay) << '\n'
          << "readsBack " << yesNo(caps.readsBack) << '\n'
          << "showsHeic " << yesNo(caps.showsHeic) << '\n'
          << "followsDay " << yesNo(caps.followsDay) << '\n'
          << "followsAppearance " << yesNo(caps.followsAppearance) << '\n';
    return 0;
});

ToolCommand set("desktop set",
                "FILE [--screen NAME] [--frame N] [--backend NAME]  sets the picture of every display "
                "(or of one, by connector or name)",
                [](const QStringList &input) {
    QStringList args = input;
    LinuxDisplays displays;
    QString error;
    // Takes out --backend and --screen; --frame follows below, and only then can the remaining
    // arguments be counted.
    const auto [desktop, chosen] = desktopAndDisplays(args, displays, &error);
    if (!desktop)
        return fail(error);
    bool frameOk = true;
    // The default "0" goes through the same parsing as a given value. Text such as "abc" sets
    // frameOk to false and leads to the usage message.
    const int frame = takeOption(args, QStringLiteral("--frame"), QStringLiteral("0")).toInt(&frameOk);
    if (args.size() != 1 || !frameOk)
        return fail(QStringLiteral("usage: desktop set FILE [--screen NAME] [--frame N] [--backend NAME]"));
    // Reached when no --screen was given and no display exists; an unknown --screen name has
    // already failed above.
    if (chosen.isEmpty())
        return fail(QStringLiteral("no display"));
    // The path is made absolute, so it no longer depends on the directory the tool was started in.
    // waitFor() runs the event loop until the task is done, and an empty result means success.
    const std::optional<QiroError> failure =
        QCoro::waitFor(desktop->setPicture(chosen, QFileInfo(args[0]).absoluteFilePath(), frame));
    if (failure)
        return fail(failure->description);
    return 0;
});

ToolCommand get("desktop get", "[--screen NAME] [--backend NAME]  prints each display's connector and picture",
                [](const QStringList &input) {
    QStringList args = input;
    LinuxDisplays displays;
    QString error;
    const auto [desktop, chosen] = desktopAndDisplays(args, displays, &error);
    if (!desktop)
        return fail(error);
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: desktop get [--screen NAME] [--backend NAME]"));
    for (const DisplayInfo &display : chosen) {
        // Pictures are read one display after another. An unknown picture prints as none and does
        // not stop the loop or change the exit code; without displays nothing is printed.
        const std::optional<QString> picture = QCoro::waitFor(desktop->currentPicture(display));
        out() << display.connector << '\t' << picture.value_or(QStringLiteral("none")) << '\n';
    }
    return 0;
});

} // namespace
