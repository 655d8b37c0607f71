/*
 * Filters the parent item's events to turn hovering and hiding into one flag, while the item's
 * enabled state picks the cursor; all of it is wired up in componentComplete(), once the parent is
 * known.
 */
#include "views/components/ButtonPointer.h"

#include <QCursor>
#include <QEvent>
#include <QQuickItem>

ButtonPointer::ButtonPointer(QObject *parent) : QObject(parent) {}

void ButtonPointer::componentComplete()
{
    m_item = qobject_cast<QQuickItem *>(parent());
    // With a parent that is no visual item, hovered stays false.
    if (!m_item)
        return;
    m_item->installEventFilter(this);
    connect(m_item, &QQuickItem::enabledChanged, this, &ButtonPointer::updateCursor);
    // A hidden item gets no leave event.
    connect(m_item, &QQuickItem::visibleChanged, this, [this] {
        if (!m_item->isVisible())
            setHovered(false);
    });
    updateCursor();
}

bool ButtonPointer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_item) {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            setHovered(true);
            break;
        case QEvent::HoverLeave:
            setHovered(false);
            break;
        default:
            break;
        }
    }
    // The base returns false, so the item still gets its event.
    return QObject::eventFilter(watched, event);
}

void ButtonPointer::setHovered(bool hovered)
{
    // HoverMove arrives repeatedly; only a real change is signalled.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Q_EMIT hoveredChanged();
}

void ButtonPointer::updateCursor()
{
    m_item->setCursor(m_item->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
