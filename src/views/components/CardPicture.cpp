#include "views/components/CardPicture.h"

#include "views/components/CachedImageLoader.h"
#include "views/components/PictureLayer.h"
#include "views/components/SymbolImageProvider.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QVariantAnimation>

#include <cmath>

namespace {

// The spinner's size in item units and its opacity.
constexpr qreal spinnerSize = 18;
constexpr qreal spinnerOpacity = 0.45;

// The spinner's spokes (symbols/spinner.svg in white), drawn once per pixel
// size and shared by every card.
QImage spinnerPicture(int pixels)
{
    // Drawn from render threads, one per window.
    static QMutex lock;
    static QHash<int, QImage> pictures;
    const QMutexLocker locked(&lock);
    if (auto found = pictures.constFind(pixels); found != pictures.constEnd())
        return *found;
    SymbolImageProvider provider;
    return pictures
        .insert(pixels, provider.requestImage(QStringLiteral("spinner/ffffff"), nullptr, QSize(pixels, pixels)))
        .value();
}

// The spinner's picture, smoothly sampled; the card turns it.
class SpinnerGlyph : public QQuickItem
{
public:
    explicit SpinnerGlyph(QQuickItem *parent) : QQuickItem(parent)
    {
        setFlag(ItemHasContents);
        setSize(QSizeF(spinnerSize, spinnerSize));
        setOpacity(spinnerOpacity);
    }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *) override
    {
        // Drawn again for another pixel density only.
        const int pixels = qRound(spinnerSize * window()->effectiveDevicePixelRatio());
        if (oldNode && pixels == m_pixels)
            return oldNode;
        delete oldNode;
        m_pixels = pixels;
        return PictureLayer::imageNode(window(), spinnerPicture(pixels), boundingRect(), QSGTexture::Linear,
                                       QQuickWindow::TextureCanUseAtlas);
    }

    void itemChange(ItemChange change, const ItemChangeData &value) override
    {
        QQuickItem::itemChange(change, value);
        if (change == ItemDevicePixelRatioHasChanged)
            update();
    }

private:
    int m_pixels = 0;
};

qreal devicePixelRatio(const QQuickItem *item)
{
    return item->window() ? item->window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
}

} // namespace

CardPicture::CardPicture(QQuickItem *parent)
    : QQuickItem(parent), m_loader(new CachedImageLoader(this)), m_base(new PictureLayer(this)),
      m_top(new PictureLayer(this)), m_spinner(new SpinnerGlyph(this)),
      m_turn(new QPropertyAnimation(m_spinner, "rotation", this)), m_fade(new QVariantAnimation(this))
{
    setFlag(ItemHasContents);
    // Nothing loads before the card has a size.
    m_loader->setObjectName(QStringLiteral("loader"));
    m_loader->classBegin();
    m_loader->setCropToFill(true);
    m_loader->setDecodeWidth(0);
    m_loader->setDecodeHeight(0);

    for (PictureLayer *layer : {m_base, m_top}) {
        layer->setLoader(m_loader);
        layer->setContentMode(PictureLayer::Fill);
    }
    m_base->setObjectName(QStringLiteral("base"));
    m_base->setWhich(PictureLayer::Base);
    m_top->setObjectName(QStringLiteral("top"));
    m_top->setWhich(PictureLayer::Current);
    m_top->setVisible(false);

    m_spinner->setObjectName(QStringLiteral("spinner"));
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);

    m_fade->setObjectName(QStringLiteral("fade"));
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFadeProgress(value.toReal()); });
    // The picture beneath is no longer needed.
    connect(m_fade, &QAbstractAnimation::finished, m_loader, &CachedImageLoader::fadeFinished);

    // The top picture is taken right after fadeIn: whether it is drawn is
    // known on the next turn of the event loop.
    connect(m_loader, &CachedImageLoader::fadeIn, this, &CardPicture::fadeIn);
    connect(m_loader, &CachedImageLoader::picturesChanged, this, &CardPicture::picturesChanged);
    connect(m_base, &PictureLayer::showsPictureChanged, this, &CardPicture::picturesChanged);
    connect(m_top, &PictureLayer::readyChanged, this, &CardPicture::startFade);
    picturesChanged();
}

CardPicture::~CardPicture()
{
    // The layers go before the loader they read.
    m_fade->stop();
    m_turn->stop();
    delete m_top;
    delete m_base;
}

QString CardPicture::urlString() const
{
    return m_loader->urlString();
}

void CardPicture::setUrlString(const QString &text)
{
    if (text == m_loader->urlString())
        return;
    m_loader->setUrlString(text);
    Q_EMIT urlStringChanged();
}

QString CardPicture::bundledThumbID() const
{
    return m_loader->bundledThumbID();
}

void CardPicture::setBundledThumbID(const QString &id)
{
    if (id == m_loader->bundledThumbID())
        return;
    m_loader->setBundledThumbID(id);
    Q_EMIT bundledThumbIDChanged();
}

