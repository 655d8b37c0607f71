/*
 * Keeps one entry per declared id and builds its window only when window() or present() asks for
 * it. Both go through build(), which installs this object as the window's event filter. From then
 * on the filter drives the rest: it keeps the position across a hide, and after a Close event it
 * queues the check that leads to tearDown(). tearDown() empties the entry but leaves its source
 * and factory, so the same id can be built again; an id has to pass through addWindow() before
 * anything opens for it.
 */
#include "views/components/WindowController.h"

#include "core/FreedMemory.h"
#include "core/Logging.h"
#include "views/components/SymbolImageProvider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>
#include <QTimer>

#ifdef __GLIBC__
#endif

// Turns null by itself when the controller is destroyed, so the destructor does not reset it.
QPointer<WindowController> WindowController::s_shared;

WindowController::WindowController(QQmlEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    s_shared = this;
    SymbolImageProvider::install(engine);
}

WindowController::~WindowController()
{
    // No window is looked up while the windows go: one being destroyed is
    // hidden once more after its Qt Quick part has gone.
    for (Entry &entry : m_windows) {
        // A pass of its own: no delete in the next loop can then send an event to a window that
        // still has the filter.
        if (entry.window)
            entry.window->removeEventFilter(this);
    }
    for (Entry &entry : m_windows) {
        delete entry.window.data();
        delete entry.model.data();
    }
}

WindowController *WindowController::shared()
{
    return s_shared.data();
}

void WindowController::addWindow(const QString &id, const QUrl &source, ModelFactory makeModel)
{
    // Declaring an id again replaces only the source and the factory; a window already built stays
    // until it is closed.
    Entry &entry = m_windows[id];
    entry.source = source;
    entry.makeModel = std::move(makeModel);
}

QQuickWindow *WindowController::builtWindow(const QString &id) const
{
    const auto it = m_windows.constFind(id);
    return it == m_windows.constEnd() ? nullptr : it->window.data();
}

QObject *WindowController::model(const QString &id) const
{
    const auto it = m_windows.constFind(id);
    return it == m_windows.constEnd() || !it->window ? nullptr : it->model.data();
}

QQuickWindow *WindowController::build(Entry &entry, const QString &id)
{
    QObject *model = entry.makeModel ? entry.makeModel() : nullptr;
    QVariantMap initial;
    if (model)
        initial.insert(QStringLiteral("model"), QVariant::fromValue(model));
    QQmlComponent component(&m_engine, entry.source);
    QObject *root = component.isReady() ? component.createWithInitialProperties(initial) : nullptr;
    // The cast of a null root is null too, so a file with errors, a failed creation and a root
    // that is no window all end in the branch below. The entry is still untouched there, and the
    // next call tries again.
    auto *window = qobject_cast<QQuickWindow *>(root);
    if (!window) {
        delete root;
        delete model;
        qCWarning(lcViews).noquote() << "window" << id << "did not build:" << component.errorString();
        return nullptr;
    }
    entry.window = window;
    entry.model = model;
    window->installEventFilter(this);
    return window;
}

QQuickWindow *WindowController::window(const QString &id)
{
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return nullptr;
    return it->window ? it->window.data() : build(*it, id);
}

QQuickWindow *WindowController::present(const QString &id, QWindow *transientParent)
{
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return nullptr;
    QQuickWindow *window = it->window.data();
    // The transient parent counts only while the window is built here; a window that exists keeps
    // its parent, modality and place.
    if (!window) {
        window = build(*it, id);
        if (!window)
            return nullptr;
        if (transientParent) {
            window->setTransientParent(transientParent);
            window->setModality(Qt::WindowModal);
            // Centred on the parent, and kept on the parent's screen (a
            // gallery larger than a small screen reaches past its edge).
            const QRect parent = transientParent->geometry();
            QPoint at(parent.x() + (parent.width() - window->width()) / 2,
                      parent.y() + (parent.height() - window->height()) / 2);
            if (QScreen *screen = transientParent->screen()) {
                const QRect area = screen->availableGeometry();
                // QRect::right() is the last column inside, hence the + 1: on a screen from 0 to
                // 1365 a 600 wide sheet starts at 766 at most. The outer max wins, so a sheet
                // wider than the screen starts at its left edge.
                at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - window->width())));
                at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - window->height())));
            }
            window->setPosition(at);
        }
    }
    if (!window->isVisible())
        window->show();
    bringToFront(window);
    return window;
}

