#pragma once

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSGTexture>

class CachedImageLoader;
class QSGImageNode;
class QThreadPool;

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
//
// The scaling and corner cutting run on a worker thread, not while the scene
// graph waits: until the new drawing is ready the layer keeps showing what it
// showed (nothing, for a layer that has drawn nothing yet), and a drawing
// made for a picture, size or radius the layer no longer has is dropped.
class PictureLayer : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CachedImageLoader *loader READ loader WRITE setLoader NOTIFY loaderChanged)
    Q_PROPERTY(Which which READ which WRITE setWhich NOTIFY whichChanged)
    Q_PROPERTY(ContentMode contentMode READ contentMode WRITE setContentMode NOTIFY contentModeChanged)
    // The corner radius of the drawn picture, in item units (0: square).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Whether what the layer shows is its picture as it is now (true also
    // when there is nothing to draw); false while a drawing is on its way.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)
    // Whether the layer shows a picture (the one it has, or the one before
    // while the new one is being drawn).
    Q_PROPERTY(bool showsPicture READ showsPicture NOTIFY showsPictureChanged)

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

    bool isReady() const { return m_ready; }
    bool showsPicture() const { return m_showsPicture; }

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

    // The threads the drawings are made on.
    static QThreadPool &drawingThreads();

    // A node showing `image` over `rect` (item units) through a texture of
    // its own.
    static QSGImageNode *imageNode(QQuickWindow *window, const QImage &image, const QRectF &rect,
                                   QSGTexture::Filtering filtering, QQuickWindow::CreateTextureOptions options = {});

Q_SIGNALS:
    void loaderChanged();
    void whichChanged();
    void contentModeChanged();
    void radiusChanged();
    void readyChanged();
    void showsPictureChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void takePicture();
    // The picture, size, mode or radius changed: a new drawing is wanted.
    void redraw();
    void setReady(bool ready);
    void setShowsPicture(bool shows);
    // Whether the texture lands 1:1 on whole device pixels now.
    bool pixelAligned() const;
    void checkAlignment();

    QPointer<CachedImageLoader> m_loader;
    QMetaObject::Connection m_connection;
    Which m_which = Base;
    ContentMode m_contentMode = Fill;
    qreal m_radius = 0;
    QImage m_picture;
    bool m_ready = true;
    bool m_showsPicture = false;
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
    static Drawn draw(const QImage &picture, QSize pixels, ContentMode mode, qreal radius);
    // What the layer should show now (no parts); key 0: nothing.
    Drawn wanted() const;
    // The other layer of the same loader (the two share their drawings).
    const PictureLayer *twin() const;
    // No drawing on its way counts any more.
    void dropPending();
    // The last drawing made for this layer, which its nodes show (written
    // on the GUI thread only; the scene graph reads it while that thread
    // waits for it).
    Drawn m_drawn;
    // The nodes are to be made again from m_drawn.
    bool m_nodesDirty = false;
    // The drawing on its way (its own, or the twin's when both want the
    // same), and the number of the last one asked for: an answer with an
    // older number is dropped.
    Drawn m_pending;
    QFuture<Drawn> m_job;
    quint64 m_jobNumber = 0;
    // The size of the layer, in item units, the nodes were laid out for.
    QSizeF m_nodesSize;
};
