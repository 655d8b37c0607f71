#pragma once

#include "core/AppLocalization.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"
#include "services/DevRolloutSimulation.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The settings sheet's decisions: which rows show and what they say, from
// plain values, so the sheet's model, qiro-tool and the tests share them.
namespace SettingsRules {

// --- Switching engine ------------------------------------------------------

// The title of an engine's radio row, and the caption under the rows for the
// engine that is chosen.
QString engineTitle(SwitchEngineMode engine, bool isEnglish);
QString engineCaption(SwitchEngineMode engine, bool isEnglish);

// --- Auto-rotation ---------------------------------------------------------

struct RotationTexts
{
    QString title;
    QString subtitle;
};
// With rotation on the store's rule summary and next-rotation summary; off,
// the fixed two lines.
RotationTexts rotationTexts(bool enabled, const QString &ruleSummary, const QString &nextSummary, bool isEnglish);

// --- General -----------------------------------------------------------------

QString languageTitle(AppLanguage language, bool isEnglish);

// One row of the per-display list: the display's name and the title of the
// wallpaper assigned to it, or the unassigned text.
struct DisplayRow
{
    QString name;
    QString wallpaper;
    bool isAssigned = false;

    bool operator==(const DisplayRow &) const = default;
};
// The title the store keeps for a display's name, none when nothing is
// assigned (WallpaperManager::assignedWallpaperTitle).
using AssignedTitle = std::function<std::optional<QString>(const QString &displayName)>;
// The per-display list: one row per display in their order, only with two
// or more displays while apply-to-all is off; otherwise empty.
QList<DisplayRow> displayRows(const QList<DisplayTarget> &displays, bool applyToAllScreens,
                              const AssignedTitle &assignedTitle, bool isEnglish);

// --- Local cache ---------------------------------------------------------------

// "<count> dynamic wallpapers cached (<size>)".
QString cacheLine(int cachedCount, const QString &formattedSize, bool isEnglish);

// --- Library & about -------------------------------------------------------------

// "Qiro v<version>", the same in both languages.
QString versionLine(const QString &version);
// Whether an update is offered, and how it is installed.
QString updateLine(const std::optional<QString> &availableVersion, bool isEnglish);

// The library's two numbers. Classic: catalog wallpapers (not imports) that
// are light/dark or carry a series, 0 while the classic collection is off.
// Solar: wallpapers whose mode, or else whose stage count (two or more), is
// solar; while the classic number is shown, a wallpaper counted there (a
// solar one of a series) is not counted again as solar.
struct LibraryCounts
{
    int solar = 0;
    int classic = 0;

    bool operator==(const LibraryCounts &) const = default;
};
LibraryCounts libraryCounts(const QList<WallpaperItem> &wallpapers, bool classicCollectionEnabled);
QString libraryLine(const LibraryCounts &counts, bool isEnglish);
// The line under it: the development build's staging note or the release's
// cloud-updates line.
QString libraryTagline(bool isDev, bool isEnglish);
// The refresh button: "Syncing..." while the catalog loads.
QString refreshLabel(bool isLoading, bool isEnglish);

QString simulationTitle(DevRolloutSimulation simulation, bool isEnglish);

// The message after the device id reached the clipboard.
QString deviceIDCopiedMessage(bool isEnglish);

} // namespace SettingsRules
