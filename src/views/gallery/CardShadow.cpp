/*
 * Draws the shadow and the frame of a card as images painted by QPainter and shown by scene graph
 * image nodes. In both items a changed property or size sets m_dirty and asks for an update;
 * updatePaintNode() then has render() paint the picture, cuts it into the pieces that have
 * something to show and hands them to piecesNode(). Pictures are kept in static hashes, so cards
 * that look alike share one, and a key has to name every value its picture depends on.
 */
#include "views/gallery/CardShadow.h"

#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

CardShadow::CardShadow(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents);
}

void CardShadow::setAmount(qreal amount)
{
    // The comparison is relative, so a step away from exactly 0, however small, counts as a
    // change.
    if (qFuzzyCompare(m_amount, amount))
        return;
    m_amount = amount;
    Q_EMIT amountChanged();
    changed();
}

void CardShadow::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    changed();
}

void CardShadow::setHollow(bool hollow)
{
    if (m_hollow == hollow)
        return;
    m_hollow = hollow;
    Q_EMIT hollowChanged();
    changed();
}

void CardShadow::changed()
{
    m_dirty = true;
    QQuickItem::update();
}

void CardShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A card that only moves, as in scrolling, keeps its picture.
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

CardShadow::Picture CardShadow::render(QSize card, qreal radius, qreal amount)
{
    if (card.isEmpty())
        return {};
    // Layer i reaches (i + 1) * (2 + 2 * amount) beyond the card on every
    // side, 3 + 3 * amount lower, its corners rounder by as much, black at
    // (0.22 + 0.2 * amount) / (4 + 2 * i).
    const qreal step = 2 + 2 * amount;
    const qreal drop = 3 + 3 * amount;
    const qreal reach = 3 * step;
    // A 200 x 100 card at amount 0 has a reach of 6 and a drop of 3, so the picture starts at (-6,
    // -3) and measures 212 x 112. Between the whole amounts the edges are fractions; aligning
    // outwards keeps the outermost layer from being cut.
    const QRect bounds =
        QRectF(-reach, drop - reach, card.width() + 2 * reach, card.height() + 2 * reach).toAlignedRect();
    Picture picture{QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied), bounds.topLeft()};
    picture.image.fill(Qt::transparent);
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // From here on the painter counts from the card's top left corner, not the picture's.
    painter.translate(-bounds.topLeft());
    for (int i = 0; i < 3; ++i) {
        const qreal grow = (i + 1) * step;
        const QRectF layer(-grow, drop - grow, card.width() + 2 * grow, card.height() + 2 * grow);
        // A rounded rectangle's corners never reach past its middle.
        const qreal corner = std::min(radius + grow, std::min(layer.width(), layer.height()) / 2);
        QColor colour(Qt::black);
        // The layers add up where they overlap, so the shadow is darkest near the card and fades
        // outwards. At amount 0 their alphas are 0.055, 0.037 and 0.0275.
        colour.setAlphaF(float((0.22 + 0.2 * amount) / (4 + 2 * i)));
        painter.setBrush(colour);
        painter.drawRoundedRect(layer, corner, corner);
    }
    return picture;
}

QList<QRect> CardShadow::pieces(const Picture &picture, QSize card, int band)
{
    const QRect all(QPoint(0, 0), picture.image.size());
    // The covered part, in the picture's pixels.
    const QRect covered = QRect(0, band, card.width(), card.height() - 2 * band).translated(-picture.origin);
    // A card no higher than its two bands has no covered rows, and the picture is shown whole.
    if (covered.isEmpty())
        return {all};
    // QRect takes both corners as inside it, so the strips stop one pixel short of the covered
    // part and do not overlap it.
    const QList<QRect> parts{
        QRect(QPoint(all.left(), all.top()), QPoint(all.right(), covered.top() - 1)),
        QRect(QPoint(all.left(), covered.top()), QPoint(covered.left() - 1, covered.bottom())),
        QRect(QPoint(covered.right() + 1, covered.top()), QPoint(all.right(), covered.bottom())),
        QRect(QPoint(all.left(), covered.bottom() + 1), QPoint(all.right(), all.bottom())),
    };
    QList<QRect> shown;
    for (const QRect &part : parts) {
        const QRect inside = part.intersected(all);
        if (!inside.isEmpty())
            shown.append(inside);
    }
    return shown;
}

