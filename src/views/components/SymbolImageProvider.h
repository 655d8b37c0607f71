#pragma once

#include <QQuickImageProvider>

class QQmlEngine;

// The symbol images of the views: our own drawn SVGs (components/symbols/,
// one file per symbol name, "gearshape.svg"), rendered by QSvgRenderer at
// the size Qt Quick asks for (the item's size times the device pixel ratio)
// and tinted. QML asks for "image://symbol/<name>/<rrggbb>" (Symbol.qml);
// without a colour the SVG keeps its own colours. An unknown name gives an
// empty image.
class SymbolImageProvider : public QQuickImageProvider
{
public:
    SymbolImageProvider();

    // Adds the provider to an engine under "symbol" (once per engine).
    static void install(QQmlEngine &engine);

    // The picture of "<name>[/<rrggbb>]" at `requestedSize` (24 x 24 when
    // none is asked for).
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Whether a symbol of that name exists.
    static bool exists(const QString &name);
};
