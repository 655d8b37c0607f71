#pragma once

#include "platform/DesktopPictures.h"
#include "platform/DesktopRecord.h"
#include "platform/ProgramRunner.h"

#include <QDBusConnection>
#include <QProcessEnvironment>

#include <coroutine>
#include <deque>
#include <memory>

class DesktopBackend;
class Displays;

// The desktop pictures of this Linux session through one back-end:
//   gnome      gsettings org.gnome.desktop.background (picture-uri,
//              picture-uri-dark, picture-options); one picture for all
//              displays: different pictures are composed into one picture
//              spanning the displays ("spanned"). Follows a solar wallpaper
//              by itself through a timed background (the desktop's slideshow
//              XML) and an appearance wallpaper through picture-uri and
//              picture-uri-dark, when every display shows it.
//   plasma     org.kde.PlasmaShell.evaluateScript on the session bus, per
//              display; reads each display's picture back.
//   sway       swaymsg output NAME bg FILE fill, per display.
//   x11        xwallpaper --output NAME --zoom FILE, per display, after xrandr
//              shows the output connected.
//   recording  sets nothing; keeps what it is given (see DesktopRecord).
// Where the desktop cannot show a file (HEIC everywhere; anything but JPEG
// and PNG on sway and X11), it gets a JPEG of the frame, made once in the
// made-files folder. What was set is kept in a DesktopRecord, which answers
// for desktops that cannot be asked and maps what a desktop shows back to
// the file it was given.
//
// The back-end is the setting config.desktopBackend when it names one, else
// chosen from the session (DesktopRules::chooseBackend). Without one every
// operation fails with DesktopError::noDesktop.
class LinuxDesktopPictures final : public DesktopPictures
{
    Q_OBJECT

public:
    // What the back-ends run in: the environment of the desktop's programs
    // and the session bus. Tests give a private bus, configuration folder or
    // PATH.
    struct Environment
    {
        QProcessEnvironment processes = QProcessEnvironment::systemEnvironment();
        QDBusConnection bus = QDBusConnection::sessionBus();
    };

    // The back-end of the setting and this session.
    explicit LinuxDesktopPictures(Displays &displays, QObject *parent = nullptr);
    // A given back-end (nothing: none) in a given environment.
    LinuxDesktopPictures(Displays &displays, std::optional<DesktopBackendKind> backend, Environment environment,
                         QObject *parent = nullptr);
    ~LinuxDesktopPictures() override;

    // config.desktopBackend, else the session of this process.
    static std::optional<DesktopBackendKind> configuredBackend();

    std::optional<DesktopBackendKind> backendKind() const;

    QString backendName() const override;
    DesktopCapabilities capabilities() const override;
    QCoro::Task<std::optional<QiroError>> setPicture(QList<DisplayInfo> displays, QString file, int frame = 0) override;
    QCoro::Task<std::optional<QString>> currentPicture(DisplayInfo display) override;
    bool followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays) const override;
    QCoro::Task<std::optional<QiroError>> setDynamicPicture(QList<DisplayInfo> displays,
                                                            DynamicDesktopPicture picture) override;
    QStringList filesInUse() const override;
    void setDerivedFilesFolder(const QString &folder) override;
    QString derivedFilesFolder() const;

private:
    // The record of what was set; a damaged one moved aside is told.
    DesktopRecord loadRecord() const;

    // The connected displays, or `displays` when none are known.
    QList<DisplayInfo> connectedOr(const QList<DisplayInfo> &displays) const;

    // One operation at a time, in the order they were asked for.
    struct Turn
    {
        LinuxDesktopPictures &owner;
        bool await_ready();
        void await_suspend(std::coroutine_handle<> waiting);
        void await_resume() {}
    };
    struct TurnEnd
    {
        LinuxDesktopPictures &owner;
        ~TurnEnd();
    };
    Turn turn() { return Turn{*this}; }
    void passTurn();

    Displays &m_displays;
    Environment m_environment;
    ProgramRunner m_programs;
    std::unique_ptr<DesktopBackend> m_backend;
    QString m_derivedFolder;
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};