namespace {

// A picture shared by the cards that look alike, drawn by `render` the first
// time. A window resize walks through many sizes: only the last `keep` stay.
template <typename Picture, typename Render>
Picture sharedPicture(QHash<QString, Picture> &pictures, const QString &key, qsizetype keep, Render render)
{
    if (auto found = pictures.constFind(key); found != pictures.constEnd())
        return *found;
    // A full cache is emptied at once, not by age: with room for 8, the ninth key leaves only
    // itself. Callers hold implicitly shared copies, so clearing takes no picture from them.
    if (pictures.size() >= keep)
        pictures.clear();
    return pictures.insert(key, render()).value();
}

// The `parts` of `picture` (device pixels), each a texture drawn at its own
// pixels, with the picture's top left corner `origin` device pixels from the
// item's: copied as they are, never scaled.
QSGNode *piecesNode(QQuickWindow *window, const QImage &picture, const QList<QRect> &parts, QPoint origin, qreal ratio)
{
    auto *root = new QSGNode;
    for (const QRect &part : parts) {
        QImage image = part == picture.rect() ? picture : picture.copy(part);
        // The scaling is done by the node's rectangle below, and the source rectangle counts plain
        // pixels. Only this copy changes; the shared picture keeps its ratio.
        if (image.devicePixelRatio() != 1)
            image.setDevicePixelRatio(1);
        QSGTexture *texture = window->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas);
        if (!texture)
            continue;
        QSGImageNode *node = window->createImageNode();
        node->setTexture(texture);
        // The texture goes with its node, and the child nodes go with the root, so deleting the
        // old root in updatePaintNode() frees everything made here.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
        // At ratio 2 with the origin (-6, -3), a part at pixel (0, 15) is placed at (-3, 6) in the
        // item.
        node->setRect(QRectF(QPointF(part.translated(origin).topLeft()) / ratio, QSizeF(part.size()) / ratio));
        node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        root->appendChildNode(node);
    }
    return root;
}

} // namespace

QSGNode *CardShadow::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize card = (size() * ratio).toSize();
    // Tested before m_dirty: an item that has become empty must lose its node. The flag stays set,
    // and the next size builds a new one.
    if (card.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    if (oldNode && !m_dirty)
        return oldNode;
    // Replaced and not updated, because the number of pieces can differ from one picture to the
    // next.
    delete oldNode;
    m_dirty = false;
    // The pictures at rest and hovered are shared by the cards of one size;
    // the steps of a hover's animation are drawn as they come.
    const qreal radius = m_radius * ratio;
    static QHash<QString, Picture> pictures;
    // The key needs no pixel ratio, since the card size and the radius in it are already device
    // pixels.
    const Picture picture =
        m_amount != 0 && m_amount != 1
            ? render(card, radius, m_amount)
            : sharedPicture(
                pictures, QStringLiteral("%1x%2/%3/%4").arg(card.width()).arg(card.height()).arg(radius).arg(m_amount),
                8, [&] { return render(card, radius, m_amount); });
    if (picture.image.isNull())
        return nullptr;
    // The rows of a picture's rounded corners let the shadow through.
    const int band = std::min(int(std::ceil(m_radius * ratio)), card.height() / 2);
    const QList<QRect> parts =
        m_hollow ? pieces(picture, card, band) : QList<QRect>{QRect(QPoint(0, 0), picture.image.size())};
    return piecesNode(window(), picture.image, parts, picture.origin, ratio);
}

CardBorder::CardBorder(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void CardBorder::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    changed();
}

void CardBorder::setBorderWidth(qreal width)
{
    if (qFuzzyCompare(m_borderWidth, width))
        return;
    m_borderWidth = width;
    Q_EMIT borderWidthChanged();
    changed();
}

void CardBorder::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    changed();
}

void CardBorder::changed()
{
    m_dirty = true;
    QQuickItem::update();
}

void CardBorder::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        changed();
}

namespace {

// The corner radius the software scene graph uses for a rectangle.
int frameRadius(QSize card, qreal radius)
{
    // Whole units, and never more than half the shorter side: on a 200 x 100 card, 12.5 becomes 12
    // and 80 becomes 50.
    return int(std::floor(std::min(std::min(card.width(), card.height()) * 0.5, radius)));
}

} // namespace

