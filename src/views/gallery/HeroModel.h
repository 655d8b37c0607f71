#pragma once

#include "models/WallpaperModels.h"
#include "views/gallery/HeroCarouselController.h"
#include "views/gallery/HeroRules.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

class GalleryViewModel;

// The hero's status pill, in the order of HeroRules::Pill.
namespace HeroPill {
Q_NAMESPACE
QML_ELEMENT
enum Value { None, Downloading, Applying, Previewing, Active };
Q_ENUM_NS(Value)
} // namespace HeroPill

// The dots of the hero's caption, in the order of HeroRules::Dots.
namespace HeroDots {
Q_NAMESPACE
QML_ELEMENT
enum Value { None, Featured, Stages };
Q_ENUM_NS(Value)
} // namespace HeroDots

// The gallery's hero: the card of the gallery's active wallpaper (its stage
// picture, badges, status pill, favourite, caption, chips and dots), the
// arrows over it, the action bar under it and the carousel that drives it.
// It keeps the hover flag; everything else it reads from the gallery (the
// wallpaper, the carousel's place, the featured and grid lists) and the
// store, and it writes the carousel's place back to the gallery. Every
// change it shows is one `changed` signal; a carousel tick changes the stage
// or the featured wallpaper and nothing in the wallpaper lists.
class HeroModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gallery's view model")

    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed FINAL)
    Q_PROPERTY(WallpaperItem item READ item NOTIFY changed FINAL)
    // The pointer over the card (the arrows show) and over the action bar;
    // either holds the slide show, so the wallpaper aimed at is the one a
    // click on Set Wallpaper or Live Preview takes.
    Q_PROPERTY(bool isHovered READ isHovered WRITE setIsHovered NOTIFY changed FINAL)
    Q_PROPERTY(bool isActionBarHovered READ isActionBarHovered WRITE setIsActionBarHovered NOTIFY changed FINAL)

    // The stage picture.
    Q_PROPERTY(QString pictureAddress READ pictureAddress NOTIFY changed FINAL)
    Q_PROPERTY(QUrl localHEICURL READ localHEICURL NOTIFY changed FINAL)
    Q_PROPERTY(int stagePosition READ stagePosition NOTIFY changed FINAL)

    // The top row.
    Q_PROPERTY(bool isLocalImport READ isLocalImport NOTIFY changed FINAL)
    Q_PROPERTY(bool isCarouselActive READ isCarouselActive NOTIFY changed FINAL)
    Q_PROPERTY(bool showsFeaturedBadge READ showsFeaturedBadge NOTIFY changed FINAL)
    Q_PROPERTY(QString volText READ volText NOTIFY changed FINAL)
    Q_PROPERTY(QString kindSizeText READ kindSizeText NOTIFY changed FINAL)
    Q_PROPERTY(bool showsResume READ showsResume NOTIFY changed FINAL)
    Q_PROPERTY(HeroPill::Value pill READ pill NOTIFY changed FINAL)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed FINAL)
    Q_PROPERTY(bool pillShowsSpinner READ pillShowsSpinner NOTIFY changed FINAL)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY changed FINAL)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed FINAL)

    // The caption.
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(bool hasStage READ hasStage NOTIFY changed FINAL)
    Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString stageDescription READ stageDescription NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString wishCredit READ wishCredit NOTIFY changed FINAL)
    // Each chip: {label, isDark, selected}, in stage order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed FINAL)
    Q_PROPERTY(HeroDots::Value dots READ dots NOTIFY changed FINAL)
    Q_PROPERTY(int dotCount READ dotCount NOTIFY changed FINAL)
    Q_PROPERTY(int currentDot READ currentDot NOTIFY changed FINAL)
    Q_PROPERTY(bool showsArrows READ showsArrows NOTIFY changed FINAL)

    // The action bar.
    Q_PROPERTY(QString infoSymbol READ infoSymbol NOTIFY changed FINAL)
    Q_PROPERTY(QString infoText READ infoText NOTIFY changed FINAL)
    Q_PROPERTY(bool isPreviewingThis READ isPreviewingThis NOTIFY changed FINAL)
    // {spinner, symbol, text, enabled}
    Q_PROPERTY(QVariantMap previewButton READ previewButton NOTIFY changed FINAL)
    Q_PROPERTY(QVariantMap applyButton READ applyButton NOTIFY changed FINAL)
    Q_PROPERTY(bool showsDisplayMenu READ showsDisplayMenu NOTIFY changed FINAL)
    Q_PROPERTY(bool isDisplayMenuEnabled READ isDisplayMenuEnabled NOTIFY changed FINAL)
    // Each display entry: {text, target (a displayTarget)}; they change only
    // with the displays and the language, so an open menu keeps its entries
    // while the hero moves on.
    Q_PROPERTY(QVariantList displayEntries READ displayEntries NOTIFY displaysChanged FINAL)

public:
    HeroModel(GalleryViewModel &gallery, QObject *parent = nullptr);
    ~HeroModel() override;

    bool hasItem() const;
    WallpaperItem item() const;
    bool isHovered() const { return m_isHovered; }
    void setIsHovered(bool hovered);
    bool isActionBarHovered() const { return m_isActionBarHovered; }
    void setIsActionBarHovered(bool hovered);

    QString pictureAddress() const;
    QUrl localHEICURL() const;
    int stagePosition() const;

    bool isLocalImport() const;
    bool isCarouselActive() const;
    bool showsFeaturedBadge() const;
    QString volText() const;
    QString kindSizeText() const;
    bool showsResume() const;
    HeroPill::Value pill() const;
    QString pillText() const;
    bool pillShowsSpinner() const;
    double downloadProgress() const;
    bool isFavorite() const;

    QString title() const;
    bool hasStage() const;
    QString stageLabel() const;
    QString stageDescription() const;
    QString subtitle() const;
    QString wishCredit() const;
    QVariantList chips() const;
    HeroDots::Value dots() const;
    int dotCount() const;
    int currentDot() const;
    bool showsArrows() const;

    QString infoSymbol() const;
    QString infoText() const;
    bool isPreviewingThis() const;
    QVariantMap previewButton() const;
    QVariantMap applyButton() const;
    bool showsDisplayMenu() const;
    bool isDisplayMenuEnabled() const;
    QVariantList displayEntries() const;

    HeroRules::ItemStatus status() const;
    HeroRules::StoreActivity activity() const;
    HeroCarouselController &carousel() { return m_carousel; }

    // The card's controls.
    Q_INVOKABLE void toggleFavorite();
    Q_INVOKABLE void resumeCarousel();
    // A chip or a stage: the stage at that position.
    Q_INVOKABLE void showStage(int position);
    // A featured dot.
    Q_INVOKABLE void showFeatured(int position);
    // The arrows: -1 or +1.
    Q_INVOKABLE void stepFeatured(int step);
    // The action bar: the preview button (start, or end this wallpaper's
    // preview), Set Wallpaper, Apply to All Displays and one display.
    Q_INVOKABLE void togglePreview();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void applyToAllDisplays();
    Q_INVOKABLE void applyToDisplay(const DisplayTarget &target);

Q_SIGNALS:
    void changed();
    void displaysChanged();

private:
    std::optional<WallpaperStage> currentStage() const;
    void galleryChanged();
    void syncCarousel();
    bool carouselPaused() const;
    void carouselTicked(int tickCount);

    GalleryViewModel &m_gallery;
    HeroCarouselController m_carousel;
    bool m_isHovered = false;
    bool m_isActionBarHovered = false;
};
