#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

class CachedImageLoader;

// One of the two pictures of a CachedAsyncImage, drawn straight from the
// decoded QImage the loader holds: the picture becomes a texture of the
// scene graph when it changes (no file, URL or second decode on the way) and
// is scaled by the graphics hardware, filling or fitting the item while
// keeping its aspect ratio.
class PictureLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CachedImageLoader *loader READ loader WRITE setLoader NOTIFY loaderChanged)
    Q_PROPERTY(Which which READ which WRITE setWhich NOTIFY whichChanged)
    Q_PROPERTY(ContentMode contentMode READ contentMode WRITE setContentMode NOTIFY contentModeChanged)

public:
    // The loader's base picture (drawn beneath) or its current one (on top).
    enum Which { Base, Current };
    Q_ENUM(Which)
    // Fit: the whole picture inside the item. Fill: the item covered, the
    // overflow cut off.
    enum ContentMode { Fit, Fill };
    Q_ENUM(ContentMode)

    explicit PictureLayer(QQuickItem *parent = nullptr);

    CachedImageLoader *loader() const { return m_loader; }
    void setLoader(CachedImageLoader *loader);
    Which which() const { return m_which; }
    void setWhich(Which which);
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // The picture drawn now.
    QImage picture() const { return m_picture; }

    // Where a picture of `picture` pixels goes in a `box`: the part of the
    // picture that shows (source) and where it lands (target).
    struct Placement
    {
        QRectF source;
        QRectF target;
    };
    static Placement place(QSizeF picture, QSizeF box, ContentMode mode);

Q_SIGNALS:
    void loaderChanged();
    void whichChanged();
    void contentModeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void takePicture();

    QPointer<CachedImageLoader> m_loader;
    QMetaObject::Connection m_connection;
    Which m_which = Base;
    ContentMode m_contentMode = Fill;
    QImage m_picture;
    bool m_pictureChanged = false;
};
