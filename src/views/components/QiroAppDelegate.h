#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QWindow;

// The application delegate: keeps the action that opens the gallery window
// (stored by the gallery view each time it is shown, and by the tray popover
// before it reopens the gallery) and brings the gallery back when the program
// is launched again or the popover asks for it.
class QiroAppDelegate : public QObject
{
    Q_OBJECT

public:
    explicit QiroAppDelegate(QObject *parent = nullptr);
    ~QiroAppDelegate() override;

    // The running delegate, set when launching is about to finish; null
    // before that and after the delegate is gone.
    static QiroAppDelegate *shared();

    // Opens the gallery window; each assignment replaces the previous one.
    std::function<void()> openGalleryWindow;

    // Makes this the shared delegate.
    void applicationWillFinishLaunching();
    // Asks for the once-a-day launch event with the saved engine mode.
    void applicationDidFinishLaunching();
    // A second launch of the program (the Dock click of other desktops).
    bool applicationShouldHandleReopen();

    // Brings the gallery window to the front (restoring it when minimised),
    // then runs openGalleryWindow when set, then activates the application.
    void reopenGallery();

    // The gallery window among top-level windows in application order: the
    // first whose identifier (object name) contains "gallery" or whose title
    // is exactly "Qiro"; null when there is none.
    static QWindow *findGalleryWindow(const QList<QWindow *> &windows);

    // The engine text the launch event carries: the stored "engineMode_v2"
    // text as it is, or "macos_native" when none is stored.
    static QString launchEngineMode();

private:
    static QPointer<QiroAppDelegate> s_shared;
};
