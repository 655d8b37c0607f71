/*
 * Posts usage events as JSON to a configured endpoint, provided the setting is on and this
 * instance may send. The named event methods only shape their data and pass it to track, which
 * builds the request and returns without waiting. The reply arrives later in handleReply, which
 * may keep a token that following requests carry. The endpoint, website and hostname are read from
 * the settings at each send, while the enabled flag and the install ID are loaded once by the
 * constructor.
 */
#include "services/AnalyticsService.h"

#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/Logging.h"
#include "core/Settings.h"
#include "core/WebURL.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <QWindow>

const QString AnalyticsService::enabledKey = QStringLiteral("analyticsEnabled_v1");
const QString AnalyticsService::installIDKey = QStringLiteral("analyticsInstallID_v1");
const QString AnalyticsService::lastLaunchDayKey = QStringLiteral("analyticsLastLaunchDay_v1");
const QString AnalyticsService::classicRolloutKey = QStringLiteral("lastClassicRolloutEnabled_v1");
const QString AnalyticsService::endpointKey = QStringLiteral("config.analyticsEndpoint");
const QString AnalyticsService::websiteIDKey = QStringLiteral("config.analyticsWebsiteID");
const QString AnalyticsService::hostnameKey = QStringLiteral("config.analyticsHostname");

namespace {

const QByteArray kUserAgent =
    QByteArrayLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
                      "Version/18.0 Safari/605.1.15");

QString langText()
{
    return AppLocalization::isEnglishCurrent() ? QStringLiteral("en") : QStringLiteral("zh");
}

QUrl configuredEndpoint(const Settings &settings)
{
    // Strict parsing makes a malformed address invalid instead of repairing it; the empty URL
    // returned then is what track takes as "do not send".
    const QUrl url(settings.string(AnalyticsService::endpointKey).trimmed(), QUrl::StrictMode);
    return isWebURL(url) ? url : QUrl();
}

// A token goes back into a header only when it cannot break the header.
bool isUsableCacheToken(const QString &token)
{
    if (token.isEmpty() || token.size() > AnalyticsService::kMaxCacheTokenLength)
        return false;
    for (const QChar c : token) {
        // Only printable ASCII passes, which rules out the line breaks that would end a header and
        // keeps the toLatin1 conversion in track lossless.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

} // namespace

AnalyticsService &AnalyticsService::shared()
{
    // Never deleted, so no destructor runs during static teardown, when the application object may
    // already be gone. In a development environment the instance exists but sends nothing.
    static AnalyticsService *instance = new AnalyticsService(Clock::system(), nullptr, !AppEnvironment::isDev());
    return *instance;
}

AnalyticsService::AnalyticsService(Clock &clock, QNetworkAccessManager *network, bool sendingAllowed, QObject *parent)
    : QObject(parent), m_clock(clock), m_network(network ? network : new QNetworkAccessManager(this)),
      m_sendingAllowed(sendingAllowed)
{
    Settings settings;
    // Without a stored choice the member keeps its default.
    if (settings.contains(enabledKey))
        m_isEnabled = settings.value(enabledKey).toBool();
    m_installID = settings.string(installIDKey);
    // The ID is created once and stored, so later starts send the same one.
    if (m_installID.isEmpty()) {
        m_installID = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        settings.setValue(installIDKey, m_installID);
    }
}

void AnalyticsService::setIsEnabled(bool enabled)
{
    const bool changed = m_isEnabled != enabled;
    m_isEnabled = enabled;
    // Written even when the value is unchanged, so an explicit choice is on record; the signal
    // follows only a real change, after the member and the setting are both updated.
    Settings().setValue(enabledKey, enabled);
    if (changed)
        Q_EMIT isEnabledChanged();
}

void AnalyticsService::setTimeLimits(int idleMs, int totalMs)
{
    // Applies to events tracked from now on; requests already running keep the limits they started
    // with.
    m_idleMs = idleMs;
    m_totalMs = totalMs;
}

// True means only that the request was started; how it ended is reported by sendFinished. False
// means nothing was sent and no signal will follow.
bool AnalyticsService::track(const QString &name, const QVariantMap &data)
{
    if (!m_isEnabled || !m_sendingAllowed)
        return false;
    const Settings settings;
    const QUrl endpoint = configuredEndpoint(settings);
    if (endpoint.isEmpty())
        return false;
    const QString websiteID = settings.string(websiteIDKey);
    const QString hostname = settings.string(hostnameKey);

    const QStringList languages = AppLocalization::preferredLanguages();
    QJsonObject payload{
        {QStringLiteral("website"), websiteID},
        {QStringLiteral("hostname"), hostname},
        {QStringLiteral("screen"), screenText()},
        {QStringLiteral("language"), languages.isEmpty() ? QStringLiteral("zh-CN") : languages.first()},
        {QStringLiteral("title"), QStringLiteral("Qiro macOS App")},
        {QStringLiteral("url"), QStringLiteral("/app")},
        {QStringLiteral("referrer"), QString()},
        {QStringLiteral("id"), m_installID},
        {QStringLiteral("name"), name},
    };
    if (!data.isEmpty())
        payload.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(data));
    const QJsonObject envelope{{QStringLiteral("type"), QStringLiteral("event")}, {QStringLiteral("payload"), payload}};
    const QByteArray body = QJsonDocument(envelope).toJson(QJsonDocument::Compact);

    QNetworkRequest request(endpoint);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_idleMs);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("x-umami-website-id", websiteID.toUtf8());
    request.setRawHeader("x-umami-hostname", hostname.toUtf8());
    request.setRawHeader("User-Agent", kUserAgent);
    // The token held when the event was tracked.
    if (m_umamiCacheToken)
        request.setRawHeader("x-umami-cache", m_umamiCacheToken->toLatin1());

    QNetworkReply *reply = m_network->post(request, body);
    // The idle limit is the request's own; the limit on the whole send needs
    // a timer of its own.
    auto *total = new QTimer(reply);
    total->setSingleShot(true);
    // Aborting makes the reply emit finished, so an overlong send still ends in handleReply, with
    // status 0. The timer is a child of the reply and cannot outlive it.
    connect(total, &QTimer::timeout, reply, &QNetworkReply::abort);
    total->start(m_totalMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { handleReply(reply); });
    qCDebug(lcAnalytics) << "sending" << name;
    return true;
}

