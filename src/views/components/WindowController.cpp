#include "views/components/WindowController.h"

#include "core/Logging.h"

#include <QQmlComponent>
#include <QQmlEngine>

QPointer<WindowController> WindowController::s_shared;

WindowController::WindowController(QQmlEngine &engine, QObject *parent) : QObject(parent), m_engine(engine)
{
    s_shared = this;
}

WindowController::~WindowController()
{
    for (Entry &entry : m_windows)
        delete entry.window.data();
}

WindowController *WindowController::shared()
{
    return s_shared.data();
}

void WindowController::addWindow(const QString &id, const QUrl &source)
{
    m_windows[id].source = source;
}

QQuickWindow *WindowController::builtWindow(const QString &id) const
{
    const auto it = m_windows.constFind(id);
    return it == m_windows.constEnd() ? nullptr : it->window.data();
}

QQuickWindow *WindowController::window(const QString &id)
{
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return nullptr;
    if (!it->window) {
        QQmlComponent component(&m_engine, it->source);
        QObject *root = component.isReady() ? component.create() : nullptr;
        it->window = qobject_cast<QQuickWindow *>(root);
        if (!it->window) {
            delete root;
            qCWarning(lcViews).noquote() << "window" << id << "did not build:" << component.errorString();
        }
    }
    return it->window.data();
}

void WindowController::bringToFront(QWindow *window)
{
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->raise();
    window->requestActivate();
}

void WindowController::openWindow(const QString &id)
{
    QQuickWindow *shown = window(id);
    if (!shown)
        return;
    if (!shown->isVisible())
        shown->show();
    bringToFront(shown);
}

void WindowController::raiseWindow(const QString &id)
{
    QQuickWindow *shown = builtWindow(id);
    if (shown && shown->isVisible())
        bringToFront(shown);
}

std::function<void()> WindowController::opener(const QString &id)
{
    return [id] {
        if (WindowController *controller = shared())
            controller->openWindow(id);
    };
}
