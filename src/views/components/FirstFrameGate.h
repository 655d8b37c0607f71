#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

// Tells when a window's first frame is out of the way, so that what the
// window can show a moment later (a grid's cards) is made after it, in a
// stretch of the interface's thread of its own. `passed` turns true on a
// timer started as the first frame is drawn: it fires once that frame is
// done, and the timers that are due (a frame asked for) run in turn, so
// the first frame, the making of the later items and their own frame each
// hold the thread apart. `settled` turns true once that next frame is on
// screen too: what can wait longer (rows below the visible ones) waits for
// it.
class FirstFrameGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged FINAL)
    Q_PROPERTY(bool passed READ passed NOTIFY passedChanged FINAL)
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged FINAL)

public:
    explicit FirstFrameGate(QObject *parent = nullptr);

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    bool passed() const { return m_passed; }
    bool settled() const { return m_settled; }

signals:
    void windowChanged();
    void passedChanged();
    void settledChanged();

private:
    void pass();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frame;
    bool m_passed = false;
    bool m_settled = false;
};
