#pragma once

#include <QByteArray>
#include <QString>

// The folders the program keeps its files in. They follow XDG_DATA_HOME and
// XDG_CACHE_HOME at every call, so tests and checks run in temporary homes.
namespace AppPaths {

// <data home>/Qiro (or Qiro-Dev): catalog cache, wallpapers, imports.
QString appSupportFolder();
// <cache home>: the user's caches folder.
QString cachesFolder();
// <cache home>/com.qiro.wallpaper/imgcache (or the .dev one).
QString imageCacheFolder();

// <state home>/qiro ($XDG_STATE_HOME when it is absolute, else
// ~/.local/state): what describes the one desktop both builds set (the
// desktop record, the desktop lock, a preview's saved pictures).
QString stateFolder();

// Creates the folder and its parents; errors are ignored.
void ensureFolder(const QString &path);

} // namespace AppPaths

// Writes bytes to a temporary file next to `path` and renames it over `path`,
// so a reader sees either the old or the new file, never a part. Creates the
// parent folder. On failure `path` is untouched and `error` says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
