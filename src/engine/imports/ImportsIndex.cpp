/*
 * Reads and changes the list of imported wallpapers, and keeps the import folders beside it in
 * step with that list. Two locks work together: the lock file next to the index covers each change
 * to the index, while a claim on a single folder protects an import that has no record yet. An
 * import takes its folder from createClaimedFolder and must keep the claim until update has saved
 * its record. load tidies up: it drops records the caller rejects, moves a damaged index aside and
 * deletes unrecorded folders, but only while it holds the lock.
 */
#include "engine/imports/ImportsIndex.h"

#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/FileLock.h"
#include "core/Logging.h"
#include "core/RegularFile.h"
#include "engine/imports/ImportFolders.h"
#include "engine/imports/ImportRules.h"
#include "services/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Folder claims

ImportFolderClaim::~ImportFolderClaim()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the claim
}

// The source is left with -1, so just one of the two objects closes the descriptor.
ImportFolderClaim::ImportFolderClaim(ImportFolderClaim &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ImportFolderClaim &ImportFolderClaim::operator=(ImportFolderClaim &&other) noexcept
{
    // Without this test, moving a claim onto itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// The claim is an flock on the folder itself, so it needs no marker file, and the kernel drops it
// if the program dies. A link or a plain file in the folder's place cannot be claimed.
std::optional<ImportFolderClaim> ImportFolderClaim::tryClaim(const QString &folder)
{
    // Close-on-exec: a desktop program started meanwhile must not keep it.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    // LOCK_NB makes a folder claimed elsewhere fail at once instead of waiting; only an
    // interrupted call is tried again.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        ::close(fd);
        return std::nullopt;
    }
    return ImportFolderClaim(fd);
}

// ---------------------------------------------------------------------------
// The index

namespace {

// Outcome of one read. Callers treat the states differently: a damaged index may be moved aside
// and replaced, an unreadable one must stay untouched. The records are empty in every state but
// `records`.
struct IndexRead
{
    enum class State { absent, records, damaged, unreadable };
    State state = State::absent;
    QList<WallpaperItem> records;
    QiroError error; // damaged: the decoding error; unreadable: why
};

IndexRead readIndex(const QString &path)
{
    IndexRead read;
    const Result<QByteArray> bytes = readRegularFile(path, ImportsIndex::kMaxBytes);
    if (!bytes) {
        // A missing index is no error: the state stays absent, which callers treat as an empty
        // list.
        if (!RegularFile::isAbsent(bytes.error())) {
            read.state = IndexRead::State::unreadable;
            read.error = bytes.error();
        }
        return read;
    }
    Result<QList<WallpaperItem>> decoded = WallpaperCoding::decodeWallpaperItems(*bytes);
    if (!decoded) {
        read.state = IndexRead::State::damaged;
        read.error = decoded.error();
        return read;
    }
    read.state = IndexRead::State::records;
    read.records = std::move(decoded).value();
    return read;
}

// Keeps the cause's domain and code, so it can still be told apart, and replaces only the text.
QiroError unreadableError(const QiroError &reason)
{
    return QiroError(reason.domain, reason.code, ImportsIndex::unreadableMessage(reason));
}

QiroError busyError()
{
    return QiroError(FileError::domain, FileError::writeUnknown,
                     localized(QStringLiteral("导入列表（imports.json）正被另一个程序使用，请稍后再试。"),
                               QStringLiteral("Another program is using the list of imported wallpapers "
                                              "(imports.json); please try again.")));
}

QiroError notSavedError()
{
    return QiroError(FileError::domain, FileError::writeUnknown,
                     localized(QStringLiteral("无法保存导入列表（imports.json）。"),
                               QStringLiteral("The list of imported wallpapers (imports.json) could not be saved.")));
}

bool writeIndex(const QString &path, const QList<WallpaperItem> &records)
{
    QString error;
    if (writeFileAtomically(path, WallpaperCoding::encodeWallpaperItems(records), &error))
        return true;
    qCWarning(lcEngine) << "cannot write the imports index:" << error;
    return false;
}

// Moves a damaged index aside; false when it stays in the way.
bool keepDamaged(const QString &path, const IndexRead &read, const QDateTime &now, QString *keptAs)
{
    *keptAs = ImportFolders::moveAsideBadIndex(path, now);
    qCWarning(lcEngine) << "the imports index does not decode:" << read.error.description
                        << (keptAs->isEmpty() ? QStringLiteral("(could not be moved aside)")
                                              : QStringLiteral("kept as ") + *keptAs);
    return !keptAs->isEmpty();
}

} // namespace

ImportsIndex::ImportsIndex(QString indexPath) : m_path(std::move(indexPath)) {}

QString ImportsIndex::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

QString ImportsIndex::lockPath() const
{
    // A file of its own, because moveAsideBadIndex renames the index: a lock on the index itself
    // would move away with it.
    return m_path + QStringLiteral(".lock");
}

QString ImportsIndex::unreadableMessage(const QiroError &reason)
{
    return localized(QStringLiteral(
                         "无法读取导入列表（imports.json）：%1 它保持原样；在能读取之前，无法导入或移除本地壁纸。"),
                     QStringLiteral("The list of imported wallpapers (imports.json) cannot be read: %1 It was left "
                                    "as it is; local wallpapers cannot be imported or removed until it can be read."))
        .arg(reason.description);
}

// Reading goes ahead without the lock, so the wallpapers can still be shown, but moving, rewriting
// and deleting are then skipped.
ImportsIndex::Loaded ImportsIndex::load(const std::function<bool(const WallpaperItem &)> &keep,
                                        const QDateTime &now) const
{
    Loaded loaded;
    const FileLock lock(lockPath());
    if (!lock.isLocked())
        qCWarning(lcEngine).noquote() << "the imports index is read without its lock:" << lock.error();
    const IndexRead read = readIndex(m_path);
    switch (read.state) {
    // Returns before the clean-up: with the records unknown, finished imports would look like
    // leftovers and lose their folders.
    case IndexRead::State::unreadable:
        loaded.problem = unreadableError(read.error);
        qCWarning(lcEngine).noquote() << "the imports index cannot be read:" << read.error.description;
        return loaded;
    // When the index was moved aside, the clean-up below still runs with an empty record list; the
    // ids found in the kept file protect their folders. When it was not moved, returning here
    // spares them.
    case IndexRead::State::damaged:
        // Only the lock holder may move it: another program may be
        // replacing it at this moment.
        if (!lock.isLocked() || !keepDamaged(m_path, read, now, &loaded.movedAsideTo))
            return loaded;
        break;
    case IndexRead::State::absent:
        break;
    case IndexRead::State::records:
        for (const WallpaperItem &record : read.records) {
            if (keep(record))
                loaded.records.append(record);
        }
        // Records are only ever dropped here, so comparing sizes is enough to see a change. A
        // failed write does not matter to the result: the next load filters again.
        if (loaded.records.size() != read.records.size() && lock.isLocked())
            writeIndex(m_path, loaded.records);
        break;
    }
    if (lock.isLocked())
        removeLeftovers(loaded.records);
    return loaded;
}

// Must run under the index's lock. createClaimedFolder makes and claims a folder under that same
// lock, so a new folder is never seen here before its claim is in place.
void ImportsIndex::removeLeftovers(const QList<WallpaperItem> &records) const
{
    const QDir dir(folder());
    QSet<QString> recorded;
    for (const WallpaperItem &record : records)
        recorded.insert(record.id);
    // A kept index is the user's to restore: the folders it names stay.
    QSet<QString> mentioned;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ImportRules::isBadIndexFileName(name))
            continue;
        const Result<QByteArray> kept = readRegularFile(dir.filePath(name), kMaxBytes);
        if (!kept) {
            qCWarning(lcEngine) << "import folders left as they are: a kept index cannot be read:" << name;
            // Gives up altogether instead of skipping this file, since it could name any of the
            // folders.
            return;
        }
        mentioned.unite(ImportRules::importIDsIn(*kept));
    }
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &id : ImportRules::unrecordedFolders(folders, recorded, mentioned)) {
        // A running import holds its folder until its record is written.
        const std::optional<ImportFolderClaim> claim = ImportFolderClaim::tryClaim(dir.filePath(id));
        // No claim means the folder is in use or cannot be opened, so it stays. A claim that was
        // obtained lasts until the end of this round and so covers the removal.
        if (!claim)
            continue;
        qCInfo(lcEngine) << "removing the folder of an import that has no record:" << id;
        ImportFolders::removeImportFolder(folder(), id);
    }
    AppPaths::removeSaveLeftovers(m_path, 0);
}

