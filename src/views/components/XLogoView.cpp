/*
 * Paints the logo back to front, with the plate first, then its border line, then the glyph. Every
 * measure derives from the shorter side of the item, so the parts keep their proportions except
 * where the border reaches its minimum width.
 */
#include "views/components/XLogoView.h"

#include <QPainter>

#include <array>

namespace {

struct XGlyphPoint
{
    qreal x;
    qreal y;
};

constexpr std::array<XGlyphPoint, 12> xGlyphOutline{{{18.244, 2.25},
                                                     {21.552, 2.25},
                                                     {14.325, 10.51},
                                                     {22.827, 21.75},
                                                     {16.17, 21.75},
                                                     {10.956, 14.933},
                                                     {4.99, 21.75},
                                                     {1.68, 21.75},
                                                     {9.41, 12.915},
                                                     {1.254, 2.25},
                                                     {8.08, 2.25},
                                                     {12.793, 8.481}}};
// Lies wholly inside the outline above, which is what makes it a hole under the odd-even rule,
// whichever way its points run.
constexpr std::array<XGlyphPoint, 4> xGlyphCutout{{{17.083, 19.77}, {18.916, 19.77}, {7.084, 4.126}, {5.117, 4.126}}};

template <std::size_t N>
void addXGlyphPolygon(QPainterPath &path, const std::array<XGlyphPoint, N> &points, const QRectF &rect)
{
    const auto at = [&rect](const XGlyphPoint &p) {
        // In a rectangle 48 wide at x = 0, the grid's 18.244 lands at 36.488. Width and height
        // scale apart, so a rectangle that is not square distorts the glyph.
        return QPointF(rect.x() + p.x * rect.width() / 24, rect.y() + p.y * rect.height() / 24);
    };
    path.moveTo(at(points[0]));
    for (std::size_t i = 1; i < N; ++i)
        path.lineTo(at(points[i]));
    path.closeSubpath();
}

} // namespace

XLogoView::XLogoView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPainterPath XLogoView::glyphPath(const QRectF &rect)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    addXGlyphPolygon(path, xGlyphOutline, rect);
    addXGlyphPolygon(path, xGlyphCutout, rect);
    return path;
}

qreal XLogoView::borderWidth(qreal side)
{
    // The minimum takes over below a side of 20, where 3 % is exactly 0.6; a side of 100 gives 3.
    return std::max(side * 0.03, 0.6);
}

void XLogoView::paint(QPainter *painter)
{
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = cornerRadius(side);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(0.08f, 0.09f, 0.11f));
    painter->drawRoundedRect(square, radius, radius);
    // The border lies inside the edge.
    const qreal line = borderWidth(side);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.22f), line);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half a line and the radius shrinks as
    // much to stay parallel to the edge. For a side of 100 the line is 3, the inset 1.5 and the
    // radius 24 - 1.5 = 22.5.
    const QRectF inner = square.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter->drawRoundedRect(inner, std::max(radius - line / 2, 0.0), std::max(radius - line / 2, 0.0));
    const qreal glyphSide = side * 0.56;
    const QRectF glyph(square.center().x() - glyphSide / 2, square.center().y() - glyphSide / 2, glyphSide, glyphSide);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawPath(glyphPath(glyph));
}

#include "moc_XLogoView.cpp"