void AnalyticsService::handleReply(QNetworkReply *reply)
{
    // Deletion is deferred because this runs inside the reply's own finished signal.
    reply->deleteLater();
    // Connection, time-out, abort and protocol failures count as no reply,
    // even when a status line had already arrived.
    const QNetworkReply::NetworkError error = reply->error();
    // Qt's error codes are grouped by range: below ContentAccessDenied lie network and proxy
    // errors. Content and server errors are left out because they come from a real HTTP answer: a
    // 404 keeps status 404, while a refused connection becomes 0.
    const bool transportFailed =
        error != QNetworkReply::NoError
        && (error < QNetworkReply::ContentAccessDenied
            || (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure));
    const int status = transportFailed ? 0 : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = status >= 200 && status <= 299 && error == QNetworkReply::NoError;
    if (ok) {
        // A body that is not a JSON object, or has no usable token, leaves the token from an
        // earlier reply in place.
        const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
        const QJsonValue cache = doc.isObject() ? doc.object().value(QLatin1String("cache")) : QJsonValue();
        if (cache.isString() && isUsableCacheToken(cache.toString()))
            m_umamiCacheToken = cache.toString();
    }
    qCDebug(lcAnalytics) << "event sent, status" << status << "(0: no reply)";
    // Emitted last, so a listener that tracks another event at once already sends the new token.
    Q_EMIT sendFinished(status);
}

