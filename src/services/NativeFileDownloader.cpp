#include "services/NativeFileDownloader.h"

#include "core/AppPaths.h"
#include "core/WebURL.h"
#include "services/FileErrors.h"
#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How much of a reply the network layer holds before it waits for us to
// write it out, and how much we move to disk at once.
constexpr qint64 kReplyBufferBytes = 2 * 1024 * 1024;
constexpr qint64 kChunkBytes = 1024 * 1024;

// A temporary file no download holds that has not changed for this long is
// a left-over (a crash or a kill mid-download); a delivered file is moved
// away by its caller well within it.
constexpr qint64 kStaleSeconds = 60;

// The program's downloader, once made.
std::atomic<NativeFileDownloader *> g_shared{nullptr};

const QFile::Permissions kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A body past the catalog's size by more than this (or half the size, when
// that is more) is not the wallpaper.
constexpr qint64 kSizeMarginBytes = 16 * 1024 * 1024;

} // namespace

qint64 downloadSizeCeiling(qint64 catalogBytes, qint64 fixedCeiling)
{
    if (catalogBytes <= 0)
        return fixedCeiling;
    return catalogBytes + std::max(catalogBytes / 2, kSizeMarginBytes);
}

std::optional<double> downloadProgressFraction(qint64 written, qint64 announcedTotal, qint64 fallbackExpected)
{
    const qint64 expected = announcedTotal > 0 ? announcedTotal : fallbackExpected;
    if (expected <= 0)
        return std::nullopt;
    return std::clamp(double(written) / double(expected), 0.01, 0.99);
}

bool isNonWallpaperContentType(const QString &contentType)
{
    const QString type = contentType.toLower();
    return type.startsWith(QLatin1String("text/")) || type.contains(QLatin1String("html"))
           || type.contains(QLatin1String("xml")) || type.contains(QLatin1String("json"));
}

// ---------------------------------------------------------------------------

struct NativeFileDownloader::Outcome
{
    QString path;
    std::optional<QiroError> error;
};

struct NativeFileDownloader::Context
{
    qint64 fallbackExpectedBytes = 0;
    ProgressCallback onProgress;
    QPromise<Outcome> promise;
};

// Lives on the downloader's thread with its network access; every reply
// callback, file write and progress report happens there.
class NativeFileDownloader::Worker : public QObject
{
public:
    Worker(NativeFileDownloader &owner, const Options &options)
        : m_owner(owner), m_requestTimeoutMs(options.requestTimeoutMs), m_resourceTimeoutMs(options.resourceTimeoutMs),
          m_chunk(kChunkBytes, Qt::Uninitialized)
    {}

    void begin(quint64 id, QNetworkRequest request, const QString &folder, qint64 ceiling);
    // Ends every running download with "cancelled" and removes its file.
    void shutdown();

private:
    struct Task
    {
        quint64 id = 0;
        QString folder;                 // where its file goes
        QNetworkReply *reply = nullptr; // none once a failed task let go of it
        QFile file;
        qint64 written = 0;
        qint64 ceiling = 0;    // a body past this many bytes is refused
        qint64 announced = -1; // Content-Length, -1 when none
        bool judged = false;   // status and content type looked at
        bool failed = false;   // outcome delivered as an error
    };

    std::optional<QiroError> judge(Task &task);
    void onData(Task &task);
    void onFinished(Task &task);
    // Delivers the error, removes the file and lets go of a reply that is
    // still receiving.
    void fail(Task &task, const QiroError &error);
    bool openFile(Task &task);
    bool drain(Task &task);
    void tidy(const QString &folder);

    NativeFileDownloader &m_owner;
    int m_requestTimeoutMs;
    int m_resourceTimeoutMs;
    QNetworkAccessManager *m_network = nullptr;
    std::unordered_map<quint64, std::unique_ptr<Task>> m_tasks;
    QSet<QString> m_tidied;
    QByteArray m_chunk;
};

void NativeFileDownloader::Worker::begin(quint64 id, QNetworkRequest request, const QString &folder, qint64 ceiling)
{
    if (m_owner.m_shutDown) {
        m_owner.finish(id, URLError::make(URLError::cancelled));
        return;
    }
    if (!isWebURL(request.url())) {
        m_owner.finish(id, URLError::make(URLError::badURL));
        return;
    }
    const QString privateFolder = preparePrivateFolder(folder);
    if (privateFolder.isEmpty()) {
        m_owner.finish(id, FileError::make(FileError::writeNoPermission));
        return;
    }
    tidy(privateFolder);
    if (!m_network)
        m_network = new QNetworkAccessManager(this);

    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_requestTimeoutMs);

    auto task = std::make_unique<Task>();
    Task *t = task.get();
    t->id = id;
    t->folder = privateFolder;
    t->ceiling = ceiling;
    t->reply = m_network->get(request);
    t->reply->setReadBufferSize(kReplyBufferBytes);
    m_tasks.emplace(id, std::move(task));

    // The timer goes with the reply, which outlives the task by a turn of
    // the event loop (deleteLater): it finds its task by id, if still there.
    auto *limit = new QTimer(t->reply);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, id] {
        const auto running = m_tasks.find(id);
        if (running == m_tasks.end() || running->second->failed)
            return;
        fail(*running->second, URLError::make(URLError::timedOut));
    });
    limit->start(m_resourceTimeoutMs);
    connect(t->reply, &QNetworkReply::readyRead, this, [this, t] { onData(*t); });
    connect(t->reply, &QNetworkReply::finished, this, [this, t] { onFinished(*t); });
}

