#pragma once

#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QString>
#include <QTime>

#include <optional>

// The decisions about stages that need no state: what kind a wallpaper is,
// which stage belongs to a moment, which frame a stage extracts and under
// which name, and how a wallpaper is shown on a desktop.
namespace StageRules {

// How a wallpaper changes:
//   staticPhoto  mode "static", or no mode and a stage count below 2
//   appearance   mode "appearance": a light stage 0 and a dark stage 1
//   solar        mode "solar", or no mode and a stage count of 2 or more
enum class WallpaperKind { staticPhoto, appearance, solar };
WallpaperKind kindOf(const WallpaperItem &item);

// The time of day as fractional hours (06:30 is 6.5).
double hourOfDay(const QTime &time);

// The stage of a solar wallpaper for a time of day: the `index` of the last
// stage, in order of the hour (equal hours in catalog order), whose hour is
// at or before it; before the first stage's hour the stage with the greatest
// hour. 0 without stages.
int solarStageIndex(const QList<WallpaperStage> &stages, double hourOfDay);

// The stage of an appearance wallpaper: 1 while the desktop is "Dark" and
// the wallpaper has at least two stages, else 0.
int appearanceStageIndex(qsizetype stageCount, const std::optional<QString> &interfaceStyle);

// The stage a wallpaper shows at a time of day and appearance: 0 without
// stages; an appearance wallpaper's by the appearance; any other by the hour.
int stageIndexFor(const WallpaperItem &item, const QTime &time, const std::optional<QString> &interfaceStyle);

// The frame a stage extracts from a file of `frameCount` frames: 0 for a
// negative stage, else the stage limited to the last frame (0 for a file
// without frames).
int frameIndex(int stageIndex, int frameCount);

// The extracted still of a stage: id + "_stage_" + stage (as asked, also
// when negative or past the frames) + ".jpg". Empty when that is not one
// safe file name (an id from the network with a "/", "..", ...).
QString extractedFileName(const QString &itemID, int stageIndex);

// The stage a locked-stage apply shows: the stage asked for, else the hero
// stage, limited to the wallpaper's stages; 0 without stages.
int lockedStage(std::optional<int> stageIndex, qint64 heroIndex, qsizetype stageCount);

// What the desktop is given for a wallpaper:
//   heicFile        the wallpaper's file itself (a static picture)
//   stageStill      the JPEG still of one stage, kept current by the program
//   dynamicPicture  the stills of every stage, handed to a desktop that
//                   changes them by itself
enum class ShownAs { heicFile, stageStill, dynamicPicture };

// A static picture is its file. A locked stage is that stage's still. In the
// dynamic mode an appearance wallpaper, and a solar wallpaper under the
// native engine, are handed over as a dynamic picture where the desktop
// follows it by itself (`desktopFollows`), else the program shows the still
// of the moment; under the app-clock engine a solar wallpaper is always the
// still of its stage.
ShownAs shownAs(WallpaperKind kind, ApplyMode mode, SwitchEngineMode engine, bool desktopFollows);

// Whether the program keeps the desktop on the right still of the active
// wallpaper (the app clock): a solar wallpaper under the app-clock engine,
// and a solar (native engine) or appearance wallpaper on a desktop that does
// not follow it by itself. Never a static picture.
bool clockKeepsCurrent(WallpaperKind kind, SwitchEngineMode engine, bool desktopFollows);

} // namespace StageRules