bool AnalyticsService::trackDailyLaunch(const QString &engineMode, const std::optional<QString> &classicGroup)
{
    // Tested here as well as in track, so that a launch while sending is off does not use up the
    // day.
    if (!m_isEnabled || !m_sendingAllowed)
        return false;
    const QString day = localDayString(m_clock);
    QVariantMap data;
    {
        Settings settings;
        if (settings.string(lastLaunchDayKey) == day)
            return false;
        // Stored before the send, so a second call on the same day returns false whatever became
        // of the first request.
        settings.setValue(lastLaunchDayKey, day);

        data.insert(QStringLiteral("app_version"), appVersion());
        data.insert(QStringLiteral("os_version"), osVersion());
        data.insert(QStringLiteral("lang"), langText());
        data.insert(QStringLiteral("edition"), QStringLiteral("direct"));
        data.insert(QStringLiteral("engine_mode"), engineMode);
        // A non-empty group from the caller wins; otherwise the stored rollout flag is sent as on
        // or off, and without either the field is left out.
        if (classicGroup && !classicGroup->isEmpty())
            data.insert(QStringLiteral("classic_group"), *classicGroup);
        else if (settings.contains(classicRolloutKey))
            data.insert(QStringLiteral("classic_group"),
                        settings.value(classicRolloutKey).toBool() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return track(QStringLiteral("app_launch"), data);
}

void AnalyticsService::trackWallpaperPreview(const QString &wallpaperID, const QString &vol)
{
    track(QStringLiteral("app_wallpaper_preview"), {{QStringLiteral("wallpaper_id"), wallpaperID},
                                                    {QStringLiteral("vol"), vol},
                                                    {QStringLiteral("lang"), langText()}});
}

void AnalyticsService::trackWallpaperFavorite(const QString &wallpaperID, const QString &vol, bool added)
{
    track(QStringLiteral("app_wallpaper_favorite"),
          {{QStringLiteral("wallpaper_id"), wallpaperID},
           {QStringLiteral("vol"), vol},
           {QStringLiteral("action"), added ? QStringLiteral("add") : QStringLiteral("remove")},
           {QStringLiteral("lang"), langText()}});
}

void AnalyticsService::trackAutoRotateConfig(bool enabled, const QString &scheduleRawValue, const QString &poolRawValue)
{
    // The flag travels as the text "1" or "0", not as a JSON boolean.
    track(QStringLiteral("app_autorotate_config"),
          {{QStringLiteral("enabled"), enabled ? QStringLiteral("1") : QStringLiteral("0")},
           {QStringLiteral("schedule"), scheduleRawValue},
           {QStringLiteral("pool"), poolRawValue},
           {QStringLiteral("lang"), langText()}});
}

QString AnalyticsService::localDayString(const Clock &clock)
{
    // The day turns at midnight in the clock's own zone: 23:30 UTC is already the next day at
    // UTC+1.
    const QDateTime now = clock.now().toTimeZone(clock.timeZone());
    // The C locale keeps the digits ASCII whatever the user's language, so stored days compare
    // reliably as text.
    return QLocale::c().toString(now.date(), QStringLiteral("yyyy-MM-dd"));
}

QString AnalyticsService::appVersion()
{
    const QString version = QStringLiteral(QIRO_VERSION);
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

// Takes up to three leading numbers and ignores the rest: "22.04" gives "22.4.0" and
// "6.8.0-45-generic" gives "6.8.0". Text that does not start with a digit gives nullopt. A number
// too large for 64 bits becomes 0, as the conversion's failure is not checked.
std::optional<QString> AnalyticsService::threePartVersion(const QString &version)
{
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(version.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
        const QString digits = match.captured(i);
        // Written in decimal: leading zeros go, a missing part is 0.
        parts.append(digits.isEmpty() ? QStringLiteral("0") : QString::number(digits.toULongLong()));
    }
    return parts.join(QLatin1Char('.'));
}

QString AnalyticsService::osVersion()
{
    // The product version may hold no leading number, as on a rolling distribution; then the
    // kernel's version is used, and "0.0.0" if that does not parse either.
    if (const auto version = threePartVersion(QSysInfo::productVersion()))
        return *version;
    return threePartVersion(QSysInfo::kernelVersion()).value_or(QStringLiteral("0.0.0"));
}

QString AnalyticsService::screenResolutionText(std::optional<QSize> size)
{
    // A size counts as empty when either side is zero or less, so the fallback also covers a
    // screen without a usable geometry.
    if (!size || size->isEmpty())
        return QStringLiteral("1440x900");
    return QStringLiteral("%1x%2").arg(size->width()).arg(size->height());
}

QString AnalyticsService::screenResolution()
{
    // Screens and windows need a QGuiApplication; with a plain QCoreApplication, or none at all,
    // the fallback size is returned.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return screenResolutionText(std::nullopt);
    // The main screen is the one with the focused window, else the primary.
    QScreen *screen = nullptr;
    if (QWindow *focus = QGuiApplication::focusWindow())
        screen = focus->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // The geometry is in device-independent pixels: a 3840x2160 screen at scale 2 is reported as
    // 1920x1080.
    return screenResolutionText(screen ? std::optional<QSize>(screen->geometry().size()) : std::nullopt);
}

QString AnalyticsService::screenText() const
{
    // When set, m_screenSize replaces the real screen lookup and is called for each event; nullopt
    // from it gives the fallback size.
    return m_screenSize ? screenResolutionText(m_screenSize()) : screenResolution();
}

#include "moc_AnalyticsService.cpp"
