#pragma once

#include "models/WallpaperModels.h"

#include <QHash>
#include <QString>

// The English fallbacks for catalog texts that carry no English of their
// own: a table of the built-in wallpapers, a title made from an id, and stage
// labels and descriptions by keyword and hour band. Pure functions over
// constant tables, safe from any thread.
namespace WallpaperLocalization {

// English title and location of a built-in wallpaper.
struct EnMeta
{
    QString title;
    QString location;
};

// The 50 built-in wallpaper ids with their English texts.
const QHash<QString, EnMeta> &enMap();

// An English title from an id: the "vol<digits>" prefix (with one "_" or "-")
// dropped, the rest split at "_" and "-", each piece capitalised, joined by
// blanks. "vol51_lake_louise" gives "Lake Louise"; "vol12" stays "vol12".
QString titleFromSlug(const QString &id);

// The stage's English label: labelEn when given, else by keyword in the
// Chinese label (aurora, Milky Way), else by hour band.
QString stageLabelEn(const WallpaperStage &stage);
// The stage's English description, by the same rules.
QString stageDescEn(const WallpaperStage &stage);

} // namespace WallpaperLocalization
