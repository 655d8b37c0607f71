#pragma once

#include "core/QiroError.h"

#include <QHash>
#include <QMutex>
#include <QNetworkRequest>
#include <QString>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

// The fraction of a download reported to its caller: the bytes written so far
// over the expected size (the announced total when above 0, else the
// fallback when above 0), raised to 0.01 and lowered to 0.99. None when no
// size is known: no report is made then.
std::optional<double> downloadProgressFraction(qint64 written, qint64 announcedTotal, qint64 fallbackExpected);

// The largest body a download accepts: with the catalog's size of the file,
// that size plus half of it, and at least 16 MiB more; without one (0), the
// fixed ceiling.
qint64 downloadSizeCeiling(qint64 catalogBytes, qint64 fixedCeiling);

// Whether a reply's content type says it is not a wallpaper file: it begins
// with "text/" or contains "html", "xml" or "json" (any letter case).
bool isNonWallpaperContentType(const QString &contentType);

// Downloads one address into a temporary file that the caller then owns.
class FileDownloader
{
public:
    virtual ~FileDownloader() = default;

    using ProgressCallback = std::function<void(double fraction)>;

    // The path of the delivered file, or why there is none. `onProgress` may
    // be called on any thread and must be safe there.
    virtual QCoro::Task<Result<QString>> startDownload(QNetworkRequest request, qint64 fallbackExpectedBytes,
                                                       ProgressCallback onProgress) = 0;
};

// The wallpaper engine's file downloader. Downloads run on a thread of their
// own, any number at once (at most 6 connections per host); each body goes to
// disk as it arrives, so memory stays flat however large the file. Each
// chunk is reported to the caller's progress callback on that thread (never 0
// or 1; the caller sets the start and end values).
//
// A finished reply is judged in this order:
//   1. an HTTP status outside 200-299: "Qiro.HTTP" with the status;
//   2. a content type that is text, HTML, XML or JSON: "Qiro" 108;
//   3. fewer bytes than the announced Content-Length: "Qiro" 107;
// transport failures are URL errors (no data for 30 s or 90 s in all:
// timed out, -1001). A body larger than its ceiling (downloadSizeCeiling of
// the caller's expected size), announced or as it arrives, is refused at
// once (-1103) and its file removed. Only http and https addresses are fetched (others: bad
// URL, -1000). The delivered file is "qiro_<UUID>.heic" in a private folder
// of ours (mode 0700, <data home>/Qiro/tmp); every failure removes its
// temporary file, and so does quitting (shutDownShared). Each caller gets
// its outcome exactly once.
class NativeFileDownloader final : public FileDownloader
{
public:
    struct Options
    {
        // Where files are delivered (default: <app support folder>/tmp,
        // taken at each download).
        QString temporaryFolder;
        // No data for this long, or this long in all, ends a download as
        // timed out.
        int requestTimeoutMs = 30000;
        int resourceTimeoutMs = 90000;
        // The largest body accepted when the caller knows no size.
        qint64 fixedCeilingBytes = qint64(1) << 30;
    };

    // The program's downloader, made on first use.
    static NativeFileDownloader &shared();
    // At quit: ends the running downloads of the program's downloader, if it
    // was made (each caller gets "cancelled", -999), and removes their files.
    // It takes no download afterwards.
    static void shutDownShared();

    // Removes what downloads of ours left in `folder` (a crash, a kill): the
    // "qiro_*.heic" files no running download holds (each one in progress
    // is locked while it is written) that have not changed for a minute (a
    // delivered file is the caller's until it moves it away). Returns how
    // many were removed.
    static int removeLeftovers(const QString &folder);
    // The folder the program's downloads go to: <app support folder>/tmp.
    static QString defaultTemporaryFolder();

    NativeFileDownloader();
    explicit NativeFileDownloader(Options options);
    // Ends running downloads (each caller gets "cancelled", -999) and stops
    // the thread.
    ~NativeFileDownloader() override;
    // Ends running downloads as the destructor does; later ones are refused
    // as cancelled.
    void shutDown();
    NativeFileDownloader(const NativeFileDownloader &) = delete;
    NativeFileDownloader &operator=(const NativeFileDownloader &) = delete;

    QCoro::Task<Result<QString>> startDownload(QNetworkRequest request, qint64 fallbackExpectedBytes,
                                               ProgressCallback onProgress) override;

    // The folder files are delivered into.
    QString temporaryFolder() const;
    // Makes the folder (mode 0700) and returns it; empty when it cannot be
    // made private.
    static QString preparePrivateFolder(const QString &folder);
    // Downloads whose outcome has not been delivered yet.
    int runningCount() const;

private:
    class Worker;
    struct Outcome;
    struct Context;

    // Hands the outcome to the task's caller, once: the first call for a
    // task delivers it, later ones do nothing.
    void finish(quint64 taskID, Result<QString> outcome);
    // The task's callback and fallback size, when the task still runs.
    std::optional<std::pair<qint64, ProgressCallback>> progressTarget(quint64 taskID) const;

    Options m_options;
    mutable QMutex m_lock; // guards m_contexts
    QHash<quint64, std::shared_ptr<Context>> m_contexts;
    std::atomic<quint64> m_nextTaskID{1};
    QThread *m_thread = nullptr;
    Worker *m_worker = nullptr;
    std::atomic<bool> m_shutDown{false};
};
