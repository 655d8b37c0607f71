#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

// The application delegate: keeps the action that opens the gallery window
// (stored by the gallery view each time it is shown, and by the tray popover
// before it reopens the gallery) and brings the gallery back when the program
// is launched again or the popover asks for it. The windows themselves are
// the window controller's (WindowController).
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

    // Brings a shown gallery window to the front (restoring it when
    // minimised), then runs openGalleryWindow when set, which opens it.
    void reopenGallery();

    // The engine text the launch event carries: the stored "engineMode_v2"
    // text as it is, or "macos_native" when none is stored.
    static QString launchEngineMode();

private:
    static QPointer<QiroAppDelegate> s_shared;
};
