/*
 * Checks a JSON feed for a newer version, when the user asks or when a timer finds a check due.
 * Both ways require canCheckForUpdates and meet in beginCheck, which sends the request;
 * finishCheck turns its end into a result and leaves a good body to evaluateFeed. m_reply marks a
 * check under way and blocks a second one until finishCheck clears it. Two flags, reset for each
 * check, tell finishCheck why a reply was cut off.
 */
#include "platform/Updater.h"

#include "core/AppLocalization.h"
#include "core/AppVersion.h"
#include "core/Settings.h"
#include "core/WebURL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

const QString FeedUpdater::automaticChecksKey = QStringLiteral("updaterAutomaticChecks_v1");
const QString FeedUpdater::lastCheckKey = QStringLiteral("updaterLastCheck_v1");

namespace {

const QString kFeedKey = QStringLiteral("config.updateFeedURL");
constexpr qint64 kCheckInterval = 24 * 3600; // at most one background check a day
constexpr int kTimerInterval = 3600 * 1000;
constexpr int kFirstCheckDelay = 60 * 1000;

QString folderPath(const QString &path)
{
    // Resolves symbolic links, but is empty for a path that does not exist; the cleaned absolute
    // path is used then.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

UpdateCheckResult failure(const QString &currentVersion, const QString &text)
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.currentVersion = currentVersion;
    result.errorText = text;
    return result;
}

QString invalidFeedText()
{
    return localized(QStringLiteral("更新信息无效。"), QStringLiteral("The update information is not valid."));
}

} // namespace

bool isInstalledLocation(const QString &applicationDir, const QString &buildDir)
{
    if (buildDir.isEmpty())
        return true;
    const QString app = folderPath(applicationDir);
    const QString build = folderPath(buildDir);
    // The added slash keeps neighbours apart: for the build folder /src/build, /src/build/bin lies
    // inside it but /src/build-old does not.
    return app != build && !app.startsWith(build.endsWith(QLatin1Char('/')) ? build : build + QLatin1Char('/'));
}

bool runsFromInstalledLocation()
{
#ifdef QIRO_BUILD_DIR
    return isInstalledLocation(QCoreApplication::applicationDirPath(), QStringLiteral(QIRO_BUILD_DIR));
#else
    return true;
#endif
}

// Without a network manager from the caller it makes its own as a child, which is freed with it;
// one passed in stays the caller's.
FeedUpdater::FeedUpdater(Clock &clock, QNetworkAccessManager *network, QObject *parent)
    : Updater(parent), m_clock(clock), m_network(network ? network : new QNetworkAccessManager(this))
{
    // The timer ticks hourly but only asks whether a check is due; the daily limit is kept in
    // checkInBackgroundIfDue.
    m_timer.setInterval(kTimerInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] { checkInBackgroundIfDue(); });
    m_firstCheck.setSingleShot(true);
    m_firstCheck.setInterval(kFirstCheckDelay);
    connect(&m_firstCheck, &QTimer::timeout, this, [this] { checkInBackgroundIfDue(); });
}

FeedUpdater::~FeedUpdater()
{
    // A check still under way ends here; its handlers refer to this object.
    if (QNetworkReply *reply = m_reply.data()) {
        // Must come before abort(), which emits finished and would otherwise run finishCheck on an
        // object being destroyed.
        reply->disconnect();
        reply->abort();
        delete reply;
    }
}

void FeedUpdater::start()
{
    if (m_started)
        return;
    m_started = true;
    m_timer.start();
    m_firstCheck.start();
    publishCanCheck();
}

bool FeedUpdater::canCheckForUpdates() const
{
    return m_started && !m_reply && feedURL().isValid();
}

bool FeedUpdater::automaticallyChecksForUpdates() const
{
    return Settings().value(automaticChecksKey, true).toBool();
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    Settings().setValue(automaticChecksKey, on);
}

void FeedUpdater::checkForUpdates()
{
    // Neither the automatic setting nor the daily interval holds back a check the user asks for.
    if (canCheckForUpdates())
        beginCheck(true);
}

bool FeedUpdater::checkInBackgroundIfDue()
{
    if (!canCheckForUpdates() || !automaticallyChecksForUpdates())
        return false;
    const qint64 now = m_clock.now().toSecsSinceEpoch();
    const QVariant stored = Settings().value(lastCheckKey);
    if (stored.isValid()) {
        const qint64 last = stored.toLongLong();
        // A check an hour ago (3600 < 86400) is too recent, one 25 hours ago (90000) is not. A
        // stored time in the future, as after the clock was set back, counts as due; otherwise
        // checks would stop until the clock caught up.
        if (last <= now && now - last < kCheckInterval)
            return false;
    }
    beginCheck(false);
    return true;
}

void FeedUpdater::setTimeLimits(int idleMs, int totalMs)
{
    m_idleMs = idleMs;
    m_totalMs = totalMs;
}

