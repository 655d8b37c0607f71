/*
 * Paints three small vector items for QML: a four-pointed star, a round progress ring and a dashed
 * rounded frame. Most setters store a value, emit a signal and ask for a repaint with update(),
 * and paint() later draws from the stored values and the item's size. The ring adds a step: a new
 * progress value becomes the target of an animation, and each tick moves the drawn fraction and
 * repaints.
 */
#include "views/components/BadgeArt.h"

#include "views/components/ItemRules.h"

#include <QPainter>

#include <cmath>

namespace {

const QColor kRingProgressGreen = QColor::fromRgbF(0.28f, 0.92f, 0.56f);

} // namespace

// --- FourPointStarShape ------------------------------------------------------------

FourPointStarShape::FourPointStarShape(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPainterPath FourPointStarShape::path(const QRectF &rect)
{
    const QPointF centre = rect.center();
    QPainterPath star;
    star.moveTo(centre.x(), rect.top());
    // The centre is the control point of each side, so the sides bend inward. In a 20 by 20
    // rectangle the first runs from (10, 0) to (20, 10) through (12.5, 7.5), where a straight side
    // would pass (15, 5).
    star.quadTo(centre, QPointF(rect.right(), centre.y()));
    star.quadTo(centre, QPointF(centre.x(), rect.bottom()));
    star.quadTo(centre, QPointF(rect.left(), centre.y()));
    star.quadTo(centre, QPointF(centre.x(), rect.top()));
    star.closeSubpath();
    return star;
}

void FourPointStarShape::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

void FourPointStarShape::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(path(QRectF(0, 0, width(), height())));
}

// --- DownloadRingArt -----------------------------------------------------------------

DownloadRingArt::DownloadRingArt(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // Set directly, so the first picture shows the starting state without an animation.
    m_drawn = shownFraction();
    m_animation.setDuration(kAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_drawn = value.toDouble();
        Q_EMIT drawnFractionChanged();
        update();
    });
}

double DownloadRingArt::shownFraction() const
{
    return ItemRules::ringFraction(m_progress);
}

void DownloadRingArt::setProgress(double progress)
{
    // NaN never equals itself: compare what is shown.
    const double before = shownFraction();
    m_progress = progress;
    Q_EMIT progressChanged();
    const double after = shownFraction();
    if (after == before)
        return;
    m_animation.stop();
    // Starts at the fraction last drawn, not at the old target, so a change during a run does not
    // make the arc jump: at 0.3 on the way to 0.5, a new 0.8 runs from 0.3 to 0.8.
    m_animation.setStartValue(m_drawn);
    m_animation.setEndValue(after);
    m_animation.start();
}

void DownloadRingArt::setLineWidth(double width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    Q_EMIT lineWidthChanged();
    update();
}

void DownloadRingArt::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);

    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgbF(0, 0, 0, 0.62f));
    painter->drawEllipse(square);

    // The pen is centred on the outline, so half its width lies outside; the extra 1 keeps the
    // ring off the rim of the disc. At width 3 the inset is 2.5.
    const double inset = m_lineWidth * 0.5 + 1;
    const QRectF ring = square.adjusted(inset, inset, -inset, -inset);
    QPen track(QColor::fromRgbF(1, 1, 1, 0.24f), m_lineWidth, Qt::SolidLine, Qt::FlatCap);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(track);
    painter->drawEllipse(ring);

    // From 12 o'clock, clockwise (Qt's angles run counter-clockwise in
    // sixteenths of a degree).
    QPen arc(kRingProgressGreen, m_lineWidth, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(arc);
    // A fraction of 0.25 gives a span of -1440, a quarter turn that ends at 3 o'clock.
    painter->drawArc(ring, 90 * 16, -int(std::lround(m_drawn * 360 * 16)));

    const double mark = side * 0.24;
    painter->setPen(Qt::NoPen);
    painter->setBrush(kRingProgressGreen);
    painter->drawRoundedRect(QRectF(square.center().x() - mark / 2, square.center().y() - mark / 2, mark, mark), 1.5,
                             1.5);
}

// --- DashedOutline ------------------------------------------------------------------

DashedOutline::DashedOutline(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DashedOutline::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT changed();
    update();
}

void DashedOutline::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    Q_EMIT changed();
    update();
}

void DashedOutline::setLineWidth(double width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    Q_EMIT changed();
    update();
}

void DashedOutline::setDashLength(double length)
{
    if (length == m_dash)
        return;
    m_dash = length;
    Q_EMIT changed();
    update();
}

void DashedOutline::setGapLength(double length)
{
    if (length == m_gap)
        return;
    m_gap = length;
    Q_EMIT changed();
    update();
}

void DashedOutline::paint(QPainter *painter)
{
    // Also protects the dash pattern below, which divides by the line width: at width 2, a dash of
    // 6 and a gap of 4 become 3 and 2.
    if (m_lineWidth <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_lineWidth, Qt::CustomDashLine, Qt::FlatCap);
    // A pen's dashes are counted in pen widths.
    pen.setDashPattern({m_dash / m_lineWidth, m_gap / m_lineWidth});
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const double half = m_lineWidth / 2;
    const QRectF edge = QRectF(0, 0, width(), height()).adjusted(half, half, -half, -half);
    // Shrinks with the inset so that the outer edge of the line keeps the wanted corner: radius 12
    // at width 2 gives 11 on the path. A radius below half the width becomes 0, not negative.
    const double radius = std::max(0.0, m_radius - half);
    painter->drawRoundedRect(edge, radius, radius);
}

#include "moc_BadgeArt.cpp"
