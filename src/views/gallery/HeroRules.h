#pragma once

#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The hero's decisions over plain values: the stage it shows, its badge and
// status texts, its caption's chips and dots, the carousel's steps, the
// action bar's labels and states, the preview queue and the preview bar's
// texts. The hero's view model uses them; none needs Qt Quick.
namespace HeroRules {

// --- Positions -------------------------------------------------------------------

// `value` modulo `count`, never negative (`count` at least 1).
int wrapIndex(int value, int count);
// The stage position shown for a stage index kept by the gallery: clamped
// to 0 .. stageCount - 1; 0 without stages.
int safeIndex(int previewStageIndex, int stageCount);

// --- The card ------------------------------------------------------------------------

// The badge group's kind and size: "6-Stage Dynamic · 0.8 MB",
// "Light & Dark · 12.0 MB", "Static · 3.1 MB". The kind reads the catalog's
// stage count, not the stages listed.
QString kindSizeText(const WallpaperItem &item, bool isEnglish);

// The status pill: the first case that holds.
enum class Pill { none, downloading, applying, previewing, active };
struct ItemStatus
{
    bool isDownloading = false;    // the store downloads this wallpaper
    bool isApplying = false;       // the store applies this wallpaper
    bool isPreviewingThis = false; // the desktop preview shows it
    bool isCurrentActive = false;  // it is the active wallpaper
};
Pill pill(const ItemStatus &status);
// The pill's text; a download below 1 % reads as loading.
QString pillText(Pill pill, bool isEnglish, double downloadProgress, ApplyMode activeMode,
                 const std::optional<WallpaperMode> &mode);
// Whether the downloading pill shows its spinner (below 1 %) rather than
// the ring.
bool showsLoadingSpinner(double downloadProgress);

// The caption's stage controls. Chips: a light/dark wallpaper with two or
// more stages. Dots: the featured list's while the carousel runs with two
// or more featured wallpapers, else the stages' unless it is light/dark.
enum class Dots { none, featured, stages };
bool showsChips(const WallpaperItem &item);
Dots dots(const WallpaperItem &item, bool isCarouselActive, int featuredCount);
// The resume button (carousel off, two or more featured) and the arrows
// (hovered, two or more featured).
bool showsResume(bool isCarouselActive, int featuredCount);
// The "Featured" badge: only while the hero shows a featured wallpaper (the
// carousel runs over a featured list that is not empty).
bool showsFeaturedBadge(bool isCarouselActive, int featuredCount);
bool showsArrows(bool isHovered, int featuredCount);

// --- The carousel ------------------------------------------------------------------

// Where the carousel stands.
struct Place
{
    bool isCarouselActive = true;
    int featuredIndex = 0;
    int previewStageIndex = 0;
    friend bool operator==(const Place &, const Place &) = default;
};

// One counted tick (`tickCount` counted ticks of this item so far, this one
// included): from the third on, with the carousel on and two or more
// featured wallpapers, the next featured wallpaper at its hero index (not
// clamped); otherwise the next stage of a cycle of `cycleLength`.
Place afterTick(const Place &place, int tickCount, const QList<WallpaperItem> &featured, int cycleLength);
// An arrow (-1 or +1): the carousel on, the featured wallpaper before or
// after, at its hero index; none with fewer than two featured.
std::optional<Place> afterArrow(const Place &place, int step, const QList<WallpaperItem> &featured);
// A featured dot: that position at its hero index; none for a position
// outside the list.
std::optional<Place> afterDot(const Place &place, int position, const QList<WallpaperItem> &featured);
// The length of a wallpaper's stage cycle: its stages, at least 1.
int cycleLength(const WallpaperItem &item);
// What the carousel loads before its first tick: every stage picture in
// order; then, while it runs over two or more featured wallpapers, the next
// featured wallpaper's picture (its hero stage when that is a stage, else
// its thumbnail), none otherwise.
QStringList stageAddresses(const WallpaperItem &item);
std::optional<QString> lookAheadAddress(const Place &place, const QList<WallpaperItem> &featured);
// The key the carousel restarts on: "<id>_true" / "<id>_false".
QString carouselKey(const QString &itemID, bool isCarouselActive);

// --- The action bar -----------------------------------------------------------------

// The info line under the card: a symbol and a text.
struct InfoLine
{
    QString symbol;
    QString text;
};
InfoLine infoLine(const WallpaperItem &item, bool isEnglish);

// A button's label: a spinner or a symbol, a text, and whether it takes
// clicks.
struct ButtonState
{
    bool spinner = false;
    QString symbol;
    QString text;
    bool enabled = true;
    friend bool operator==(const ButtonState &, const ButtonState &) = default;
};
// What the store does that the buttons show.
struct StoreActivity
{
    bool isSwitchingPreview = false; // a preview is being prepared
    bool isBusySwitching = false;    // some apply or download runs
    double downloadProgress = 0;
};
ButtonState previewButton(const ItemStatus &status, const StoreActivity &store, bool isEnglish);
ButtonState applyButton(const ItemStatus &status, const StoreActivity &store, bool isEnglish);

// The queue a preview started from the hero steps through: the grid's
// wallpapers when they hold the item, else the visible catalog and then the
// imports.
QList<WallpaperItem> previewQueue(const QString &itemID, const QList<WallpaperItem> &filtered,
                                  const QList<WallpaperItem> &visible, const QList<WallpaperItem> &imports);

// A display entry of the display menu: "Only on <name>".
QString displayEntryText(const QString &name, bool isEnglish);

// --- The preview bar ----------------------------------------------------------------

// "Previewing: VOL 01 · Title" (an import: its stored title alone).
QString previewBarTitle(const WallpaperItem &item, bool isEnglish);
QString previewBarSubtitle(const WallpaperItem &item, bool isEnglish);
// The confirm button: the previewed wallpaper's download, else "Apply
// Wallpaper"; it takes clicks only while no apply or download runs.
ButtonState previewBarConfirm(bool isDownloadingPreviewed, const StoreActivity &store, bool isEnglish);

} // namespace HeroRules
