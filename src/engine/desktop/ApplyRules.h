#pragma once

#include "engine/desktop/StageRules.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"

#include <QString>

#include <optional>

// The decisions of applying a wallpaper that need no state: the path it
// takes, the pause before its state is written, the stage label and the
// status texts in both languages, and the words of the apply event.
namespace ApplyRules {

// The five ways an apply goes, by the wallpaper's kind, the mode asked for
// and the engine:
//   staticPhoto    a static picture, whatever the mode: its file, recorded
//                  as locked at stage 0
//   appearance     an appearance wallpaper in the dynamic mode
//   solarNative    a solar wallpaper, dynamic mode, native engine
//   solarAppClock  a solar wallpaper, dynamic mode, app-clock engine: the
//                  still of the stage of the hour
//   lockedStage    a solar or appearance wallpaper in the locked mode
enum class ApplyPath { staticPhoto, appearance, solarNative, solarAppClock, lockedStage };
ApplyPath applyPath(StageRules::WallpaperKind kind, ApplyMode mode, SwitchEngineMode engine);

// How long the desktop is given to take a dynamic file before the state is
// written: only on the appearance and native solar paths, only for a file
// that was already cached and only when messages are shown.
constexpr int kSettlePauseMs = 180;
bool pausesBeforeRecording(ApplyPath path, bool wasCached, bool silent);

// The mode the store records for a path: locked for a static picture and a
// locked stage, dynamic otherwise.
ApplyMode recordedMode(ApplyPath path);

// The label of the stage at `position` in the wallpaper's stage list (the
// Chinese label, or its English one); empty when there is no such position.
// On the locked path an empty list gives "Static" / "静态".
QString stageLabel(const QList<WallpaperStage> &stages, int position, ApplyPath path, bool isEnglish);

// The status message of a successful apply. `display` is the chosen
// display's name (none: every display or the main one), `title` the title in
// the message's language, `chineseTitle` the wallpaper's own title (the
// Chinese texts use it), `label` the stage label.
QString statusMessage(ApplyPath path, bool isEnglish, const std::optional<QString> &display, const QString &title,
                      const QString &chineseTitle, const QString &label);

// "Apply failed: " / "应用失败：" and the error's description.
QString failureMessage(bool isEnglish, const QString &description);

// The apply event's words: the mode asked for ("dynamic", "locked_stage"),
// the engine ("native", "clock") and where the picture went
// ("single_display", "all", "main").
QString eventMode(ApplyMode mode);
QString eventEngine(SwitchEngineMode engine);
QString displayScope(bool hasTarget, bool applyToAllScreens);

// Whether an apply from `source` restarts the rotation schedule (every
// source but automatic and manual rotation, whose names begin with
// "auto_rotate").
bool restartsRotation(const QString &source);

} // namespace ApplyRules
