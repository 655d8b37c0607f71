#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

// The file-system steps of local import that must never reach outside the
// imports folder.
namespace ImportFolders {

// Makes a new folder <importsDir>/<id> and returns the id. Ids come from
// `nextID`; one that is not an import id, that `isTaken` names, or whose
// folder (or any file of that name) exists already is skipped and another is
// drawn, so an import never shares a folder with another one. Gives up after
// 100 draws.
std::optional<QString> createImportFolder(const QString &importsDir,
                                          const std::function<bool(const QString &)> &isTaken,
                                          const std::function<QString()> &nextID);

// Deletes the import's folder <importsDir>/<id> with its files. Only an
// import id names a folder here, so nothing but a direct child of the imports
// folder is touched; a symbolic link in its place is removed, never followed.
bool removeImportFolder(const QString &importsDir, const QString &id);

// Moves an index file that does not decode aside, next to itself, as
// "imports.json.bad-<time>" (with "-2", "-3"... when that name is taken), so
// the next save cannot overwrite it. Returns the new path, or an empty text
// when it could not be moved.
QString moveAsideBadIndex(const QString &indexPath, const QDateTime &time);

} // namespace ImportFolders
