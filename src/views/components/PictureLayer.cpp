#include "views/components/PictureLayer.h"

#include "views/components/CachedImageLoader.h"

#include <QQuickWindow>
#include <QSGImageNode>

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
    QQuickItem::update();
}

void PictureLayer::takePicture()
{
    QImage picture;
    if (m_loader)
        picture = m_which == Base ? m_loader->basePicture() : m_loader->currentPicture();
    if (picture.cacheKey() == m_picture.cacheKey() && picture.isNull() == m_picture.isNull())
        return;
    m_picture = picture;
    m_pictureChanged = true;
    QQuickItem::update();
}

void PictureLayer::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        QQuickItem::update();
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

QSGNode *PictureLayer::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const Placement placement = place(m_picture.size(), size(), m_contentMode);
    // A new picture gets a new node, whose texture goes with it.
    if (m_picture.isNull() || placement.target.isEmpty() || m_pictureChanged) {
        delete node;
        node = nullptr;
    }
    if (m_picture.isNull() || placement.target.isEmpty())
        return nullptr;
    if (!node) {
        QSGTexture *texture = window()->createTextureFromImage(m_picture, QQuickWindow::TextureHasMipmaps);
        if (!texture)
            return nullptr;
        m_pictureChanged = false;
        node = window()->createImageNode();
        node->setTexture(texture);
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // Large pictures shrunk into small frames stay smooth.
        node->setMipmapFiltering(QSGTexture::Linear);
    }
    node->setSourceRect(placement.source);
    node->setRect(placement.target);
    return node;
}

#include "moc_PictureLayer.cpp"
