/*
 * Turns an image id into a picture: the id is split at the slash, its first part becomes a
 * resource path, and the SVG found there is painted on a transparent image and recoloured when a
 * valid colour follows. exists() and requestImage() share the name check in symbolFile(), so both
 * accept the same names. A name that fails still gives a transparent image of the target size.
 */
#include "views/components/SymbolImageProvider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace {

const QString kProviderName = QStringLiteral("symbol");

// Symbol names are lower-case words joined by dots ("xmark.circle.fill"),
// so an id never names a file outside the symbols.
QString symbolFile(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    if (!pattern.match(name).hasMatch())
        return {};
    return QStringLiteral(":/Qiro/Components/symbols/") + name + QStringLiteral(".svg");
}

} // namespace

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

void SymbolImageProvider::install(QQmlEngine &engine)
{
    // The engine takes ownership of the provider, so nothing here deletes it.
    if (!engine.imageProvider(kProviderName))
        engine.addImageProvider(kProviderName, new SymbolImageProvider);
}

bool SymbolImageProvider::exists(const QString &name)
{
    const QString file = symbolFile(name);
    return !file.isEmpty() && QFile::exists(file);
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    const QString file = symbolFile(parts.value(0));
    const QSize target(requestedSize.width() > 0 ? requestedSize.width() : 24,
                       requestedSize.height() > 0 ? requestedSize.height() : 24);
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size)
        *size = target;
    if (file.isEmpty() || !QFile::exists(file))
        return image;

    QSvgRenderer renderer(file);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred, keeping the drawing's proportions.
    QSizeF drawn = renderer.viewBoxF().size();
    // A 20 x 10 drawing in a 24 x 24 target becomes 24 x 12 and is drawn 6 pixels down.
    drawn.scale(QSizeF(target), Qt::KeepAspectRatio);
    renderer.render(
        &painter, QRectF(QPointF((target.width() - drawn.width()) / 2, (target.height() - drawn.height()) / 2), drawn));
    if (parts.size() > 1) {
        const QColor tint(QLatin1Char('#') + parts.at(1));
        if (tint.isValid()) {
            // SourceIn keeps the alpha already painted and replaces the colour, so the fill
            // colours the symbol and its soft edges but not the empty area around it.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), tint);
        }
    }
    return image;
}
