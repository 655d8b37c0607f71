#pragma once

#include "core/QiroError.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class Clock;
class QNetworkAccessManager;

// The network half of WallpaperURLSigner: turns a wallpaper id into a
// time-limited download address by asking the signing endpoint with a GET
// signed by HMAC-SHA256 of "<id>:<ts>", and keeps the addresses it gets in
// WallpaperURLSigner's process-wide cache (under its lock) until shortly
// before they expire.
//
// The key is the configuration value `config.signingKeyHex` (128 hex
// digits); without a valid one nothing is sent and signing fails with
// WallpaperError::missingKey(). Signed addresses, the key and the device id
// are never logged.
//
// An object lives on the thread that made it (its network access is that
// thread's); resolutions are asynchronous and any number may run at once.
class DownloadURLSigner : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // Where "now" comes from (default: the system clock). Not owned.
        Clock *clock = nullptr;
        // The network the requests go through (default: the signer's own,
        // never shared with the file downloader). Not owned.
        QNetworkAccessManager *network = nullptr;
        // No data for this long, or this long in all, ends a request as
        // timed out.
        int requestTimeoutMs = 15000;
        int totalTimeoutMs = 20000;
    };

    // A cached address is reused only while more than this is left of it.
    static constexpr qint64 reuseMarginSeconds = 60;
    // How long an address is kept when the reply names no expiry.
    static constexpr qint64 defaultLifetimeSeconds = 540;

    // The program's signer, made on first use on the calling thread (the
    // main thread).
    static DownloadURLSigner &shared();

    explicit DownloadURLSigner(Options options, QObject *parent = nullptr);
    ~DownloadURLSigner() override;

    // The signing request's address: the endpoint with its query replaced by
    // exactly id, ts, kid ("v1") and sig, in that order, each value fully
    // percent-encoded (blanks, "&", "=", "+", "#" and non-ASCII letters
    // too). The bad-URL error (NSURLErrorDomain -1000) when the endpoint is
    // not an absolute http or https address.
    static Result<QUrl> signingRequestURL(const QString &endpoint, const QString &wallpaperID, qint64 ts,
                                          const QByteArray &key);

    // The address to download the wallpaper's file from. Unless
    // `forceRefresh`, a cached address with more than 60 s left is returned
    // without a request. Otherwise a request is signed and sent; its reply is
    // judged in this order: transport failure (passed on), 429 ("Qiro" 429),
    // another status outside 200-299 (bad server response, -1011), a body
    // that is not {"url": text, "expiresAt": integer?} ("Qiro.Decoding"), a
    // "url" that is not an http or https address (bad URL, -1000). A good
    // reply is cached until "expiresAt" (seconds since 1970) or for 540 s, and
    // returned even when it has already expired. Failures change no cache
    // entry.
    QCoro::Task<Result<QUrl>> resolveDownloadURL(QString wallpaperID, bool forceRefresh);

    // Drops the id's cached address (after a download through it failed).
    static void invalidateCachedURL(const QString &wallpaperID);

private:
    Clock &m_clock;
    QPointer<QNetworkAccessManager> m_network;
    int m_requestTimeoutMs;
    int m_totalTimeoutMs;
};
