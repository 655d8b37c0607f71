#pragma once

#include "core/Clock.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// What one update check found.
struct UpdateCheckResult
{
    enum class Outcome { upToDate, updateAvailable, failed };

    Outcome outcome = Outcome::failed;
    // The version this program compares with (pre-release suffix dropped).
    QString currentVersion;
    // The newest version the feed names (empty on failure).
    QString latestVersion;
    // The download page of the newest version; only ever an http or https
    // address, empty when the feed names none that qualifies.
    QUrl pageURL;
    // Failures only: what went wrong, in the interface language of the moment
    // the check ended; never contains an address.
    QString errorText;
};
Q_DECLARE_METATYPE(UpdateCheckResult)

// The program's software updater: whether a check can start now, the
// automatic-check setting (persisted by the updater itself) and the check
// action. The update controller is its only user.
class Updater : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts the updater: from now on checks may run. Never touches the
    // network by itself; automatic checks come later from a timer.
    virtual void start() = 0;
    virtual bool isStarted() const = 0;

    // Whether a check can be started now (started, a feed configured, no
    // check running).
    virtual bool canCheckForUpdates() const = 0;

    // The automatic-check setting; the value read back is the last written.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;

    // Starts a user-visible check; its result arrives as checkFinished with
    // userInitiated true. Does nothing while no check can start.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    // A check ended. Background checks report only a newer version; a check
    // the user started reports every outcome.
    void checkFinished(const UpdateCheckResult &result, bool userInitiated);
};

// True when a program in `applicationDir` runs from an installed location,
// that is anywhere but inside the build tree `buildDir` (symbolic links
// resolved where the folders exist).
bool isInstalledLocation(const QString &applicationDir, const QString &buildDir);
// The same for this process: its executable's folder against the build tree
// it was compiled in.
bool runsFromInstalledLocation();

// Our updater: reads a small JSON feed at the configured address
// (`config.updateFeedURL`):
//
//     {"latestAppVersion": "1.2.0", "downloadPageURL": "https://..."}
//
// compares the newest version with this program's and reports the result.
// The download itself is left to the user through the page.
class FeedUpdater final : public Updater
{
    Q_OBJECT

public:
    // Settings keys of the updater.
    static const QString automaticChecksKey; // Bool, absent means on
    static const QString lastCheckKey;       // seconds since 1970 of the last check

    // Largest feed reply accepted, in bytes.
    static constexpr qint64 kMaxFeedBytes = 1 << 20;

    explicit FeedUpdater(Clock &clock = Clock::system(), QNetworkAccessManager *network = nullptr,
                         QObject *parent = nullptr);
    ~FeedUpdater() override;

    void start() override;
    bool isStarted() const override { return m_started; }
    bool canCheckForUpdates() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override;

    // Runs a background check when the updater runs, automatic checks are on
    // and the last check is at least a day old (or in the future, after a
    // clock change). Returns whether a check started. The updater's timer
    // calls it a minute after start and then every hour.
    bool checkInBackgroundIfDue();

    // The limits of one feed request: no data for `idleMs`, or `totalMs` in
    // all, fails the check.
    void setTimeLimits(int idleMs, int totalMs);

    // The configured feed address when it is an http or https address.
    static QUrl feedURL();

    // The decision on a feed reply's body.
    static UpdateCheckResult evaluateFeed(const QByteArray &body, const QString &currentVersion);

private:
    void beginCheck(bool userInitiated);
    void finishCheck(QNetworkReply *reply, bool userInitiated);
    void publishCanCheck();

    Clock &m_clock;
    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
    QTimer m_firstCheck;
    bool m_started = false;
    bool m_lastCanCheck = false;
    bool m_replyTooLarge = false;
    bool m_timedOut = false;
    int m_idleMs = 15000;
    int m_totalMs = 30000;
};