std::optional<QiroError> NativeFileDownloader::Worker::judge(Task &task)
{
    task.judged = true;
    const QVariant status = task.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt; // not an HTTP reply: nothing to judge
    const int code = status.toInt();
    if (code < 200 || code > 299)
        return WallpaperError::http(code);
    QString type = task.reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (type.isEmpty())
        type = QString::fromLatin1(task.reply->rawHeader("Content-Type"));
    if (isNonWallpaperContentType(type))
        return WallpaperError::make(WallpaperError::nonImageResponse);
    const QVariant length = task.reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        task.announced = length.toLongLong();
    if (task.announced > task.ceiling)
        return URLError::make(URLError::dataLengthExceedsMaximum);
    return std::nullopt;
}

bool NativeFileDownloader::Worker::openFile(Task &task)
{
    const QString name =
        QStringLiteral("qiro_%1.heic").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    task.file.setFileName(task.folder + QLatin1Char('/') + name);
    if (!task.file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        fail(task, FileError::fromErrno(error, true));
        return false;
    }
    task.file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Held while it is written: a program tidying the folder leaves it.
    ::flock(task.file.handle(), LOCK_EX | LOCK_NB);
    return true;
}

// Moves what the reply holds to disk; false when the download failed.
bool NativeFileDownloader::Worker::drain(Task &task)
{
    if (!task.file.isOpen() && !openFile(task))
        return false;
    qint64 before = task.written;
    for (;;) {
        const qint64 n = task.reply->read(m_chunk.data(), m_chunk.size());
        if (n <= 0)
            break;
        if (task.written + n > task.ceiling) {
            fail(task, URLError::make(URLError::dataLengthExceedsMaximum));
            return false;
        }
        if (task.file.write(m_chunk.constData(), n) != n) {
            const int error = errno;
            fail(task, FileError::fromErrno(error, true));
            return false;
        }
        task.written += n;
    }
    if (task.written == before)
        return true;
    if (const auto target = m_owner.progressTarget(task.id)) {
        if (const auto fraction = downloadProgressFraction(task.written, task.announced, target->first))
            target->second(*fraction);
    }
    return true;
}

void NativeFileDownloader::Worker::onData(Task &task)
{
    if (task.failed)
        return;
    if (!task.judged) {
        if (const auto error = judge(task)) {
            fail(task, *error);
            return;
        }
    }
    drain(task);
}

void NativeFileDownloader::Worker::onFinished(Task &task)
{
    QNetworkReply *reply = task.reply;
    if (!task.failed && !task.judged) {
        if (const auto error = judge(task))
            fail(task, *error);
    }
    if (!task.failed) {
        const QNetworkReply::NetworkError error = reply->error();
        if (error != QNetworkReply::NoError) {
            // A server that closes the connection before the announced
            // length has sent a short file, not lost the connection.
            const qint64 received = task.written + reply->bytesAvailable();
            const bool shortBody =
                task.announced > 0 && received < task.announced && error == QNetworkReply::RemoteHostClosedError;
            fail(task, shortBody ? WallpaperError::make(WallpaperError::truncated)
                                 : URLError::make(URLError::codeFor(error)));
        } else if (drain(task)) {
            task.file.close();
            const qint64 size = QFileInfo(task.file.fileName()).size();
            if (task.file.error() != QFileDevice::NoError)
                fail(task, FileError::make(FileError::writeUnknown));
            else if (task.announced >= 1 && size < task.announced)
                fail(task, WallpaperError::make(WallpaperError::truncated));
            else
                m_owner.finish(task.id, task.file.fileName());
        }
    }
    const quint64 id = task.id;
    reply->disconnect(this);
    reply->deleteLater();
    m_tasks.erase(id); // `task` is gone from here on
}

void NativeFileDownloader::Worker::fail(Task &task, const QiroError &error)
{
    task.failed = true;
    if (task.file.isOpen() || task.file.exists()) {
        task.file.close();
        task.file.remove();
    }
    m_owner.finish(task.id, error);
    if (!task.reply || task.reply->isFinished())
        return; // onFinished lets go of a finished one
    // A reply still receiving is let go of, not aborted: the network layer
    // may already have posted an error status of its own for it, and an
    // abort would end it a second time (an "internal problem" it logs).
    // Deleting it stops the transfer and drops whatever it had posted. The
    // task goes in a later turn: its caller may still hold it.
    QNetworkReply *reply = std::exchange(task.reply, nullptr);
    reply->disconnect(this);
    reply->deleteLater();
    const quint64 id = task.id;
    QMetaObject::invokeMethod(
        this, [this, id] { m_tasks.erase(id); }, Qt::QueuedConnection);
}