QQuickWindow *WindowController::present(const QString &id, QWindow *transientParent, QSize parentSize)
{
    // The former size is put back rather than cleared, so a factory that itself presents a sheet
    // still reads its own size afterwards.
    const QSize previous = std::exchange(m_sheetParentSize, parentSize);
    QQuickWindow *window = present(id, transientParent);
    m_sheetParentSize = previous;
    return window;
}

void WindowController::close(const QString &id)
{
    // Only asks the window. The teardown is queued by the filter, so right after this call
    // builtWindow() can still return it.
    if (QQuickWindow *window = builtWindow(id))
        window->close();
}

void WindowController::raiseWindow(const QString &id)
{
    QQuickWindow *shown = builtWindow(id);
    if (shown && shown->isVisible())
        bringToFront(shown);
}

void WindowController::bringToFront(QWindow *window)
{
    // Only the minimised bit is cleared: a window that was also maximised comes back maximised.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
}

std::function<void()> WindowController::opener(const QString &id)
{
    return [id] {
        if (WindowController *controller = shared())
            controller->present(id);
    };
}

void WindowController::requestRules()
{
    // A built gallery gets the signal even when hidden. Otherwise a flag is set, so several
    // requests before the next gallery count as one.
    if (builtWindow(galleryID)) {
        Q_EMIT rulesRequested();
        return;
    }
    m_rulesPending = true;
}

bool WindowController::takeRulesRequest()
{
    return std::exchange(m_rulesPending, false);
}

QString WindowController::idOf(const QObject *window) const
{
    for (auto it = m_windows.constBegin(); it != m_windows.constEnd(); ++it) {
        if (it->window == window)
            return it.key();
    }
    return {};
}

bool WindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide || event->type() == QEvent::Show) {
        auto *window = qobject_cast<QWindow *>(watched);
        const auto it = m_windows.find(idOf(watched));
        if (window && it != m_windows.end()) {
            // Show takes the stored place out, so each hide is answered once; the first show finds
            // none and keeps the position set by present().
            if (event->type() == QEvent::Hide)
                it->hiddenAt = window->position();
            else if (const std::optional<QPoint> place = std::exchange(it->hiddenAt, std::nullopt))
                window->setPosition(*place);
        }
    }
    if (event->type() == QEvent::Close) {
        // Whether the window really closes shows once the event is handled
        // (its QML may refuse it); it is then hidden.
        QPointer<QObject> window(watched);
        QMetaObject::invokeMethod(
            this,
            [this, window] {
            auto *shown = qobject_cast<QWindow *>(window.data());
            if (shown && !shown->isVisible()) {
                const QString id = idOf(shown);
                if (!id.isEmpty())
                    tearDown(id);
            }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void WindowController::tearDown(const QString &id)
{
    const auto it = m_windows.find(id);
    if (it == m_windows.end() || !it->window)
        return;
    QQuickWindow *window = it->window.data();
    // Its sheets close with it.
    for (auto sheet = m_windows.begin(); sheet != m_windows.end(); ++sheet) {
        if (sheet->window && sheet->window->transientParent() == window) {
            sheet->window->close();
            // The recursion reaches sheets over sheets. tearDown() itself neither inserts nor
            // removes entries, so the iterator stays valid. The check queued by the close() above
            // later finds no id for the sheet and does nothing.
            tearDown(sheet.key());
        }
    }
    QObject *model = it->model.data();
    // The entry is emptied before closed() goes out, so a slot that presents the id again gets a
    // new window and not the dying one. Without the filter, the hide() below records no position.
    it->window = nullptr;
    it->model = nullptr;
    it->hiddenAt.reset(); // a window built anew is placed anew
    window->removeEventFilter(this);
    window->hide();
    // The window first, then the model its bindings read.
    window->deleteLater();
    if (model)
        model->deleteLater();
    // Once both are gone (an OpenGL window's render thread ends with it),
    // what they held goes back: the engine's components no window uses, the
    // script heap, and the free pages of the C heaps (each render thread grew
    // its own).
    QTimer::singleShot(500, this, [this] {
        m_engine.trimComponentCache();
        m_engine.collectGarbage();
        releaseFreedMemorySoon();
    });
    Q_EMIT closed(id);
}

#include "moc_WindowController.cpp"
