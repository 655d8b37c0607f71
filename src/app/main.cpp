#include "app/QiroApp.h"
#include "app/SingleInstance.h"

#include "core/AppEnvironment.h"
#include "platform/QuitSignals.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qiro"));
    QApplication::setApplicationVersion(QStringLiteral(QIRO_VERSION));
    QApplication::setDesktopFileName(AppEnvironment::applicationId());
    // The program lives in the tray: closing the gallery does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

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
    parser.addOption(screenshot);
    parser.addOption(quitAfter);
    parser.process(app);

    // A second launch hands over to the running copy of this user, which
    // reopens its gallery, and ends.
    const SingleInstance::Location location = SingleInstance::defaultLocation();
    SingleInstance instance(location.socketPath, location.lockPath);
    if (!instance.claimOrHandOver())
        return 0;

    QiroApp::Options options;
    options.screenshotPath = parser.value(screenshot);
    bool ok = false;
    const int ms = parser.value(quitAfter).toInt(&ok);
    options.quitAfterMs = ok ? ms : -1;

    // A logout, kill or Ctrl-C quits as the tray's Quit does (a running
    // preview puts the pictures from before it back).
    QuitSignals quitSignals;
    QiroApp qiro(options);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &qiro,
                     [&qiro] { qiro.delegate().applicationShouldHandleReopen(); });
    return app.exec();
}