void NativeFileDownloader::Worker::shutdown()
{
    for (auto &[id, task] : m_tasks) {
        // A failed task has its outcome and no file any more.
        if (!task->failed) {
            task->file.close();
            if (!task->file.fileName().isEmpty())
                task->file.remove();
            m_owner.finish(id, URLError::make(URLError::cancelled));
        }
        if (task->reply) {
            task->reply->disconnect(this);
            delete task->reply; // stops its transfer
        }
    }
    m_tasks.clear();
}

void NativeFileDownloader::Worker::tidy(const QString &folder)
{
    if (m_tidied.contains(folder))
        return;
    m_tidied.insert(folder);
    NativeFileDownloader::removeLeftovers(folder);
}

int NativeFileDownloader::removeLeftovers(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kStaleSeconds);
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("qiro_*.heic")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || entry.lastModified().toUTC() >= cutoff)
            continue;
        const int fd = ::open(QFile::encodeName(entry.filePath()).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        // A download in progress holds its file.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (free && QFile::remove(entry.filePath()))
            ++removed;
        ::close(fd);
    }
    return removed;
}

QString NativeFileDownloader::defaultTemporaryFolder()
{
    return AppPaths::appSupportFolder() + QStringLiteral("/tmp");
}

// ---------------------------------------------------------------------------

NativeFileDownloader &NativeFileDownloader::shared()
{
    static NativeFileDownloader *instance = [] {
        auto *made = new NativeFileDownloader(Options{});
        g_shared = made;
        return made;
    }();
    return *instance;
}

void NativeFileDownloader::shutDownShared()
{
    if (NativeFileDownloader *instance = g_shared.load())
        instance->shutDown();
}

void NativeFileDownloader::shutDown()
{
    if (m_shutDown.exchange(true))
        return;
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutdown(); }, Qt::BlockingQueuedConnection);
}

NativeFileDownloader::NativeFileDownloader() : NativeFileDownloader(Options{}) {}

NativeFileDownloader::NativeFileDownloader(Options options) : m_options(std::move(options))
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("qiro-downloads"));
    m_worker = new Worker(*this, m_options);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

NativeFileDownloader::~NativeFileDownloader()
{
    Worker *worker = m_worker;
    QMetaObject::invokeMethod(
        worker,
        [worker] {
        worker->shutdown();
        delete worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

QString NativeFileDownloader::temporaryFolder() const
{
    if (!m_options.temporaryFolder.isEmpty())
        return m_options.temporaryFolder;
    return defaultTemporaryFolder();
}

QString NativeFileDownloader::preparePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return {};
    // Only a real folder of ours, readable by nobody else.
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != uint(getuid())
        || !QFile::setPermissions(folder, kPrivateFolder))
        return {};
    return info.absoluteFilePath();
}

int NativeFileDownloader::runningCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_contexts.size());
}

std::optional<std::pair<qint64, FileDownloader::ProgressCallback>>
NativeFileDownloader::progressTarget(quint64 taskID) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_contexts.constFind(taskID);
    if (it == m_contexts.constEnd())
        return std::nullopt;
    return std::pair{(*it)->fallbackExpectedBytes, (*it)->onProgress};
}

void NativeFileDownloader::finish(quint64 taskID, Result<QString> outcome)
{
    std::shared_ptr<Context> context;
    {
        QMutexLocker locker(&m_lock);
        context = m_contexts.take(taskID);
    }
    if (!context)
        return;
    context->promise.addResult(outcome ? Outcome{outcome.value(), std::nullopt} : Outcome{{}, outcome.error()});
    context->promise.finish();
}

QCoro::Task<Result<QString>> NativeFileDownloader::startDownload(QNetworkRequest request, qint64 fallbackExpectedBytes,
                                                                 ProgressCallback onProgress)
{
    if (m_shutDown)
        co_return URLError::make(URLError::cancelled);
    auto context = std::make_shared<Context>();
    context->fallbackExpectedBytes = fallbackExpectedBytes;
    context->onProgress = onProgress ? std::move(onProgress) : [](double) {};
    context->promise.start();
    QFuture<Outcome> future = context->promise.future();
    const quint64 id = m_nextTaskID++;
    {
        QMutexLocker locker(&m_lock);
        m_contexts.insert(id, context);
    }
    context.reset();
    Worker *worker = m_worker;
    const QString folder = temporaryFolder();
    const qint64 ceiling = downloadSizeCeiling(fallbackExpectedBytes, m_options.fixedCeilingBytes);
    QMetaObject::invokeMethod(
        worker, [worker, id, request, folder, ceiling] { worker->begin(id, request, folder, ceiling); },
        Qt::QueuedConnection);

    const Outcome outcome = co_await future;
    if (outcome.error)
        co_return *outcome.error;
    co_return outcome.path;
}
