#pragma once

#include <QQuickItem>
#include <QString>

class CachedImageLoader;
class PictureLayer;
class QPropertyAnimation;
class QVariantAnimation;

// A grid card's picture: what CachedAsyncImage shows for a filling picture,
// made of C++ items only, so a new card builds no bindings or script objects
// for it. Until a picture is drawn it shows a faint rounded placeholder with
// a small spinner (white at 45 %, turning once a second); the first picture
// shows at once, every later one cross-fades in over crossfadeDuration
// seconds above the one before, once it has been drawn (PictureLayer draws
// on its worker threads), and the one beneath is let go when the fade ends.
// A superseded load or drawing never shows (CachedImageLoader,
// PictureLayer). Its parts are found by name as in CachedAsyncImage:
// "loader", "base", "top", "fade" and "spinner".
class CardPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // An http or https address, a file URL text or an absolute path.
    Q_PROPERTY(QString urlString READ urlString WRITE setUrlString NOTIFY urlStringChanged)
    // A wallpaper whose built-in thumbnail stands in (empty: none).
    Q_PROPERTY(QString bundledThumbID READ bundledThumbID WRITE setBundledThumbID NOTIFY bundledThumbIDChanged)
    Q_PROPERTY(
        double crossfadeDuration READ crossfadeDuration WRITE setCrossfadeDuration NOTIFY crossfadeDurationChanged)
    // The corner radius of the placeholder and the pictures.
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Whether the whole frame but its rounded corners' rows is covered by
    // an opaque picture.
    Q_PROPERTY(bool coversFrame READ coversFrame NOTIFY coversFrameChanged)

public:
    explicit CardPicture(QQuickItem *parent = nullptr);
    ~CardPicture() override;

    QString urlString() const;
    void setUrlString(const QString &text);
    QString bundledThumbID() const;
    void setBundledThumbID(const QString &id);
    double crossfadeDuration() const;
    void setCrossfadeDuration(double seconds);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool coversFrame() const { return m_coversFrame; }

    // The placeholder of a card of `pixels` with corners of `radius`
    // pixels: white at 5 %, shared by the cards of one size.
    static QImage placeholder(QSize pixels, qreal radius);

Q_SIGNALS:
    void urlStringChanged();
    void bundledThumbIDChanged();
    void crossfadeDurationChanged();
    void radiusChanged();
    void coversFrameChanged();

protected:
    void componentComplete() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void fadeIn(int milliseconds);
    void startFade();
    void setFadeProgress(qreal progress);
    // The loader's pictures or the layers' drawings changed.
    void picturesChanged();
    void updateDecodeSize();
    void updateSpinner();
    void updateBase();

    CachedImageLoader *m_loader;
    PictureLayer *m_base;
    PictureLayer *m_top;
    QQuickItem *m_spinner;
    QPropertyAnimation *m_turn;
    QVariantAnimation *m_fade;
    qreal m_radius = 0;
    qreal m_fadeProgress = 1;
    // The milliseconds of a fade that waits for the top picture to be drawn.
    int m_pendingFade = 0;
    bool m_coversFrame = false;
    bool m_showsPlaceholder = true;
    bool m_placeholderDirty = true;
};