QUrl FeedUpdater::feedURL()
{
    const QUrl url(Settings().string(kFeedKey).trimmed(), QUrl::StrictMode);
    // A missing or unsuitable address becomes an invalid QUrl, which makes canCheckForUpdates
    // false.
    return isWebURL(url) ? url : QUrl();
}

UpdateCheckResult FeedUpdater::evaluateFeed(const QByteArray &body, const QString &currentVersion)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return failure(currentVersion, invalidFeedText());
    const QJsonObject feed = doc.object();
    // A missing key and a value that is not a string both give an empty text here, and so a
    // failure.
    const QString latest = feed.value(QLatin1String("latestAppVersion")).toString().trimmed();
    if (latest.isEmpty())
        return failure(currentVersion, invalidFeedText());

    UpdateCheckResult result;
    result.currentVersion = currentVersion;
    result.latestVersion = latest;
    if (AppVersion::compare(latest, currentVersion) > 0) {
        result.outcome = UpdateCheckResult::Outcome::updateAvailable;
        const QUrl page(feed.value(QLatin1String("downloadPageURL")).toString().trimmed(), QUrl::StrictMode);
        // A bad page address does not spoil the result: the update is still reported, with pageURL
        // left at its default.
        if (isWebURL(page))
            result.pageURL = page;
    } else {
        result.outcome = UpdateCheckResult::Outcome::upToDate;
    }
    return result;
}

void FeedUpdater::beginCheck(bool userInitiated)
{
    // Stored before the request goes out, so a failed check also counts towards the interval, and
    // one the user starts delays the next background check.
    Settings().setValue(lastCheckKey, m_clock.now().toSecsSinceEpoch());

    QNetworkRequest request(feedURL());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(m_idleMs);
    m_replyTooLarge = false;
    m_timedOut = false;
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;

    // The idle limit is the request's own; the total limit needs a timer.
    auto *total = new QTimer(reply);
    total->setSingleShot(true);
    connect(total, &QTimer::timeout, reply, [this, reply] {
        // Set before abort(), because that emits finished straight away and finishCheck reads the
        // flag.
        m_timedOut = true;
        reply->abort();
    });
    total->start(m_totalMs);
    connect(reply, &QNetworkReply::downloadProgress, reply, [this, reply](qint64 received, qint64) {
        // Stops an oversized body while it is still arriving; finishCheck tests the size again on
        // what it reads.
        if (received > kMaxFeedBytes) {
            m_replyTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finishCheck(reply, userInitiated); });
    publishCanCheck();
}

void FeedUpdater::finishCheck(QNetworkReply *reply, bool userInitiated)
{
    // This runs inside the reply's own finished signal, so the reply cannot be deleted on the
    // spot.
    reply->deleteLater();
    // Cleared before the signals below, so readiness is worked out afresh and a receiver can start
    // another check.
    m_reply = nullptr;

    const QString current = AppVersion::comparableCurrent();
    // Without an HTTP answer the attribute is invalid and toInt() gives 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    UpdateCheckResult result;
    // The order matters. An abort for size also ends in OperationCanceledError, so its flag is
    // tested before the timeouts; a status such as 404 also sets an error, so the status is tested
    // before the general network error.
    if (m_replyTooLarge) {
        result = failure(current, invalidFeedText());
    } else if (m_timedOut || reply->error() == QNetworkReply::TimeoutError
               || reply->error() == QNetworkReply::OperationCanceledError) {
        result = failure(current, localized(QStringLiteral("更新服务器没有及时响应。"),
                                            QStringLiteral("The update server did not answer in time.")));
    } else if (status != 0 && (status < 200 || status > 299)) {
        result = failure(current, localized(QStringLiteral("更新服务器返回了状态 %1。"),
                                            QStringLiteral("The update server answered with status %1."))
                                      .arg(status));
    } else if (reply->error() != QNetworkReply::NoError || status == 0) {
        result = failure(current, localized(QStringLiteral("无法连接更新服务器。"),
                                            QStringLiteral("Could not reach the update server.")));
    } else {
        // One byte above the limit is enough to tell a body that is too large from one exactly at
        // the limit.
        const QByteArray body = reply->read(kMaxFeedBytes + 1);
        result = body.size() > kMaxFeedBytes ? failure(current, invalidFeedText()) : evaluateFeed(body, current);
    }
    publishCanCheck();
    // A background check that fails or finds nothing new stays silent, while the user's own check
    // is answered whatever the outcome.
    if (userInitiated || result.outcome == UpdateCheckResult::Outcome::updateAvailable)
        Q_EMIT checkFinished(result, userInitiated);
}

void FeedUpdater::publishCanCheck()
{
    // Compared with the value last announced, so calling this without a change emits nothing.
    const bool now = canCheckForUpdates();
    if (now == m_lastCanCheck)
        return;
    m_lastCanCheck = now;
    Q_EMIT canCheckForUpdatesChanged(now);
}

#include "moc_Updater.cpp"
