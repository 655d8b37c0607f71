#include "app/QiroApp.h"
#include "app/SceneGraphChoice.h"
#include "app/SingleInstance.h"

#include "core/AppEnvironment.h"
#include "platform/QuitSignals.h"
#include "views/components/WindowController.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qiro"));
    QApplication::setApplicationVersion(QStringLiteral(QIRO_VERSION));
    QApplication::setDesktopFileName(AppEnvironment::applicationId());
    // The program lives in the tray: closing the gallery does not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // The controls keep Qiro's own look (Qt would pick Fusion here).
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Windows with a transparent colour (the preview panel around its
    // capsule) need an alpha channel, chosen before the first window.
    QQuickWindow::setDefaultAlphaBuffer(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Qiro desktop wallpapers"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the gallery window once its catalog is shown, then quit."),
        QStringLiteral("path"));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Quit after this many milliseconds."), QStringLiteral("ms"));
    const QCommandLineOption windowSize(
        QStringLiteral("window-size"),
        QStringLiteral("Open the gallery window (or the sheet of --show) at this size (1280x800)."),
        QStringLiteral("WxH"));
    const QCommandLineOption show(
        QStringLiteral("show"),
        QStringLiteral("The window --screenshot saves: gallery (the default), popover (opened as by a tray click), "
                       "preview (the panel of a preview of the first visible wallpaper), or the settings, social or "
                       "rules sheet, opened over the gallery at start; or the gallery in a state: a hovered card "
                       "(hover), a downloading one (download), the favourites (favorites), the imports (imported) or "
                       "a card's menu (menu)."),
        QStringLiteral("window"));
    parser.addOption(screenshot);
    parser.addOption(show);
    parser.addOption(quitAfter);
    parser.addOption(windowSize);
    parser.process(app);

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
            qCritical("qiro: --show takes gallery, popover, preview, settings, social, rules, hover, download, "
                      "favorites, imported or menu");
            return 2;
        }
    }
    if (parser.isSet(windowSize)) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
        const QRegularExpressionMatch size = pattern.match(parser.value(windowSize));
        if (!size.hasMatch()) {
            qCritical("qiro: --window-size takes WIDTHxHEIGHT, for example 1280x800");
            return 2;
        }
        options.windowSize = QSize(size.captured(1).toInt(), size.captured(2).toInt());
    }

    // A second launch hands over to the running copy of this user, which
    // reopens its gallery, and ends.
    const SingleInstance::Location location = SingleInstance::defaultLocation();
    SingleInstance instance(location.socketPath, location.lockPath);
    if (!instance.claimOrHandOver())
        return 0;

    // A logout, kill or Ctrl-C quits as the tray's Quit does (a running
    // preview puts the pictures from before it back).
    QuitSignals quitSignals;
    // The scene graph that suits this machine, before the first window.
    SceneGraphChoice::apply();
    QiroApp qiro(options);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &qiro,
                     [&qiro] { qiro.delegate().applicationShouldHandleReopen(); });
    return app.exec();
}