// Reads, changes and writes under one lock, so `change` works on the records as they are on disk
// now and no other lock holder's update is lost. It receives an empty list when the index is
// absent or was damaged.
Result<QList<WallpaperItem>>
ImportsIndex::update(const std::function<QList<WallpaperItem>(QList<WallpaperItem>)> &change,
                     const QDateTime &now) const
{
    const FileLock lock(lockPath());
    if (!lock.isLocked()) {
        qCWarning(lcEngine).noquote() << "the imports index is not changed:" << lock.error();
        return busyError();
    }
    const IndexRead read = readIndex(m_path);
    // Going on would replace an index that may be intact with a list built from nothing.
    if (read.state == IndexRead::State::unreadable)
        return unreadableError(read.error);
    QString keptAs;
    if (read.state == IndexRead::State::damaged && !keepDamaged(m_path, read, now, &keptAs))
        return notSavedError();
    const QList<WallpaperItem> next = change(read.records);
    // An unchanged list is not written again. After an absent or damaged index the write happens
    // even for an empty list, so a readable index exists afterwards.
    if ((read.state != IndexRead::State::records || next != read.records) && !writeIndex(m_path, next))
        return notSavedError();
    return next;
}

std::optional<std::pair<QString, ImportFolderClaim>>
ImportsIndex::createClaimedFolder(const std::function<bool(const QString &)> &isTaken,
                                  const std::function<QString()> &nextID) const
{
    const FileLock lock(lockPath());
    if (!lock.isLocked()) {
        qCWarning(lcEngine).noquote() << "no folder for an import:" << lock.error();
        return std::nullopt;
    }
    const std::optional<QString> id = ImportFolders::createImportFolder(folder(), isTaken, nextID);
    if (!id)
        return std::nullopt;
    // Still under the lock: were it released first, another program's clean-up could delete the
    // new folder as a leftover.
    std::optional<ImportFolderClaim> claim = ImportFolderClaim::tryClaim(QDir(folder()).filePath(*id));
    if (!claim) {
        // An unclaimed folder would have no protection, so the new, still empty one is taken back.
        ImportFolders::removeImportFolder(folder(), *id);
        return std::nullopt;
    }
    return std::pair{*id, std::move(*claim)};
}
