#pragma once

#include "models/WallpaperModels.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

// What the preview panel shows, decided over plain values: where it goes,
// its title, its status line, its width and which controls it enables.
namespace PreviewPanelRules {

// The panel window (the capsule sits in its middle, transparent around it).
constexpr QSize kPanelSize{800, 126};
constexpr int kBottomGap = 26;
// Where the panel goes: centred, 26 above the bottom of the free area
// (without panels and docks) of the gallery's display, else of the primary
// display, else within (0, 0, 1440, 900).
QRect panelGeometry(const std::optional<QRect> &galleryArea, const std::optional<QRect> &primaryArea);

// The panel's width: with previous and next buttons (a list of two or more
// to step through), and without.
constexpr int kWidthCycling = 736;
constexpr int kWidthSingle = 668;
int width(bool canCycle);

// The title line of a previewed wallpaper: "Preview: VOL · English title" /
// "桌面预览：VOL · 标题" (the stored title), or for an imported picture its
// stored title alone after the prefix.
QString title(const WallpaperItem &item, bool isEnglish);

// The status line, the first that applies: the previewed wallpaper's file
// loading (its progress below 0.01, or not a finite number), downloading ("...
// 42%..."), a switch under way, else the key hints.
enum class StatusKind { loading, downloading, switching, hint };
struct Status
{
    StatusKind kind = StatusKind::hint;
    QString text;

    friend bool operator==(const Status &, const Status &) = default;
};
Status status(bool isEnglish, const std::optional<QString> &previewedID, const std::optional<QString> &downloadingID,
              double downloadProgress, bool isSwitching);

// Previous and next step only while no switch runs; Apply also waits for a
// wallpaper being applied (keeping the preview would clear it and then find
// the store busy). Exit and the favourite are always enabled.
bool canStep(bool isSwitching);
bool canApply(bool isSwitching, bool isApplying);

} // namespace PreviewPanelRules