QImage CardBorder::render(QSize card, qreal ratio, qreal radius, qreal width, const QColor &color)
{
    if (card.isEmpty())
        return {};
    QImage image((QSizeF(card) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (width <= 0 || color.alpha() == 0)
        return image;
    // From here on the painter works in item units, while the image holds device pixels.
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    // The sides and the straight rows as plain fills, the corners from a
    // picture of a ring: the way a Rectangle's border is drawn in software.
    const QRect rect(QPoint(0, 0), card);
    const int corner = frameRadius(card, radius);
    const qreal across = std::min(width, rect.width() * 0.5);
    const qreal down = std::min(width, rect.height() * 0.5);
    QList<QRectF> fills;
    // A border wider than the corner would run into the side fills, so its top and bottom are
    // split at the corner's depth. No two fills may overlap: a translucent colour would be darker
    // there.
    if (across > corner) {
        fills = {
            QRectF(QPointF(corner, 0), QPointF(rect.width() - corner, corner)),
            QRectF(QPointF(across, corner), QPointF(rect.width() - across, down)),
            QRectF(QPointF(corner, rect.height() - corner), QPointF(rect.width() - corner, rect.height())),
            QRectF(QPointF(across, rect.height() - down), QPointF(rect.width() - across, rect.height() - corner)),
        };
    } else {
        fills = {
            QRectF(QPointF(corner, 0), QPointF(rect.width() - corner, down)),
            QRectF(QPointF(corner, rect.height() - down), QPointF(rect.width() - corner, rect.height())),
        };
    }
    fills.append(QRectF(QPointF(0, corner), QPointF(across, rect.height() - corner)));
    fills.append(QRectF(QPointF(rect.width() - across, corner), QPointF(rect.width(), rect.height() - corner)));
    for (const QRectF &fill : std::as_const(fills)) {
        // Drops fills without width or height, such as the second one when the border is just as
        // deep as the corner.
        if (fill.isValid())
            painter.fillRect(fill, color);
    }
    if (corner > 0) {
        const int side = int(std::lround(corner * 2 * ratio));
        QImage ring(side, side, QImage::Format_ARGB32_Premultiplied);
        ring.setDevicePixelRatio(ratio);
        ring.fill(Qt::transparent);
        {
            // The block ends this painter before the ring is drawn from.
            QPainter ringPainter(&ring);
            ringPainter.setRenderHint(QPainter::Antialiasing);
            // In this mode the transparent brush below erases and so cuts the hole; with the
            // default mode it would leave the disc unchanged.
            ringPainter.setCompositionMode(QPainter::CompositionMode_Source);
            ringPainter.setPen(Qt::NoPen);
            ringPainter.setBrush(color);
            ringPainter.drawRoundedRect(QRectF(0, 0, corner * 2, corner * 2), corner, corner);
            // With a corner of 12 and a width of 2 the hole is 20 across, and Qt limits its radius
            // to 10, which makes it a circle. A border as wide as the corner leaves the disc full.
            if (corner > width) {
                ringPainter.setBrush(Qt::transparent);
                ringPainter.drawRoundedRect(
                    QRectF(0, 0, corner * 2, corner * 2).marginsRemoved(QMarginsF(width, width, width, width)), corner,
                    corner);
            }
        }
        // The source rectangles count the ring's pixels and the targets item units: a corner of 12
        // at ratio 1.5 takes 18 pixel quarters from a ring of 36.
        const int half = int(std::lround(corner * ratio));
        if (corner * 2 >= rect.width() && corner * 2 >= rect.height()) {
            painter.drawImage(QRectF(rect), ring, QRectF(ring.rect()));
        } else {
            const qreal right = rect.width() - corner;
            const qreal bottom = rect.height() - corner;
            painter.drawImage(QRectF(0, 0, corner, corner), ring, QRectF(0, 0, half, half));
            painter.drawImage(QRectF(right, 0, corner, corner), ring, QRectF(half, 0, half, half));
            painter.drawImage(QRectF(0, bottom, corner, corner), ring, QRectF(0, half, half, half));
            painter.drawImage(QRectF(right, bottom, corner, corner), ring, QRectF(half, half, half, half));
        }
    }
    return image;
}

QList<QRect> CardBorder::pieces(QSize picture, qreal ratio, qreal radius, qreal width)
{
    const QRect all(QPoint(0, 0), picture);
    const QSize card = (QSizeF(picture) / ratio).toSize();
    // The rows of the corners and the columns of the sides.
    const int band = int(std::ceil(std::max<qreal>(frameRadius(card, radius), width) * ratio));
    // One column more than the border needs, but at most half the picture, so that the two strips
    // cannot overlap.
    const int strip = std::min(int(std::ceil(width * ratio)) + 1, picture.width() / 2);
    if (picture.height() - 2 * band <= 0 || strip <= 0 || picture.width() - 2 * strip <= 0)
        return {all};
    const int middle = picture.height() - 2 * band;
    // A 300 x 150 picture at ratio 1.5 with radius 12 and width 2 has a band of 18 and strips of
    // 4. That gives two rows of 300 x 18 and two sides of 4 x 114, and the empty middle costs no
    // texture.
    return {
        QRect(0, 0, picture.width(), band),
        QRect(0, band, strip, middle),
        QRect(picture.width() - strip, band, strip, middle),
        QRect(0, picture.height() - band, picture.width(), band),
    };
}

QSGNode *CardBorder::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Item units here, unlike in the shadow, so the ratio is a part of the key below.
    const QSize card = boundingRect().toAlignedRect().size();
    if (card.isEmpty() || m_borderWidth <= 0 || m_color.alpha() == 0) {
        delete oldNode;
        return nullptr;
    }
    if (oldNode && !m_dirty)
        return oldNode;
    delete oldNode;
    m_dirty = false;
    // The frames at rest, hovered and chosen, shared by the cards of one
    // size; a hover's steps are drawn as they come.
    static QHash<QString, QImage> pictures;
    const QString key = QStringLiteral("%1x%2@%3/%4/%5/%6")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(ratio)
                            .arg(m_radius)
                            .arg(m_borderWidth)
                            .arg(m_color.rgba(), 0, 16);
    const QImage picture =
        sharedPicture(pictures, key, 16, [&] { return render(card, ratio, m_radius, m_borderWidth, m_color); });
    // The frame lies within the item, so its picture has no offset.
    return piecesNode(window(), picture, pieces(picture.size(), ratio, m_radius, m_borderWidth), QPoint(0, 0), ratio);
}

#include "moc_CardShadow.cpp"
