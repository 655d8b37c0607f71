#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QVariantAnimation>

// Small antialiased drawings the badges, the download ring and the import
// tile share, painted with QPainter (smooth edges with every renderer).

// The four-point star: one closed path of four quadratic curves from the
// middle of each edge to the next, each with the centre as its control
// point, so the points sit at the middles of the edges (stretched with the
// item) and the sides bow towards the centre. Filled with `color`.
class FourPointStarShape : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit FourPointStarShape(QQuickItem *parent = nullptr);

    // The star's path in a rectangle.
    static QPainterPath path(const QRectF &rect);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();

private:
    QColor m_color = Qt::white;
};

// The download ring's four layers in a square item: a black disc at 62 %,
// the white track at 24 % (butt caps), the progress arc in the progress
// green from 12 o'clock clockwise (round caps), both inset by lineWidth / 2
// + 1, and a rounded green square of 24 % of the side in the middle.
// `shownFraction` is `progress` within 0.04 to 1 (ItemRules::ringFraction);
// the arc follows it linearly over 0.12 s.
class DownloadRingArt : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(double shownFraction READ shownFraction NOTIFY progressChanged)
    // The fraction drawn at this moment of the animation.
    Q_PROPERTY(double drawnFraction READ drawnFraction NOTIFY drawnFractionChanged)

public:
    static constexpr int kAnimationMs = 120;

    explicit DownloadRingArt(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    double shownFraction() const;
    double drawnFraction() const { return m_drawn; }
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void progressChanged();
    void lineWidthChanged();
    void drawnFractionChanged();

private:
    double m_progress = 0;
    double m_lineWidth = 2.6;
    double m_drawn = 0.04;
    QVariantAnimation m_animation;
};

// A rounded rectangle's dashed outline drawn inside its edge: `lineWidth`
// wide, `dashLength` on and `gapLength` off (in points), in `color`.
class DashedOutline : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    Q_PROPERTY(double dashLength READ dashLength WRITE setDashLength NOTIFY changed)
    Q_PROPERTY(double gapLength READ gapLength WRITE setGapLength NOTIFY changed)

public:
    explicit DashedOutline(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    double dashLength() const { return m_dash; }
    void setDashLength(double length);
    double gapLength() const { return m_gap; }
    void setGapLength(double length);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void changed();

private:
    QColor m_color = Qt::white;
    double m_radius = 14;
    double m_lineWidth = 1.2;
    double m_dash = 6;
    double m_gap = 5;
};
