#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

class CachedImageLoader;

// One of the two pictures of a CachedAsyncImage, drawn from the decoded
// QImage the loader holds (no file, URL or second decode on the way): when
// the picture or the item's size changes, the part that shows is scaled once
// to the item's pixels, filling or fitting it while keeping its aspect ratio,
// its corners cut to `radius`, and becomes the texture. Each frame then draws
// it at scale 1: no mip chain, no shader, the same on the software scene
// graph as on OpenGL. While the item sits on whole device pixels, neither
// rotated nor scaled, the texture is sampled nearest (the same pixels as
// linear there, and a fast blit on the software scene graph); elsewhere
// linear.
class PictureLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CachedImageLoader *loader READ loader WRITE setLoader NOTIFY loaderChanged)
    Q_PROPERTY(Which which READ which WRITE setWhich NOTIFY whichChanged)
    Q_PROPERTY(ContentMode contentMode READ contentMode WRITE setContentMode NOTIFY contentModeChanged)
    // The corner radius of the drawn picture, in item units (0: square).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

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
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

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

    // What the texture holds: `picture` placed in a box of `box` pixels,
    // corners cut to `radius` pixels; transparent where the picture does not
    // reach (Fit) and outside the corners.
    static QImage render(const QImage &picture, QSize box, ContentMode mode, qreal radius);

Q_SIGNALS:
    void loaderChanged();
    void whichChanged();
    void contentModeChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void takePicture();
    // Whether the texture lands 1:1 on whole device pixels now.
    bool pixelAligned() const;
    void checkAlignment();

    QPointer<CachedImageLoader> m_loader;
    QMetaObject::Connection m_connection;
    Which m_which = Base;
    ContentMode m_contentMode = Fill;
    qreal m_radius = 0;
    QImage m_picture;
    // The texture needs remaking (new picture, size, mode or radius).
    bool m_dirty = false;
    // The filtering the nodes have: nearest while pixel aligned.
    bool m_aligned = false;
    QMetaObject::Connection m_frameConnection;
    // What the texture was made of: the picture, box and corners, and the
    // images drawn (their first rows in the box). The other layer of the
    // same loader takes them as they are when it comes to show the same
    // picture (the picture beneath after a fade is the one on top before).
    struct Drawn
    {
        qint64 key = 0;
        QSize pixels;
        ContentMode mode = Fill;
        qreal radius = 0;
        bool whole = false; // one image of the whole box
        QList<std::pair<QImage, int>> parts;
        bool matches(const Drawn &other) const
        {
            return key == other.key && pixels == other.pixels && mode == other.mode
                   && qFuzzyCompare(1 + radius, 1 + other.radius);
        }
    };
    Drawn draw(const QImage &picture, QSize pixels, qreal radius) const;
    const Drawn *twinDrawing(const Drawn &wanted) const;
    Drawn m_drawn;
};
