#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>
#include <QWindow>

// The shape of the preview panel's window on an X11 screen without a
// compositing manager: there a transparent window shows black around what
// it draws, so the window is cut to its capsule (QWindow::setMask) and the
// desktop shows around it. With a compositing manager (and on Wayland) the
// window keeps its whole area, shadow included. The shape is worked out
// again whenever the capsule's rectangle changes or the window is shown.
class PanelShape : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY changed)
    // The capsule: an item of the window whose ends are half circles.
    Q_PROPERTY(QQuickItem *capsuleItem READ capsule WRITE setCapsule NOTIFY changed)
    Q_PROPERTY(bool isShaped READ isShaped NOTIFY changed)

public:
    explicit PanelShape(QObject *parent = nullptr);

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    QQuickItem *capsule() const { return m_capsule; }
    void setCapsule(QQuickItem *capsule);
    // The capsule's rectangle in the window.
    QRectF capsuleRect() const;
    bool isShaped() const { return m_isShaped; }

    // Whether the window needs its shape: an X11 screen with no
    // compositing manager.
    static bool needsShape();
    // The capsule's area as a region of whole pixels.
    static QRegion capsuleRegion(const QRectF &capsule);

Q_SIGNALS:
    void changed();

private:
    void apply();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWindow> m_window;
    QPointer<QQuickItem> m_capsule;
    QList<QMetaObject::Connection> m_capsuleWatch;
    bool m_isShaped = false;
    // Whether the screen lacks a compositing manager, asked of the X server
    // when the window is set and at each show, not at each move.
    bool m_needsShape = false;
};
