#include "core/Settings.h"

#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/FileLock.h"
#include "core/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

// File times are coarse (a clock tick): a file changed this recently may
// change again without its times changing, so its stamp is not trusted yet.
constexpr qint64 kSettledNs = 2'000'000'000;

qint64 nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// What identifies one version of the file without reading it.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp &) const = default;
};

FileStamp stampFrom(const struct stat &st)
{
    return FileStamp{true,
                     st.st_dev,
                     st.st_ino,
                     st.st_size,
                     qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

FileStamp stampOf(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return stampFrom(st);
}

// One read of the settings file.
struct FileRead
{
    enum class State { absent, values, damaged, unreadable };
    State state = State::absent;
    FileStamp stamp;
    QByteArray bytes;
    QJsonObject object; // values
    QString error;      // unreadable
};

FileRead unreadable(const QString &path, const QString &why, const FileStamp &stamp = {})
{
    FileRead read;
    read.state = FileRead::State::unreadable;
    read.stamp = stamp;
    read.error = QStringLiteral("the settings file %1 cannot be read: %2").arg(path, why);
    return read;
}

FileRead readSettingsFile(const QString &path)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return unreadable(path, qt_error_string(errno));
    }
    const FileStamp stamp = stampFrom(st);
    if (S_ISDIR(st.st_mode))
        return unreadable(path, QStringLiteral("it is a folder"), stamp);
    if (!S_ISREG(st.st_mode))
        return unreadable(path, QStringLiteral("it is not a regular file"), stamp);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(path, file.errorString(), stamp);
    FileRead read;
    read.stamp = stamp;
    read.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable(path, file.errorString(), stamp);
    // Whatever is not one JSON object is damage: a cut-off write, an empty
    // file, a top-level array, a number out of range.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        read.state = FileRead::State::damaged;
        return read;
    }
    read.state = FileRead::State::values;
    read.object = doc.object();
    return read;
}

// The value as the file gives it back, so this process reads what every
// other process reads.
QVariant asStored(const QVariant &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(text).array().at(0).toVariant();
}

// The lock file every program that stores settings takes.
QString lockPathOf(const QString &settingsPath)
{
    return settingsPath + QStringLiteral(".lock");
}

// Something the user is told about the file: where a damaged one went, or
// that it cannot be read.
struct Notice
{
    enum class Kind { movedAside, unreadable };
    Kind kind;
    QString path;
};

// The process's copy of the settings: the values of the file as last read,
// and the keys this process changed or removed since it last stored them.
class Store
{
public:
    static Store &shared()
    {
        static Store *store = new Store; // used until the process ends, from any thread
        return *store;
    }

    QMutex mutex;

    // Everything below runs with `mutex` held.

    void attach(const QString &path)
    {
        if (path == m_path)
            return;
        if (!m_path.isEmpty() && hasChanges())
            flush(true);
        // Another file (a test's own home): nothing known about it yet.
        m_path = path;
        m_stamp = {};
        m_trusted = false;
        m_bytes.clear();
        m_disk.clear();
        m_changed.clear();
        m_removed.clear();
        m_readError.clear();
        m_writeError.clear();
        m_unreadableTold = false;
        removeLeftovers();
    }

    const QString &path() const { return m_path; }

    std::optional<QVariant> find(const QString &key)
    {
        refresh();
        if (const auto it = m_changed.constFind(key); it != m_changed.constEnd())
            return *it;
        if (m_removed.contains(key))
            return std::nullopt;
        if (const auto it = m_disk.constFind(key); it != m_disk.constEnd())
            return *it;
        return std::nullopt;
    }

    QStringList keys()
    {
        refresh();
        QStringList out;
        for (auto it = m_disk.cbegin(); it != m_disk.cend(); ++it) {
            if (!m_removed.contains(it.key()) && !m_changed.contains(it.key()))
                out.append(it.key());
        }
        for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
            out.append(it.key());
        std::sort(out.begin(), out.end());
        return out;
    }

    void set(const QString &key, const QVariant &value)
    {
        m_changed.insert(key, asStored(value));
        m_removed.remove(key);
    }

    void remove(const QString &key)
    {
        m_changed.remove(key);
        m_removed.insert(key);
    }

    bool hasChanges() const { return !m_changed.isEmpty() || !m_removed.isEmpty(); }

