/*
 * Cuts a window to the outline of its capsule item when no compositing manager runs on X11. A new
 * window or capsule, a change of the capsule's geometry and the window's Show event all lead to
 * apply(), which sets or clears the mask from the capsule's rectangle and the cached m_needsShape.
 * That answer is refreshed only when a window is set or shown.
 */
#include "views/preview/PanelShape.h"

#include "platform/X11Connection.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>

PanelShape::PanelShape(QObject *parent) : QObject(parent) {}

void PanelShape::setWindow(QWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    // Has to come before apply(), which reads the cached answer; without a window the X server is
    // not asked.
    m_needsShape = m_window && needsShape();
    apply();
    Q_EMIT changed();
}

void PanelShape::setCapsule(QQuickItem *capsule)
{
    if (capsule == m_capsule)
        return;
    for (const QMetaObject::Connection &watch : std::as_const(m_capsuleWatch))
        disconnect(watch);
    m_capsuleWatch.clear();
    m_capsule = capsule;
    if (capsule) {
        for (auto signal :
             {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged, &QQuickItem::heightChanged})
            m_capsuleWatch.append(connect(capsule, signal, this, &PanelShape::apply));
    }
    apply();
    Q_EMIT changed();
}

QRectF PanelShape::capsuleRect() const
{
    if (!m_capsule)
        return {};
    return m_capsule->mapRectToScene(QRectF(0, 0, m_capsule->width(), m_capsule->height()));
}

bool PanelShape::needsShape()
{
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>".
    xcb_connection_t *connection = X11Connection::application();
    // Without an X connection the answer is false and the window stays unmasked.
    return connection && X11Connection::selectionOwner(connection, "_NET_WM_CM_S0") == XCB_WINDOW_NONE;
}

QRegion PanelShape::capsuleRegion(const QRectF &capsule)
{
    if (capsule.isEmpty())
        return {};
    QPainterPath path;
    // Half the shorter side makes the ends full half circles: 200 by 40 gives a radius of 20.
    const qreal radius = std::min(capsule.width(), capsule.height()) / 2;
    path.addRoundedRect(capsule, radius, radius);
    // A region is made of whole pixels, so the curve's points are rounded and the edge is hard.
    return QRegion(path.toFillPolygon().toPolygon());
}

void PanelShape::apply()
{
    if (!m_window)
        return;
    const QRectF capsule = capsuleRect();
    // An empty capsule leaves the window whole instead of masking all of it away.
    const bool shaped = !capsule.isEmpty() && m_needsShape;
    if (shaped)
        m_window->setMask(capsuleRegion(capsule));
    else if (!m_window->mask().isEmpty())
        m_window->setMask(QRegion());
    // Emitted only when the state flips; a capsule that just moves or grows renews the mask
    // silently.
    if (shaped != m_isShaped) {
        m_isShaped = shaped;
        Q_EMIT changed();
    }
}

bool PanelShape::eventFilter(QObject *watched, QEvent *event)
{
    // A compositing manager may have come or gone since the last show.
    if (watched == m_window && event->type() == QEvent::Show) {
        m_needsShape = needsShape();
        apply();
    }
    // The Show event is only observed and passes on to the window.
    return QObject::eventFilter(watched, event);
}

#include "moc_PanelShape.cpp"