double CardPicture::crossfadeDuration() const
{
    return m_loader->crossfadeDuration();
}

void CardPicture::setCrossfadeDuration(double seconds)
{
    if (qFuzzyCompare(seconds, m_loader->crossfadeDuration()))
        return;
    m_loader->setCrossfadeDuration(seconds);
    Q_EMIT crossfadeDurationChanged();
}

void CardPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    m_base->setRadius(radius);
    m_top->setRadius(radius);
    m_placeholderDirty = true;
    update();
    Q_EMIT radiusChanged();
}

void CardPicture::componentComplete()
{
    QQuickItem::componentComplete();
    updateDecodeSize();
    m_loader->componentComplete();
}

void CardPicture::fadeIn(int milliseconds)
{
    m_fade->stop();
    setFadeProgress(milliseconds > 0 ? 0 : 1);
    m_pendingFade = milliseconds;
    if (milliseconds > 0)
        QMetaObject::invokeMethod(this, &CardPicture::startFade, Qt::QueuedConnection);
}

void CardPicture::startFade()
{
    // The fade starts once the picture can show, so it never runs over a
    // picture not there yet.
    if (m_pendingFade <= 0 || !m_top->isReady())
        return;
    m_fade->setDuration(m_pendingFade);
    m_pendingFade = 0;
    m_fade->start();
}

void CardPicture::setFadeProgress(qreal progress)
{
    m_fadeProgress = progress;
    // Eased in and out along the even progress.
    m_top->setOpacity(progress * progress * (3 - 2 * progress));
    updateBase();
}

void CardPicture::updateBase()
{
    // Hidden beneath a top picture that has faded in. The loader says
    // whether there is one: the layer's isVisible() is also false while
    // the card itself is hidden.
    m_base->setVisible(!m_loader->hasCurrent() || m_fadeProgress < 1);
}

void CardPicture::picturesChanged()
{
    m_top->setVisible(m_loader->hasCurrent());
    updateBase();
    m_spinner->setVisible(!m_loader->hasPicture());
    updateSpinner();
    // The placeholder goes once a picture covers it.
    const bool placeholder = !m_base->showsPicture();
    if (placeholder != m_showsPlaceholder) {
        m_showsPlaceholder = placeholder;
        update();
    }
    const bool covers = m_loader->isOpaque() && m_base->showsPicture();
    if (covers != m_coversFrame) {
        m_coversFrame = covers;
        Q_EMIT coversFrameChanged();
    }
}

void CardPicture::updateSpinner()
{
    // It turns while it shows.
    const bool turning = m_spinner->isVisible() && window();
    if (turning && m_turn->state() != QAbstractAnimation::Running)
        m_turn->start();
    else if (!turning)
        m_turn->stop();
}

void CardPicture::updateDecodeSize()
{
    // The size the pictures are shown at, in device pixels: they are decoded
    // just large enough to cover it.
    const qreal ratio = devicePixelRatio(this);
    m_loader->setDecodeWidth(std::max(0, int(std::ceil(width() * ratio))));
    m_loader->setDecodeHeight(std::max(0, int(std::ceil(height() * ratio))));
}

void CardPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    for (PictureLayer *layer : {m_base, m_top})
        layer->setSize(newGeometry.size());
    // Centred on whole units, as anchors centre it.
    m_spinner->setPosition(
        QPointF(qRound((newGeometry.width() - spinnerSize) / 2), qRound((newGeometry.height() - spinnerSize) / 2)));
    if (newGeometry.size() != oldGeometry.size()) {
        m_placeholderDirty = true;
        updateDecodeSize();
        update();
    }
}

void CardPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        m_placeholderDirty = true;
        updateDecodeSize();
        update();
    }
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        updateSpinner();
}

QImage CardPicture::placeholder(QSize pixels, qreal radius)
{
    // Drawn from render threads, one per window.
    static QMutex lock;
    static QHash<QString, QImage> pictures;
    const QMutexLocker locked(&lock);
    const QString key = QStringLiteral("%1x%2/%3").arg(pixels.width()).arg(pixels.height()).arg(radius);
    if (auto found = pictures.constFind(key); found != pictures.constEnd())
        return *found;
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.05));
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius, radius);
    painter.end();
    if (pictures.size() >= 8)
        pictures.clear();
    return pictures.insert(key, picture).value();
}

QSGNode *CardPicture::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels = (size() * ratio).toSize();
    if (!m_showsPlaceholder || pixels.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    if (oldNode && !m_placeholderDirty)
        return oldNode;
    delete oldNode;
    m_placeholderDirty = false;
    return PictureLayer::imageNode(window(), placeholder(pixels, m_radius * ratio), boundingRect(), QSGTexture::Nearest,
                                   QQuickWindow::TextureCanUseAtlas);
}

#include "moc_CardPicture.cpp"
