#include "views/components/PictureLayer.h"

#include "views/components/CachedImageLoader.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>
#include <QtConcurrent>

#include <cmath>

PictureLayer::PictureLayer(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PictureLayer::setLoader(CachedImageLoader *loader)
{
    if (m_loader == loader)
        return;
    disconnect(m_connection);
    m_loader = loader;
    if (loader)
        m_connection = connect(loader, &CachedImageLoader::picturesChanged, this, &PictureLayer::takePicture);
    Q_EMIT loaderChanged();
    takePicture();
}

void PictureLayer::setWhich(Which which)
{
    if (m_which == which)
        return;
    m_which = which;
    Q_EMIT whichChanged();
    takePicture();
}

void PictureLayer::setContentMode(ContentMode mode)
{
    if (m_contentMode == mode)
        return;
    m_contentMode = mode;
    Q_EMIT contentModeChanged();
    redraw();
}

void PictureLayer::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    redraw();
}

void PictureLayer::takePicture()
{
    QImage picture;
    if (m_loader)
        picture = m_which == Base ? m_loader->basePicture() : m_loader->currentPicture();
    if (picture.cacheKey() == m_picture.cacheKey() && picture.isNull() == m_picture.isNull())
        return;
    m_picture = picture;
    redraw();
}

void PictureLayer::redraw()
{
    // A layer without a picture shows nothing from now on.
    if (m_picture.isNull())
        setShowsPicture(false);
    setReady(m_picture.isNull());
    polish();
    QQuickItem::update();
}

void PictureLayer::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    Q_EMIT readyChanged();
}

void PictureLayer::setShowsPicture(bool shows)
{
    if (m_showsPicture == shows)
        return;
    m_showsPicture = shows;
    Q_EMIT showsPictureChanged();
}

void PictureLayer::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    disconnect(m_frameConnection);
    // A move of any ancestor (a scrolled list, an animated position) does not
    // reach this item: the alignment is looked at again before each frame.
    if (value.window) {
        m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, this, &PictureLayer::checkAlignment);
        // The pixels of another window.
        redraw();
    }
}

bool PictureLayer::pixelAligned() const
{
    const QQuickWindow *shown = window();
    if (!shown)
        return false;
    const qreal ratio = shown->effectiveDevicePixelRatio();
    const auto whole = [](qreal value) { return std::abs(value - std::round(value)) < 1e-3; };
    if (!whole(width() * ratio) || !whole(height() * ratio))
        return false;
    const QTransform toScene = itemTransform(nullptr, nullptr);
    return toScene.type() <= QTransform::TxTranslate && whole(toScene.dx() * ratio) && whole(toScene.dy() * ratio);
}

void PictureLayer::checkAlignment()
{
    if (!m_drawn.parts.isEmpty() && pixelAligned() != m_aligned)
        QQuickItem::update();
}

void PictureLayer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

