#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRect>
#include <QSize>

// A card's soft shadow: three black rounded rectangles, each a step wider
// and lower than the one before and fainter, spreading, dropping and
// darkening with `amount` (0 at rest, 1 hovered). It is drawn once per size
// and amount into a picture the scene graph blits as it is (no rectangle
// fills, no scaling), shared by every card at rest.
//
// `hollow` leaves out the part an opaque picture covers: the card's rows
// below and above its rounded corners. The shadow is then four pieces
// around that part, so nothing is drawn beneath the picture and each piece
// is a plain rectangle for the software scene graph to copy.
class CardShadow : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal amount READ amount WRITE setAmount NOTIFY amountChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool hollow READ hollow WRITE setHollow NOTIFY hollowChanged)

public:
    explicit CardShadow(QQuickItem *parent = nullptr);

    qreal amount() const { return m_amount; }
    void setAmount(qreal amount);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool hollow() const { return m_hollow; }
    void setHollow(bool hollow);

    // The shadow of a card of `card` pixels with corners of `radius`
    // pixels: the picture and where its top left corner lies from the
    // card's (in pixels, never positive).
    struct Picture
    {
        QImage image;
        QPoint origin;
    };
    static Picture render(QSize card, qreal radius, qreal amount);

    // The parts of the picture drawn when hollow, in the picture's pixels:
    // all of it but the card's columns between the rows of `band` pixels at
    // its top and bottom.
    static QList<QRect> pieces(const Picture &picture, QSize card, int band);

Q_SIGNALS:
    void amountChanged();
    void radiusChanged();
    void hollowChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void changed();

    qreal m_amount = 0;
    qreal m_radius = 0;
    bool m_hollow = false;
    bool m_dirty = true;
};

// A card's frame: a rounded line of `borderWidth` in `color` just inside
// the card, drawn as a Rectangle's border is drawn by the software scene
// graph, but once per size, colour and width into a picture shown as four
// plain pieces (the rows of the top and bottom corners, the two sides).
// Tall translucent fills are split into pieces the software renderer hands
// to its threads; a blit of the same pixels is drawn at once.
class CardBorder : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit CardBorder(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The frame of a card of `card` logical pixels drawn at `ratio`: a
    // picture of the card's device pixels, clear but for the line.
    static QImage render(QSize card, qreal ratio, qreal radius, qreal width, const QColor &color);
    // The parts of such a picture that hold the line, in its pixels.
    static QList<QRect> pieces(QSize picture, qreal ratio, qreal radius, qreal width);

Q_SIGNALS:
    void colorChanged();
    void borderWidthChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void changed();

    QColor m_color = Qt::transparent;
    qreal m_borderWidth = 0;
    qreal m_radius = 0;
    bool m_dirty = true;
};
