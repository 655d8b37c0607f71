/*
 * Decides, from the rules in a loaded catalog, which features, wallpapers and app updates this
 * device gets. Percentage rules rest on a hash of device ID and key, so the same device gets the
 * same answer each time without anything being stored. Feature switches and update offers share
 * that bucket and the allow list, but the development build's simulation overrides feature
 * switches only. The functions keep no state: catalog and context come in with every call, and a
 * null catalog means no rules and no wallpapers.
 */
#include "services/CatalogRollouts.h"

#include "core/AppVersion.h"
#include "core/WebURL.h"

#include <QCryptographicHash>

#include <algorithm>

namespace Rollouts {

namespace {

// The result points into the catalog's own map, so it must not be kept after the catalog is
// changed or destroyed. Null covers a missing catalog, a missing rollout section and an unknown
// key alike.
const FeatureRolloutRule *featureRule(const WallpaperCatalog *catalog, const QString &key)
{
    if (!catalog || !catalog->rollouts || !catalog->rollouts->features)
        return nullptr;
    const auto &features = *catalog->rollouts->features;
    const auto it = features.constFind(key);
    return it == features.cend() ? nullptr : &it.value();
}

// An empty result means no override, whereas a forced off is a present value holding false.
// Callers must therefore test for presence before reading the value.
std::optional<bool> simulated(const RolloutContext &context)
{
    if (!context.isDev)
        return std::nullopt;
    switch (context.simulation) {
    case DevRolloutSimulation::forceOn:
        return true;
    case DevRolloutSimulation::forceOff:
        return false;
    case DevRolloutSimulation::followCloud:
        break;
    }
    return std::nullopt;
}

} // namespace

// Gives 0 to 99 from the first four digest bytes, read high byte first: 00 00 01 02 is 258, so
// bucket 58. The device ID counts in any letter case, the key exactly as written. Changing the
// text layout or byte order would move devices to other buckets in the middle of a rollout.
int rolloutBucket(const QString &deviceID, const QString &key)
{
    const QByteArray text = (deviceID.toLower() + QLatin1Char(':') + key).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
    // Where char is signed, a byte from 0x80 up would widen with its upper bits set and spoil the
    // other three; the step through quint8 prevents that.
    const auto byte = [&](int i) { return quint32(quint8(digest[i])); };
    const quint32 value = (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    return int(value % 100);
}

bool isDeviceWhitelisted(const std::optional<QStringList> &allowDevices, const QString &deviceID)
{
    if (!allowDevices || allowDevices->isEmpty())
        return false;
    const QString device = deviceID.toLower();
    return std::any_of(allowDevices->cbegin(), allowDevices->cend(),
                       [&](const QString &entry) { return entry.trimmed().toLower() == device; });
}

// The order matters: simulation wins even without a rule, and the minimum version is checked
// before the allow list, so a listed device on an older version stays off.
bool isFeatureEnabled(const QString &key, bool defaultEnabled, const WallpaperCatalog *catalog,
                      const RolloutContext &context)
{
    if (const auto forced = simulated(context))
        return *forced;
    const FeatureRolloutRule *rule = featureRule(catalog, key);
    if (!rule)
        return defaultEnabled;
    if (rule->minAppVersion && !rule->minAppVersion->isEmpty()
        && AppVersion::compare(context.appVersion, *rule->minAppVersion) < 0)
        return false;
    if (isDeviceWhitelisted(rule->allowDevices, context.deviceID))
        return true;
    if (rule->percent >= 100)
        return true;
    if (rule->percent <= 0)
        return false;
    // With 30 percent, buckets 0 to 29 are on. Raising it to 50 adds 30 to 49 and takes the
    // feature from nobody.
    return rolloutBucket(context.deviceID, key) < rule->percent;
}

QList<WallpaperItem> visibleWallpapers(const WallpaperCatalog *catalog, bool classicCollectionEnabled)
{
    if (!catalog)
        return {};
    if (classicCollectionEnabled)
        return catalog->wallpapers;
    QList<WallpaperItem> visible;
    for (const WallpaperItem &item : catalog->wallpapers) {
        if (item.isLocalImport.value_or(false)) {
            visible.append(item);
            continue;
        }
        // An empty series text still names a series.
        if (item.mode != WallpaperMode::appearance && !item.series)
            visible.append(item);
    }
    return visible;
}

std::optional<UpdateOffer> evaluateAppUpdate(const WallpaperCatalog &catalog, const RolloutContext &context,
                                             const QUrl &defaultPage)
{
    const QString latest = catalog.latestAppVersion.value_or(QString());
    if (latest.isEmpty() || AppVersion::compare(latest, context.appVersion) <= 0)
        return std::nullopt;

    const auto offered = [&]() -> bool {
        if (!catalog.rollouts || !catalog.rollouts->updateRollout)
            return true;
        const UpdateRolloutRule &rule = *catalog.rollouts->updateRollout;
        // A rule for another version does not hold this one back.
        if (rule.version && !rule.version->isEmpty() && *rule.version != latest)
            return true;
        if (isDeviceWhitelisted(rule.allowDevices, context.deviceID))
            return true;
        if (rule.percent >= 100)
            return true;
        // The version is part of the key, so each release draws its buckets anew and the same
        // devices are not first every time.
        return rule.percent > 0
               && rolloutBucket(context.deviceID, QStringLiteral("app_update:") + latest) < rule.percent;
    }();
    if (!offered)
        return std::nullopt;

    UpdateOffer offer{latest, defaultPage};
    if (catalog.downloadPageURL && !catalog.downloadPageURL->isEmpty()) {
        // Only a web page is opened in the browser.
        const QUrl page(*catalog.downloadPageURL, QUrl::StrictMode);
        if (isWebURL(page))
            offer.downloadPage = page;
    }
    return offer;
}

QString featureRolloutSummary(const QString &key, bool isEnglish, const WallpaperCatalog *catalog,
                              const RolloutContext &context)
{
    const bool enabled = isFeatureEnabled(key, true, catalog, context);
    const QString bucket = QString::number(rolloutBucket(context.deviceID, key));
    const FeatureRolloutRule *rule = featureRule(catalog, key);
    if (!rule) {
        return isEnglish ? QStringLiteral("Default ON (Bucket #") + bucket + QLatin1Char(')')
                         : QStringLiteral("默认全量开启（桶 #") + bucket + QStringLiteral("）");
    }
    const QString percent = QString::number(std::clamp<qint64>(rule->percent, 0, 100));
    // isFeatureEnabled returns only the final answer, so the reason is worked out again here.
    // Simulation comes before the allow list, so a listed device under simulation reads as
    // simulated.
    if (simulated(context)) {
        if (isEnglish) {
            return QStringLiteral("Simulated: ") + (enabled ? QStringLiteral("ON") : QStringLiteral("OFF"))
                   + QStringLiteral(" (Cloud ") + percent + QStringLiteral("%, Bucket #") + bucket + QLatin1Char(')');
        }
        return QStringLiteral("本地模拟：") + (enabled ? QStringLiteral("已命中") : QStringLiteral("对照组隐藏"))
               + QStringLiteral("（云端 ") + percent + QStringLiteral("% · 桶 #") + bucket + QStringLiteral("）");
    }
    if (isDeviceWhitelisted(rule->allowDevices, context.deviceID)) {
        if (isEnglish) {
            return QStringLiteral("Enabled via Whitelist (Cloud ") + percent + QStringLiteral("%, Bucket #") + bucket
                   + QLatin1Char(')');
        }
        return QStringLiteral("白名单命中（云端灰度 ") + percent + QStringLiteral("% · 本机桶 #") + bucket
               + QStringLiteral("）");
    }
    if (isEnglish) {
        return (enabled ? QStringLiteral("Enabled") : QStringLiteral("Holdout")) + QStringLiteral(" (Cloud ") + percent
               + QStringLiteral("%, Bucket #") + bucket + QLatin1Char(')');
    }
    return (enabled ? QStringLiteral("灰度命中") : QStringLiteral("未命中对照组")) + QStringLiteral("（云端 ") + percent
           + QStringLiteral("% · 本机桶 #") + bucket + QStringLiteral("）");
}

} // namespace Rollouts
