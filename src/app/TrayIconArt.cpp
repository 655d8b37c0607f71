/*
 * Paints pixmaps at a list of sizes and bundles them into icons, so that Qt can pick a fitting one
 * rather than scale a single picture. One icon is drawn from shapes measured by the side of the
 * square, the other is rendered from an SVG in the program's resources. QPixmap needs the GUI
 * application object, so both functions must run after it is made.
 */
#include "app/TrayIconArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtMath>

namespace {

QPixmap drawSunOverHorizon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal s = size;
    const QPointF centre(s / 2, s * 0.66);
    const qreal radius = s * 0.22;
    const QColor sun(255, 184, 48);
    const QColor ink(150, 152, 160); // readable on light and dark panels

    // The half sun above the horizon.
    QPainterPath disc;
    disc.moveTo(centre.x() - radius, centre.y());
    // Starts at the left end (180 degrees) and sweeps clockwise over the top to the right end;
    // closing the path draws the flat base.
    disc.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 180, -180);
    disc.closeSubpath();
    p.fillPath(disc, sun);

    // Rays fanning out above it.
    QPen rayPen(sun, qMax(1.0, s / 14), Qt::SolidLine, Qt::RoundCap);
    p.setPen(rayPen);
    for (int i = 0; i < 5; ++i) {
        // Gives 157.5, 123.75, 90, 56.25 and 22.5 degrees, even on both sides of the vertical. The
        // sine is negated below because y grows downwards.
        const qreal angle = qDegreesToRadians(180.0 - 22.5 - i * 33.75);
        const QPointF dir(qCos(angle), -qSin(angle));
        p.drawLine(centre + dir * (radius + s * 0.08), centre + dir * (radius + s * 0.2));
    }

    // The horizon.
    p.setPen(QPen(ink, qMax(1.0, s / 12), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.1, centre.y() + s * 0.06), QPointF(s * 0.9, centre.y() + s * 0.06));
    p.drawLine(QPointF(s * 0.28, centre.y() + s * 0.2), QPointF(s * 0.72, centre.y() + s * 0.2));
    return pixmap;
}

} // namespace

QIcon makeTrayIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addPixmap(drawSunOverHorizon(size));
    return icon;
}

QIcon makeApplicationIcon()
{
    QSvgRenderer mark(QStringLiteral(":/Qiro/Components/symbols/appicon.svg"));
    QIcon icon;
    // Without a readable SVG the caller gets a null icon.
    if (!mark.isValid())
        return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        mark.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
