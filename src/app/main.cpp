#include "app/QiroApp.h"
#include "app/SceneGraphChoice.h"
#include "app/SingleInstance.h"
#include "app/StartupFeedback.h"

#include "core/AppEnvironment.h"
#include "core/FreedMemory.h"
#include "platform/QuitSignals.h"
#include "views/components/WindowController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextStream>

#include <fontconfig/fontconfig.h>

#include <optional>
#include <thread>

namespace {

// The command line. Qt's own options (-platform, -style, ...) are taken by
// QApplication before this parser sees the arguments.
struct CommandLine
{
    QCommandLineParser parser;
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the gallery window once its catalog is shown, then quit."),
        QStringLiteral("path")};
    QCommandLineOption quitAfter{QStringLiteral("quit-after"), QStringLiteral("Quit after this many milliseconds."),
                                 QStringLiteral("ms")};
    QCommandLineOption windowSize{
        QStringLiteral("window-size"),
        QStringLiteral("Open the gallery window (or the sheet of --show) at this size (1280x800)."),
        QStringLiteral("WxH")};
    QCommandLineOption show{
        QStringLiteral("show"),
        QStringLiteral("The window --screenshot saves: gallery (the default), popover (opened as by a tray click), "
                       "preview (the panel of a preview of the first visible wallpaper), or the settings, social or "
                       "rules sheet, opened over the gallery at start; or the gallery in a state: a hovered card "
                       "(hover), a downloading one (download), the favourites (favorites), the imports (imported) or "
                       "a card's menu (menu)."),
        QStringLiteral("window")};

    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("Qiro desktop wallpapers. Started again while it runs, it brings the running copy's "
                           "gallery forward. Ctrl+Q quits."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(screenshot);
        parser.addOption(show);
        parser.addOption(quitAfter);
        parser.addOption(windowSize);
    }
};

// Wrong usage: the reason and the usage on stderr, exit status 2.
int usageError(const CommandLine &line, const QString &reason)
{
    QTextStream err(stderr);
    err << "qiro: " << reason << "\n\n" << line.parser.helpText();
    err.flush();
    return 2;
}

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Qiro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QIRO_VERSION));
}

// --help and --version answer without a display: they are looked for before
// the application connects to one.
std::optional<int> answerWithoutDisplay(int argc, char **argv)
{
    static const QList<QByteArray> asks{"-h", "--help", "-?", "--help-all", "-v", "--version"};
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i)
        asked = asks.contains(QByteArray(argv[i]));
    if (!asked)
        return std::nullopt;
    QCoreApplication core(argc, argv);
    setApplicationNames();
    CommandLine line;
    // process() prints the help or the version to stdout and exits 0; a
    // wrong option beside them is a usage error.
    if (!line.parser.parse(core.arguments()))
        return usageError(line, line.parser.errorText());
    line.parser.process(core.arguments());
    return 0;
}

// A later launch's activation token, for the window that comes forward now:
// a Wayland compositor lets a window activated with it take the focus from
// whatever the user was doing when they started Qiro (without it, GNOME only
// says that Qiro is ready). Qt hands it over at the window's next activation.
void passOnActivationToken(const QString &token)
{
    if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
}

// Fontconfig reads its configuration files and font caches (tens of
// milliseconds) the first time a font is asked for, which is while the
// gallery's first frame is made. Read on a thread of its own from the start,
// it is ready by then; fontconfig takes whichever configuration is loaded
// first, so the GUI thread asking meanwhile loses nothing.
void readFontconfig()
{
    FcInit();
}

