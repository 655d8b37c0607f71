#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>

#include <functional>

class QQmlEngine;

// The program's windows, each known by an id: the one place that builds,
// opens, raises and remembers them, so an id never has a second window. The
// application makes the controller with its QML engine and declares each
// window's QML file; view models and the delegate reach it through shared().
class WindowController : public QObject
{
    Q_OBJECT

public:
    // The window ids.
    static inline const QString galleryID = QStringLiteral("gallery");
    static inline const QString popoverID = QStringLiteral("popover");
    static inline const QString previewID = QStringLiteral("preview");

    // Becomes the shared controller.
    explicit WindowController(QQmlEngine &engine, QObject *parent = nullptr);
    // Closes and deletes the windows it built.
    ~WindowController() override;

    // The controller of the run; null before the application made it and
    // after it is gone.
    static WindowController *shared();

    // Declares the window of an id: a QML file whose root object is a Window.
    void addWindow(const QString &id, const QUrl &source);

    // The window of an id, built hidden from its file the first time it is
    // asked for; null for an unknown id or a file that does not build (the
    // errors go to the log).
    QQuickWindow *window(const QString &id);
    // The window of an id when it has been built, else null.
    QQuickWindow *builtWindow(const QString &id) const;

    // Shows the window of an id (again, after it was closed), restores it
    // when minimised, brings it to the front and activates it.
    void openWindow(const QString &id);
    // Brings the window of an id to the front, restored when minimised, when
    // it is shown; a window that is not shown stays as it is.
    void raiseWindow(const QString &id);

    // Brings a window to the front, restored when minimised, and activates
    // it.
    static void bringToFront(QWindow *window);

    // An action that opens the window of an id through the shared
    // controller of the moment it runs (nothing when there is none).
    static std::function<void()> opener(const QString &id);

private:
    struct Entry
    {
        QUrl source;
        QPointer<QQuickWindow> window;
    };

    QQmlEngine &m_engine;
    QHash<QString, Entry> m_windows;

    static QPointer<WindowController> s_shared;
};
