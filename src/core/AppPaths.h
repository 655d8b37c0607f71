#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The folders the program keeps its files in. They follow XDG_DATA_HOME,
// XDG_CACHE_HOME, XDG_CONFIG_HOME and XDG_STATE_HOME at every call, so tests
// and checks run in temporary homes.
namespace AppPaths {

// The user's base folders by the XDG rules: the variable when it holds an
// absolute path; an unset, empty or relative value is ignored and the
// default under the home folder is used (~/.local/share, ~/.cache,
// ~/.config, ~/.local/state).
QString dataHome();
QString cacheHome();
QString configHome();
QString stateHome();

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

// Removes what an atomic write that was cut short (a crash between writing
// and renaming) leaves in `folder`: regular files named "<name>.XXXXXX" (six
// letters or digits, the temporary names writeFileAtomically uses) for which
// `isOurs(name)` holds, last changed at least `minAgeSeconds` ago. A writer
// keeps changing its temporary file while it writes, so an age above the
// time one write takes spares the file a running program is writing; a
// caller that holds the lock every writer of the file takes passes 0.
// Returns how many were removed.
int removeSaveLeftovers(const QString &folder, const std::function<bool(const QString &name)> &isOurs,
                        qint64 minAgeSeconds);
// The same for the one file at `path`.
int removeSaveLeftovers(const QString &path, qint64 minAgeSeconds);

// Whether `fileName` is the temporary name of an atomic write of some file;
// `finalName` receives that file's name.
bool isSaveLeftoverName(const QString &fileName, QString *finalName = nullptr);

} // namespace AppPaths

// Writes bytes to a temporary file next to `path` and renames it over `path`,
// so a reader sees either the old or the new file, never a part. Creates the
// parent folder. What is at `path` is replaced itself: a symbolic link there
// becomes the file, and what it pointed to is never written. On failure
// `path` is untouched and `error` says why.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Renames a damaged file to <path>.bad-<yyyyMMdd-HHmmss> (with -2, -3... when
// that name is taken) so that a fresh one can take its place while the old
// stays for the user. Returns the new name, or an empty string and `error`
// when it could not be moved.
QString moveDamagedFileAside(const QString &path, QString *error = nullptr);
