#pragma once

#include "core/QiroError.h"
#include "models/WallpaperModels.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// A hold on the folder of an import that is being made: while it exists no
// program takes the folder for a left-over (see ImportsIndex::load). The
// system lets go of it when the program ends, so the folder of an import
// that was cut short is free to be removed.
class ImportFolderClaim
{
public:
    ImportFolderClaim() = default;
    ~ImportFolderClaim();
    ImportFolderClaim(ImportFolderClaim &&other) noexcept;
    ImportFolderClaim &operator=(ImportFolderClaim &&other) noexcept;
    ImportFolderClaim(const ImportFolderClaim &) = delete;
    ImportFolderClaim &operator=(const ImportFolderClaim &) = delete;

    // A claim on the folder (never a link to one), unless another holds it.
    static std::optional<ImportFolderClaim> tryClaim(const QString &folder);

private:
    explicit ImportFolderClaim(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// The imports index file, imports/imports.json: the records of every import,
// newest first, shared by every program of the user that imports (the
// application, qiro-tool). Each change is made under the lock file beside it
// (imports.json.lock): the file is read as it is at that moment, only this
// program's change is applied and the file is replaced atomically, so two
// programs importing or removing at once lose nothing.
//
// The file is read only when it is a regular file of at most kMaxBytes. One
// that cannot be read (a folder or a pipe in its place, no permission, an
// input/output error) is never replaced: every change fails with the reason
// until it can be read. One that does not decode is moved aside, as
// imports.json.bad-<time>, before anything is written.
class ImportsIndex
{
public:
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    explicit ImportsIndex(QString indexPath);

    struct Loaded
    {
        // The records the list holds now.
        QList<WallpaperItem> records;
        // Why the index could not be read (it was left as it is).
        std::optional<QiroError> problem;
        // Where an index that did not decode was kept.
        QString movedAsideTo;
    };
    // The start. Under the lock: reads the index (one that does not decode
    // is moved aside and the list is empty); drops the records `keep`
    // refuses and rewrites the index when it dropped any; then removes the
    // left-overs: import folders that no record names (unless a running
    // import holds them or a kept index mentions them) and the temporary
    // files of a write that was cut short. When the index cannot be read,
    // or the lock cannot be had, nothing is written or removed.
    Loaded load(const std::function<bool(const WallpaperItem &)> &keep, const QDateTime &now) const;

    // Applies `change` to the records as they are in the file now and writes
    // the result when it differs. Returns the records as written, or why
    // they could not be (the index left as it was).
    Result<QList<WallpaperItem>> update(const std::function<QList<WallpaperItem>(QList<WallpaperItem>)> &change,
                                        const QDateTime &now) const;

    // A new folder for an import, made and claimed under the lock (see
    // ImportFolders::createImportFolder for the ids), so that no program
    // takes it for a left-over before its record is written.
    std::optional<std::pair<QString, ImportFolderClaim>>
    createClaimedFolder(const std::function<bool(const QString &)> &isTaken,
                        const std::function<QString()> &nextID) const;

    // The message for an index that cannot be read, in the interface
    // language: what happened and what it means.
    static QString unreadableMessage(const QiroError &reason);

private:
    QString folder() const;
    QString lockPath() const;
    void removeLeftovers(const QList<WallpaperItem> &records) const;

    QString m_path;
};