    // Stores this process's changes (unless a batch defers them and `force`
    // is false). False when they could not be stored.
    bool flush(bool force)
    {
        if (!hasChanges() || (m_batchDepth > 0 && !force))
            return true;
        const FileLock lock(lockPathOf(m_path));
        if (!lock.isLocked())
            return failedToStore(lock.error());
        const FileRead current = readUnderLock();
        adopt(current);
        if (current.state == FileRead::State::unreadable)
            return failedToStore(current.error);

        QJsonObject next = current.object;
        for (const QString &key : std::as_const(m_removed))
            next.remove(key);
        for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
            next.insert(it.key(), QJsonValue::fromVariant(it.value()));
        const bool unchanged = current.state == FileRead::State::values ? next == current.object : next.isEmpty();
        if (!unchanged) {
            const QByteArray bytes = QJsonDocument(next).toJson(QJsonDocument::Indented);
            QString error;
            if (!writeFileAtomically(m_path, bytes, &error))
                return failedToStore(error);
            FileRead written;
            written.state = FileRead::State::values;
            written.stamp = stampOf(m_path);
            written.bytes = bytes;
            written.object = next;
            adopt(written);
        }
        m_changed.clear();
        m_removed.clear();
        m_writeError.clear();
        return true;
    }

    void beginBatch() { ++m_batchDepth; }
    void endBatch()
    {
        if (--m_batchDepth == 0)
            flush(false);
    }

    QString lastError() const { return m_writeError.isEmpty() ? m_readError : m_writeError; }

    void setNoticeHandler(Settings::NoticeHandler handler) { m_noticeHandler = std::move(handler); }

    // The notices found so far, with the handler to give them to; empty when
    // there is no handler yet.
    std::pair<QList<Notice>, Settings::NoticeHandler> takeNotices()
    {
        if (!m_noticeHandler || m_notices.isEmpty())
            return {};
        return {std::exchange(m_notices, {}), m_noticeHandler};
    }

private:
    // What a store cut short by a crash left beside the file. Every writer
    // holds the lock, so nothing that is being written is touched; when
    // another program holds it now, the next program to start tidies.
    void removeLeftovers()
    {
        const QFileInfo file(m_path);
        if (QDir(file.absolutePath())
                .entryList({file.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System)
                .isEmpty())
            return;
        const FileLock lock(lockPathOf(m_path), 0);
        if (lock.isLocked())
            AppPaths::removeSaveLeftovers(m_path, 0);
    }

    // Reads the file again when it may have changed since the last read.
    void refresh()
    {
        if (m_trusted && stampOf(m_path) == m_stamp)
            return;
        FileRead read = readSettingsFile(m_path);
        if (read.state == FileRead::State::damaged) {
            // Moved aside under the lock, so no other process is writing it.
            const FileLock lock(lockPathOf(m_path));
            read = lock.isLocked()
                       ? readUnderLock()
                       : unreadable(m_path,
                                    QStringLiteral("it is damaged and cannot be moved aside: %1").arg(lock.error()));
        }
        adopt(read);
    }

    // A read made while holding the lock: a damaged file is moved aside and
    // reads as absent.
    FileRead readUnderLock()
    {
        FileRead read = readSettingsFile(m_path);
        if (read.state != FileRead::State::damaged)
            return read;
        QString error;
        const QString movedTo = moveDamagedFileAside(m_path, &error);
        if (movedTo.isEmpty())
            return unreadable(m_path, QStringLiteral("it is damaged and cannot be moved aside: %1").arg(error));
        qCInfo(lcCore) << "The settings file was not valid JSON; it was moved to" << movedTo;
        m_notices.append({Notice::Kind::movedAside, movedTo});
        return readSettingsFile(m_path);
    }

    void adopt(const FileRead &read)
    {
        m_stamp = read.stamp;
        m_trusted = nowNs() - read.stamp.modifiedNs > kSettledNs;
        if (read.state == FileRead::State::values) {
            if (read.bytes != m_bytes || m_disk.isEmpty()) {
                m_disk = read.object.toVariantMap();
                m_bytes = read.bytes;
            }
        } else {
            m_disk.clear();
            m_bytes.clear();
        }
        const QString readError = read.state == FileRead::State::unreadable ? read.error : QString();
        if (readError != m_readError && !readError.isEmpty())
            qCWarning(lcCore).noquote() << readError;
        // The user hears once that the file cannot be read (and so nothing
        // is stored), again only after it could be read in between.
        if (readError.isEmpty())
            m_unreadableTold = false;
        else if (!m_unreadableTold) {
            m_unreadableTold = true;
            m_notices.append({Notice::Kind::unreadable, m_path});
        }
        m_readError = readError;
    }

    bool failedToStore(const QString &why)
    {
        const QString error = QStringLiteral("settings could not be stored: %1").arg(why);
        if (error != m_writeError)
            qCWarning(lcCore).noquote() << error;
        m_writeError = error;
        return false;
    }

    QString m_path;
    FileStamp m_stamp;
    bool m_trusted = false;
    QByteArray m_bytes;
    QVariantMap m_disk;
    QVariantMap m_changed;
    QSet<QString> m_removed;
    QString m_readError;
    QString m_writeError;
    int m_batchDepth = 0;
    QList<Notice> m_notices;
    bool m_unreadableTold = false;
    Settings::NoticeHandler m_noticeHandler;
};

// Runs `work` on the store attached to `path`, then hands out any notice
// outside the lock (the handler may read settings itself).
template <typename Work>
auto withStore(const QString &path, Work work)
{
    Store &store = Store::shared();
    std::pair<QList<Notice>, Settings::NoticeHandler> notices;
    const auto deliver = [&] {
        for (const Notice &notice : notices.first)
            notices.second(notice.kind == Notice::Kind::movedAside ? Settings::movedAsideMessage(notice.path)
                                                                   : Settings::unreadableMessage(notice.path));
    };
    if constexpr (std::is_void_v<decltype(work(store))>) {
        {
            QMutexLocker lock(&store.mutex);
            if (!path.isEmpty())
                store.attach(path);
            work(store);
            notices = store.takeNotices();
        }
        deliver();
    } else {
        QMutexLocker lock(&store.mutex);
        if (!path.isEmpty())
            store.attach(path);
        auto result = work(store);
        notices = store.takeNotices();
        lock.unlock();
        deliver();
        return result;
    }
}

} // namespace

