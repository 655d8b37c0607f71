/*
 * Encodes the text once, when setText gets a new value, and keeps the image so that a repaint
 * merely scales it to the item.
 */
#include "views/settings/QrCodeItem.h"

#include "imaging/QrCode.h"

#include <QPainter>

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_picture = QrCode::picture(text).value_or(QImage());
    // Comes after m_picture is set, because hasCode notifies through this signal too.
    Q_EMIT textChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    if (m_picture.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRectF(0, 0, width(), height()), m_picture);
}

#include "moc_QrCodeItem.cpp"
