#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUrl>

#include <functional>
#include <optional>

class QQmlEngine;

// The program's windows, each known by an id: the one place that builds,
// opens, raises, closes and remembers them, so an id never has a second
// window. The application makes the controller with its QML engine and
// declares each window: its QML file and how its view model is made.
//
// A window is built from its file with a new view model as the required
// initial property `model` (`Window { required property GalleryViewModel
// model }`). A sheet (a window presented with a transient parent) gets that
// parent and Qt.WindowModal, opens centred on it and closes with it, also a
// sheet over a sheet. A window that is closed (its close button, close())
// is destroyed with its view model, and closed(id) tells it: the next
// present() builds both anew. Hiding a window (the preview panel hides the
// gallery) keeps it, and it shows again where it was, however it is shown.
class WindowController : public QObject
{
    Q_OBJECT

public:
    // The window ids.
    static inline const QString galleryID = QStringLiteral("gallery");
    static inline const QString popoverID = QStringLiteral("popover");
    static inline const QString previewID = QStringLiteral("preview");
    static inline const QString settingsID = QStringLiteral("settings");
    static inline const QString rulesID = QStringLiteral("rules");
    static inline const QString socialID = QStringLiteral("social");

    // Becomes the shared controller; its engine gets the symbol images
    // (SymbolImageProvider).
    explicit WindowController(QQmlEngine &engine, QObject *parent = nullptr);
    // Closes and deletes the windows it built and their view models.
    ~WindowController() override;

    // The controller of the run; null before the application made it and
    // after it is gone.
    static WindowController *shared();

    // Makes the view model of a window each time the window is built; the
    // controller owns it until the window is destroyed.
    using ModelFactory = std::function<QObject *()>;
    // Declares the window of an id: a QML file whose root object is a
    // Window, and its view model (none: the file has no `model`).
    void addWindow(const QString &id, const QUrl &source, ModelFactory makeModel = {});

    // The window of an id, built hidden when it is not built yet; null for
    // an unknown id or a file that does not build (the errors go to the log).
    QQuickWindow *window(const QString &id);
    // The window of an id when it is built, else null; and its view model.
    QQuickWindow *builtWindow(const QString &id) const;
    QObject *model(const QString &id) const;

    // The one way a window opens. A window that is built is shown again when
    // hidden, restored when minimised and brought to the front. Otherwise it
    // is built with a new view model; with a transient parent it becomes a
    // sheet of that window (modal to it, centred on it, closed with it);
    // then it is shown and brought to the front. Returns the window, or
    // null when it cannot be built.
    QQuickWindow *present(const QString &id, QWindow *transientParent = nullptr);
    // Presents a sheet that lays itself out as if its parent were
    // `parentSize` large, whatever the parent's own size (the settings sheet
    // shows the rules sheet as over a 1280 x 820 gallery). A view model
    // factory reads that size from sheetParentSize() while the sheet is
    // built; an open sheet is only raised.
    QQuickWindow *present(const QString &id, QWindow *transientParent, QSize parentSize);
    // The parent size named by the present() that is building a window at
    // this moment; invalid at any other time.
    QSize sheetParentSize() const { return m_sheetParentSize; }
    // Closes the window of an id as its close button would (its sheets
    // first); nothing when it is not built.
    void close(const QString &id);
    // Brings the window of an id to the front, restored when minimised, when
    // it is shown; a window that is not shown stays as it is.
    void raiseWindow(const QString &id);

    // Brings a window to the front, restored when minimised, and activates
    // it.
    static void bringToFront(QWindow *window);

    // An action that presents the window of an id through the shared
    // controller of the moment it runs (nothing when there is none).
    static std::function<void()> opener(const QString &id);

    // "QiroOpenAutoRotateRules": asks the gallery to show the rules sheet.
    // An open gallery hears it through rulesRequested(); while no gallery
    // is built the request waits for the next one, which takes it with
    // takeRulesRequest() when it is made.
    void requestRules();
    bool takeRulesRequest();

Q_SIGNALS:
    // The window of an id was closed and is being destroyed with its view
    // model.
    void closed(const QString &id);
    void rulesRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QUrl source;
        ModelFactory makeModel;
        QPointer<QQuickWindow> window;
        QPointer<QObject> model;
        // Where the window was when it was last hidden: it comes back there
        // (a window manager would place a window shown again anew).
        std::optional<QPoint> hiddenAt;
    };

    QQuickWindow *build(Entry &entry, const QString &id);
    // Closes the sheets of a window, then destroys it and its view model.
    void tearDown(const QString &id);
    QString idOf(const QObject *window) const;

    QQmlEngine &m_engine;
    QHash<QString, Entry> m_windows;
    bool m_rulesPending = false;
    QSize m_sheetParentSize;

    static QPointer<WindowController> s_shared;
};
