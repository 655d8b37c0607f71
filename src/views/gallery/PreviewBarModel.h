#pragma once

#include "models/WallpaperModels.h"
#include "views/gallery/HeroRules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

class AppLocalization;
class PreviewOverlayController;
class WallpaperManager;

// The gallery's preview bar: while a desktop preview runs, the previewed
// wallpaper's name and two buttons. Exit ends the preview (the store puts
// the pictures back and dismisses the floating panel); confirm keeps the
// previewed wallpaper through the floating panel's controller, which
// confirms and then dismisses the panel, as the panel's own confirm does.
// Confirm takes clicks only while no apply or download runs (another apply
// would refuse the kept wallpaper). Once the preview ends the texts stay
// those of the last previewed wallpaper, so the bar leaves with them.
class PreviewBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gallery's view model")

    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // {spinner, symbol, text, enabled}
    Q_PROPERTY(QVariantMap confirmButton READ confirmButton NOTIFY changed)

public:
    // Without a controller, confirm goes to the store alone.
    PreviewBarModel(WallpaperManager &manager, AppLocalization &l10n, PreviewOverlayController *overlay,
                    QObject *parent = nullptr);

    bool isShown() const;
    QString title() const;
    QString subtitle() const;
    QVariantMap confirmButton() const;
    HeroRules::ButtonState confirmState() const;

    Q_INVOKABLE void exitPreview();
    Q_INVOKABLE void confirmPreview();

Q_SIGNALS:
    void changed();

private:
    WallpaperManager &m_manager;
    AppLocalization &m_l10n;
    QPointer<PreviewOverlayController> m_overlay;
    // The previewed wallpaper, kept after the preview ends.
    std::optional<WallpaperItem> m_shown;
};