QString Settings::filePath()
{
    return AppPaths::configHome() + QStringLiteral("/qiro/") + AppEnvironment::applicationId()
           + QStringLiteral(".json");
}

Settings::Settings() : m_path(filePath()) {}

Settings::~Settings()
{
    withStore(m_path, [](Store &store) { store.flush(false); });
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue) const
{
    return withStore(m_path, [&](Store &store) { return store.find(key).value_or(defaultValue); });
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    withStore(m_path, [&](Store &store) { store.set(key, value); });
}

bool Settings::contains(const QString &key) const
{
    return withStore(m_path, [&](Store &store) { return store.find(key).has_value(); });
}

void Settings::remove(const QString &key)
{
    withStore(m_path, [&](Store &store) { store.remove(key); });
}

QStringList Settings::keys() const
{
    return withStore(m_path, [](Store &store) { return store.keys(); });
}

bool Settings::sync()
{
    return withStore(m_path, [](Store &store) { return store.flush(true); });
}

QString Settings::string(const QString &key) const
{
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString Settings::lastError()
{
    return withStore(QString(), [](Store &store) { return store.lastError(); });
}

Settings::Batch::Batch()
{
    withStore(QString(), [](Store &store) { store.beginBatch(); });
}

Settings::Batch::~Batch()
{
    withStore(QString(), [](Store &store) { store.endBatch(); });
}

void Settings::setNoticeHandler(NoticeHandler handler)
{
    withStore(QString(), [&](Store &store) { store.setNoticeHandler(std::move(handler)); });
}

QString Settings::movedAsideMessage(const QString &movedTo)
{
    return localized(QStringLiteral("设置文件已损坏，已移至 %1，现使用默认设置。").arg(movedTo),
                     QStringLiteral("The settings file was damaged and has been moved to %1; Qiro started from "
                                    "the default settings.")
                         .arg(movedTo));
}

QString Settings::unreadableMessage(const QString &path)
{
    return localized(
        QStringLiteral("无法读取设置文件 %1，设置的更改将无法保存。").arg(path),
        QStringLiteral("The settings file %1 cannot be read; changes to the settings cannot be saved.").arg(path));
}