// Libraries the gallery's start loads one after the other, loaded ahead on
// a thread of their own once the application exists, while it makes its
// services:
// - the first picture read through Qt's image plugins (the hero's shadow,
//   the brand logos) has every image format plugin loaded to list what they
//   read (tens of libraries, with their own dependencies); the plugins serve
//   any thread;
// - the QML plugins of the modules the gallery imports, which the engine's
//   loader thread would otherwise link while the window waits for its file.
//   (Loading a library twice only counts it; a missing one is skipped.)
void loadPluginsAhead()
{
    QImageReader::supportedImageFormats();
    const QDir imports(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    for (const char *module : {"QtQml/WorkerScript", "QtQuick/Window", "QtQuick/Templates"}) {
        const QDir folder(imports.filePath(QString::fromLatin1(module)));
        for (const QString &plugin : folder.entryList({QStringLiteral("*.so")}, QDir::Files))
            QPluginLoader(folder.filePath(plugin)).load();
    }
}

} // namespace

int main(int argc, char **argv)
{
    mapLargeBlocksApart();
    if (const std::optional<int> answered = answerWithoutDisplay(argc, argv))
        return *answered;
    // The launcher's X11 startup id, which Qt takes out of the environment
    // when it connects to the display.
    const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    // The OpenGL probe of the scene graph choice, forked while the program
    // still has one thread; it runs while the application is made.
    SceneGraphChoice::EarlyProbe earlyProbe;
    // Each warm-up thread is joined when main returns.
    const std::jthread fontconfig(readFontconfig);

    QApplication app(argc, argv);
    const std::jthread plugins(loadPluginsAhead);
    setApplicationNames();
    QApplication::setDesktopFileName(AppEnvironment::applicationId());
    // The program lives in the tray: closing the gallery does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The controls keep Qiro's own look (Qt would pick Fusion here).
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Windows with a transparent colour (the preview panel around its
    // capsule) need an alpha channel, chosen before the first window.
    QQuickWindow::setDefaultAlphaBuffer(true);

    CommandLine line;
    QCommandLineParser &parser = line.parser;
    if (!parser.parse(app.arguments()))
        return usageError(line, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(line, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    const QCommandLineOption &screenshot = line.screenshot, &quitAfter = line.quitAfter, &windowSize = line.windowSize,
                             &show = line.show;

    QiroApp::Options options;
    options.screenshotPath = parser.value(screenshot);
    bool ok = false;
    const int ms = parser.value(quitAfter).toInt(&ok);
    options.quitAfterMs = ok ? ms : -1;
    if (parser.isSet(show)) {
        options.show = parser.value(show);
        if (!QStringList{QStringLiteral("gallery"), QStringLiteral("popover"), QStringLiteral("preview"),
                         QStringLiteral("settings"), QStringLiteral("social"), QStringLiteral("rules")}
                 .contains(options.show)
            && !QiroApp::showStates.contains(options.show)) {
            return usageError(line, QStringLiteral("--show takes gallery, popover, preview, settings, social, rules, "
                                                   "hover, download, favorites, imported or menu"));
        }
    }
    if (parser.isSet(windowSize)) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const QRegularExpressionMatch size = pattern.match(parser.value(windowSize));
        if (!size.hasMatch()) {
            return usageError(line, QStringLiteral("--window-size takes WIDTHxHEIGHT, for example 1280x800"));
        }
        options.windowSize = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    }

    // A second launch hands over to the running copy of this user, which
    // reopens its gallery, and ends.
    const SingleInstance::Location location = SingleInstance::defaultLocation();
    SingleInstance instance(location.socketPath, location.lockPath);
    if (!instance.claimOrHandOver()) {
        earlyProbe.discard();
        // This launch shows no window: the launcher's busy feedback ends here.
        StartupFeedback::endForThisLaunch(startupId);
        return 0;
    }

    // A logout, kill or Ctrl-C quits as the tray's Quit does (a running
    // preview puts the pictures from before it back).
    QuitSignals quitSignals;
    // The scene graph that suits this machine, chosen before the first
    // window, once the application has made its services.
    options.beforeFirstWindow = [&earlyProbe] { SceneGraphChoice::apply(&earlyProbe); };
    QiroApp qiro(options);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &qiro, [&qiro](const QString &token) {
        passOnActivationToken(token);
        qiro.delegate().applicationShouldHandleReopen();
    });
    return app.exec();
}