PictureLayer::Placement PictureLayer::place(QSizeF picture, QSizeF box, ContentMode mode)
{
    if (picture.isEmpty() || box.isEmpty())
        return {};
    const double scaleX = box.width() / picture.width();
    const double scaleY = box.height() / picture.height();
    if (mode == Fill) {
        // The larger scale covers the box; the picture's middle shows.
        const double scale = std::max(scaleX, scaleY);
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QPointF corner((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2);
        return {QRectF(corner, shown), QRectF(QPointF(0, 0), box)};
    }
    // The smaller scale keeps it inside, centred.
    const double scale = std::min(scaleX, scaleY);
    const QSizeF drawn(picture.width() * scale, picture.height() * scale);
    const QPointF corner((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2);
    return {QRectF(QPointF(0, 0), picture), QRectF(corner, drawn)};
}

namespace {

// The pixels of `rect` within `image` as an image of their own that shares
// them (the part keeps the whole image alive), where they can be addressed
// in place; else a copy. A texture made of the part shares them too, so a
// large picture's rows are not copied (and their fresh pages not touched)
// once more while the window is drawn.
QImage sharedPart(const QImage &image, const QRect &rect)
{
    if (image.depth() != 32 || !image.rect().contains(rect) || rect.isEmpty())
        return image.copy(rect);
    auto *owner = new QImage(image);
    const uchar *first = owner->constScanLine(rect.y()) + qsizetype(rect.x()) * 4;
    return QImage(
        first, rect.width(), rect.height(), owner->bytesPerLine(), owner->format(),
        [](void *info) { delete static_cast<QImage *>(info); }, owner);
}

// The part of the picture that shows, smooth-scaled to the pixels it fills.
// (QPainter's own smooth path samples bilinearly only, which shimmers when
// shrinking a lot.) The part is read in place, not copied first.
QImage scaledPart(const QImage &picture, const PictureLayer::Placement &placement)
{
    const QRect target = placement.target.toAlignedRect();
    const QRect source = placement.source.toAlignedRect().intersected(picture.rect());
    if (source.isEmpty() || target.isEmpty())
        return {};
    QImage part;
    if (source == picture.rect())
        part = picture;
    else if (picture.depth() % 8 == 0)
        part = QImage(picture.constScanLine(source.y()) + source.x() * (picture.depth() / 8), source.width(),
                      source.height(), picture.bytesPerLine(), picture.format());
    else
        part = picture.copy(source);
    if (part.size() == target.size())
        return part.constBits() == picture.constBits() ? picture : sharedPart(picture, source);
    return part.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Rows [top, top + height) of the box, the scaled picture drawn at `offset`
// within a rounded rectangle of the box's size.
QImage roundedRows(const QImage &scaled, QPoint offset, QSize box, int top, int height, qreal radius)
{
    QImage drawn(box.width(), height, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(0, -top);
    if (radius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(QPointF(0, 0), box), radius, radius);
        painter.setClipPath(corners);
    }
    painter.drawImage(offset, scaled);
    return drawn;
}

} // namespace

QImage PictureLayer::render(const QImage &picture, QSize box, ContentMode mode, qreal radius)
{
    const Placement placement = place(picture.size(), box, mode);
    if (placement.target.isEmpty())
        return {};
    const QImage scaled = scaledPart(picture, placement);
    if (scaled.isNull())
        return {};
    return roundedRows(scaled, placement.target.toAlignedRect().topLeft(), box, 0, box.height(), radius);
}

QSGImageNode *PictureLayer::imageNode(QQuickWindow *window, const QImage &image, const QRectF &rect,
                                      QSGTexture::Filtering filtering, QQuickWindow::CreateTextureOptions options)
{
    QSGTexture *texture = window->createTextureFromImage(image, options);
    if (!texture)
        return nullptr;
    QSGImageNode *node = window->createImageNode();
    node->setTexture(texture);
    node->setOwnsTexture(true);
    node->setFiltering(filtering);
    node->setRect(rect);
    node->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
    return node;
}

PictureLayer::Drawn PictureLayer::draw(const QImage &picture, QSize pixels, ContentMode mode, qreal radius)
{
    Drawn drawn;
    const int band = std::min(int(std::ceil(radius)), pixels.height() / 2);
    // A filling picture without transparency of its own covers every pixel.
    const bool covers = mode == Fill && !picture.hasAlphaChannel();
    if (band <= 0 || !covers) {
        const QImage image = render(picture, pixels, mode, radius);
        if (!image.isNull()) {
            drawn.whole = true;
            drawn.parts.append({image, 0});
        }
        return drawn;
    }
    // Only the rows of the rounded corners need transparency: the band
    // between them is opaque, so whatever lies beneath it is not drawn. The
    // scaled picture fills the box; only the corner rows are painted again.
    const Placement placement = place(picture.size(), pixels, mode);
    const QImage scaled = scaledPart(picture, placement);
    if (scaled.isNull())
        return drawn;
    const QPoint offset = placement.target.toAlignedRect().topLeft();
    drawn.parts.append({roundedRows(scaled, offset, pixels, 0, band, radius), 0});
    const int middle = pixels.height() - 2 * band;
    if (middle > 0) {
        QImage part = sharedPart(scaled, QRect(-offset.x(), band - offset.y(), pixels.width(), middle));
        if (part.format() != QImage::Format_RGB32)
            part = std::move(part).convertToFormat(QImage::Format_RGB32);
        drawn.parts.append({part, band});
    }
    drawn.parts.append(
        {roundedRows(scaled, offset, pixels, pixels.height() - band, band, radius), pixels.height() - band});
    return drawn;
}

const PictureLayer *PictureLayer::twin() const
{
    if (!m_loader || !parentItem())
        return nullptr;
    for (QQuickItem *item : parentItem()->childItems()) {
        const auto *other = qobject_cast<const PictureLayer *>(item);
        if (other && other != this && other->m_loader == m_loader)
            return other;
    }
    return nullptr;
}

PictureLayer::Drawn PictureLayer::wanted() const
{
    Drawn wanted;
    const QQuickWindow *shown = window();
    if (!shown || m_picture.isNull())
        return wanted;
    const qreal ratio = shown->effectiveDevicePixelRatio();
    wanted.pixels = (size() * ratio).toSize();
    if (wanted.pixels.isEmpty())
        return wanted;
    wanted.key = m_picture.cacheKey();
    wanted.mode = m_contentMode;
    wanted.radius = m_radius * ratio;
    return wanted;
}

// The drawings are made on threads of their own, so a long decode on the
// global pool never holds one up.
QThreadPool &PictureLayer::drawingThreads()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(2);
        threads->setExpiryTimeout(5000);
        return threads;
    }();
    return *pool;
}

void PictureLayer::dropPending()
{
    ++m_jobNumber;
    m_pending = {};
    m_job = {};
}

void PictureLayer::updatePolish()
{
    const Drawn now = wanted();
    if (now.key == 0) {
        // Nothing to draw: no drawing on its way counts any more.
        dropPending();
        if (!m_drawn.parts.isEmpty() || m_drawn.key != 0) {
            m_drawn = {};
            m_nodesDirty = true;
            QQuickItem::update();
        }
        setShowsPicture(false);
        setReady(true);
        return;
    }
    if (m_drawn.key != 0 && m_drawn.matches(now)) {
        dropPending();
        setReady(true);
        return;
    }
    // The other layer of the same loader has drawn it (the picture beneath
    // after a fade is the one on top before).
    const PictureLayer *other = twin();
    if (other && !other->m_drawn.parts.isEmpty() && other->m_drawn.matches(now)) {
        dropPending();
        m_drawn = other->m_drawn;
        m_nodesDirty = true;
        setShowsPicture(true);
        setReady(true);
        QQuickItem::update();
        return;
    }
    setReady(false);
    if (m_pending.key != 0 && m_pending.matches(now) && m_job.isValid())
        return;
    // One drawing on its way for both layers when they want the same.
    QFuture<Drawn> job;
    if (other && other->m_job.isValid() && other->m_pending.key != 0 && other->m_pending.matches(now))
        job = other->m_job;
    if (!job.isValid()) {
        job = QtConcurrent::run(&drawingThreads(), [picture = m_picture, now] {
            Drawn drawn = draw(picture, now.pixels, now.mode, now.radius);
            drawn.key = now.key;
            drawn.pixels = now.pixels;
            drawn.mode = now.mode;
            drawn.radius = now.radius;
            return drawn;
        });
    }
    const quint64 number = ++m_jobNumber;
    m_pending = now;
    m_job = job;
    auto *watcher = new QFutureWatcher<Drawn>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number] {
        watcher->deleteLater();
        // A drawing for what the layer no longer shows never lands.
        if (number != m_jobNumber || watcher->future().resultCount() == 0)
            return;
        const Drawn drawn = watcher->result();
        m_pending = {};
        m_job = {};
        if (!drawn.matches(wanted())) {
            polish();
            return;
        }
        m_drawn = drawn;
        m_nodesDirty = true;
        setShowsPicture(!m_drawn.parts.isEmpty());
        setReady(true);
        QQuickItem::update();
    });
    watcher->setFuture(job);
}

