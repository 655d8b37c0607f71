#pragma once

#include "engine/desktop/StageRules.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"
#include "platform/Displays.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The decisions of the desktop preview that need no state: which list a
// preview steps through, the queue a start keeps, where a step lands, what
// is fetched ahead, the position text, which stage's still a picture uses,
// how saved pictures go back to the displays, and the status texts.
namespace PreviewRules {

// The list a preview steps through: the queue when it is not empty, else
// the catalog list followed by the imports.
QList<WallpaperItem> previewList(const QList<WallpaperItem> &queue, const QList<WallpaperItem> &catalog,
                                 const QList<WallpaperItem> &imports);

// The queue after a start of `itemID`: the given queue when it is not empty;
// else the current queue when it is not empty and holds the item; else the
// catalog list followed by the imports.
QList<WallpaperItem> startQueue(const QList<WallpaperItem> &given, const QList<WallpaperItem> &current,
                                const QString &itemID, const QList<WallpaperItem> &catalog,
                                const QList<WallpaperItem> &imports);

// The place of the first wallpaper with that id; none when it is not there.
std::optional<qsizetype> indexOf(const QList<WallpaperItem> &list, const QString &id);

// Where a step by `offset` from `index` lands in a list of `count`: the
// list wraps at both ends (-1 from the first is the last).
qsizetype steppedIndex(qsizetype index, int offset, qsizetype count);

// The wallpaper a step from `currentID` by `offset` starts: the previewed
// wallpaper's place (the first place when it is not in the list) moved by
// the offset. None when the list holds fewer than 2 wallpapers.
std::optional<qsizetype> stepTarget(const QList<WallpaperItem> &list, const QString &currentID, int offset);

// The wallpaper fetched ahead after `id` is shown: the next one in the list,
// the first after the last. None when the list holds fewer than 2
// wallpapers or not that id.
std::optional<qsizetype> nextIndex(const QList<WallpaperItem> &list, const QString &id);

// "5/12": the previewed wallpaper's place counted from 1 and the list's
// length. None when the list holds fewer than 2 wallpapers or not that id.
std::optional<QString> positionText(const QList<WallpaperItem> &list, const QString &id);

// The stage of a start: the stage asked for, else the hero stage, limited
// to the wallpaper's stages; 0 without stages.
int startStage(std::optional<int> stageIndex, qint64 heroIndex, qsizetype stageCount);

// Whose still a preview shows when the desktop gets a still: the start's
// stage for a solar wallpaper under the app-clock engine; none otherwise (a
// static picture is its file, and under the native engine or for a
// light/dark wallpaper the desktop shows what it shows now).
std::optional<int> stillStage(StageRules::WallpaperKind kind, SwitchEngineMode engine, int stage);

// One picture to put back and the connected displays it goes to.
struct RestoreGroup
{
    QString file;
    QList<DisplayInfo> displays;

    friend bool operator==(const RestoreGroup &, const RestoreGroup &) = default;
};

// The saved pictures (by screen number) of the displays connected now, one
// group per picture, in the order of the displays that first show it.
// Displays without a saved picture keep what they show; pictures saved for
// displays that are gone are dropped.
QList<RestoreGroup> restoreGroups(const QList<DisplayInfo> &displays, const QMap<quint32, QString> &saved);

// What the end of a preview did with the displays' pictures, the worst case
// first.
enum class EndOutcome {
    failed,     // a picture could not be put back
    leftAsIs,   // a display's earlier picture is not known and no wallpaper of Qiro's is due there
    activeBack, // a display's earlier picture is not known: Qiro's wallpaper for it was set again
    restored,   // every display shows its earlier picture (also: the preview never set one)
};
// The worse of two outcomes.
EndOutcome worse(EndOutcome a, EndOutcome b);

// The status message of an end, saying what happened.
QString endMessage(EndOutcome outcome, bool isEnglish);
// The message when the pictures of a preview that was cut short (the
// program was killed) went back.
QString recoveredMessage(bool isEnglish);

// "Preview failed: " / "预览失败：" and the error's description.
QString failureMessage(bool isEnglish, const QString &description);

} // namespace PreviewRules
