#pragma once

#include <QPainterPath>
#include <QQuickPaintedItem>

// The X logo drawn in code, filling the item (a square): a rounded square of
// corner radius 0.24 x the side in near-black with a white hairline inside
// its edge, and the white glyph, antialiased, in the middle 0.56 of it.
class XLogoView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit XLogoView(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    // The glyph, designed on a 24 x 24 grid, stretched into `rect`: two
    // closed polygons filled by the odd-even rule.
    static QPainterPath glyphPath(const QRectF &rect);
    // The width of the border line for a side: 3 % of it, at least 0.6.
    static qreal borderWidth(qreal side);
    static qreal cornerRadius(qreal side) { return side * 0.24; }
};
