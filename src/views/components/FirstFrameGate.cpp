#include "views/components/FirstFrameGate.h"

#include <QTimer>

FirstFrameGate::FirstFrameGate(QObject *parent) : QObject(parent) {}

void FirstFrameGate::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    QObject::disconnect(m_frame);
    m_window = window;
    emit windowChanged();
    if (!window || m_passed)
        return;
    // Emitted on this thread, by every render loop, once the frame's items
    // are polished and before it is drawn.
    m_frame = connect(window, &QQuickWindow::afterAnimating, this, [this] {
        QObject::disconnect(m_frame);
        // A timer, not a posted call: posted calls run before the timers
        // already due, the heartbeat of a waiting frame among them.
        QTimer::singleShot(1, this, &FirstFrameGate::pass);
    });
}

void FirstFrameGate::pass()
{
    if (std::exchange(m_passed, true))
        return;
    emit passedChanged();
    if (!m_window)
        return;
    // The frame that shows what was made on passing.
    m_frame = connect(
        m_window, &QQuickWindow::frameSwapped, this,
        [this] {
        QObject::disconnect(m_frame);
        if (!std::exchange(m_settled, true))
            emit settledChanged();
        },
        Qt::QueuedConnection);
    m_window->update();
}