QSGNode *PictureLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels = (size() * ratio).toSize();
    if (m_picture.isNull() || pixels.isEmpty() || m_drawn.parts.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    const bool aligned = pixelAligned();
    const QSGTexture::Filtering filtering = aligned ? QSGTexture::Nearest : QSGTexture::Linear;
    if (oldNode && !m_nodesDirty) {
        if (aligned != m_aligned) {
            m_aligned = aligned;
            for (QSGNode *child = oldNode->firstChild(); child; child = child->nextSibling())
                static_cast<QSGImageNode *>(child)->setFiltering(filtering);
        }
        // Resized while the drawing for the new size is on its way: the one
        // shown is stretched to the new size meanwhile.
        if (size() != m_nodesSize && !m_nodesSize.isEmpty()) {
            const qreal scaleY = height() / m_nodesSize.height();
            for (QSGNode *child = oldNode->firstChild(); child; child = child->nextSibling()) {
                auto *node = static_cast<QSGImageNode *>(child);
                const QRectF rect = node->rect();
                node->setRect(QRectF(0, rect.y() * scaleY, width(), rect.height() * scaleY));
            }
            m_nodesSize = size();
        }
        return oldNode;
    }
    // A new drawing: new nodes, which own their textures.
    delete oldNode;
    m_nodesDirty = false;
    m_aligned = aligned;
    m_nodesSize = size();
    // The drawing's own pixels, laid out over the item's size.
    const qreal scaleY = height() / m_drawn.pixels.height();
    auto *root = new QSGNode;
    for (const auto &[image, top] : std::as_const(m_drawn.parts)) {
        const QRectF rect =
            m_drawn.whole ? QRectF(QPointF(0, 0), size()) : QRectF(0, top * scaleY, width(), image.height() * scaleY);
        if (QSGImageNode *node = imageNode(window(), image, rect, filtering))
            root->appendChildNode(node);
    }
    return root;
}

#include "moc_PictureLayer.cpp"
