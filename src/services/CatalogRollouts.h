#pragma once

#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"
#include "services/DevRolloutSimulation.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The per-device rollout decisions taken from a catalog's rules. They need no
// state: the catalog service passes in the catalog shown and a RolloutContext
// and publishes what comes out.
namespace Rollouts {

// The feature key of the classic collection (light/dark and series wallpapers).
inline const QString classicCollectionKey = QStringLiteral("classic_collection");

// Everything a decision depends on besides the catalog.
struct RolloutContext
{
    QString deviceID;
    // The application's version without its pre-release suffix.
    QString appVersion;
    bool isDev = false;
    // Consulted only when isDev.
    DevRolloutSimulation simulation = DevRolloutSimulation::followCloud;
};

// A stable bucket from 0 to 99: the first four bytes of
// SHA-256("<device id lower-cased>:<key>"), big-endian, modulo 100.
int rolloutBucket(const QString &deviceID, const QString &key);

// True when an entry of the list, trimmed and lower-cased, equals the device
// id lower-cased; false for an absent or empty list.
bool isDeviceWhitelisted(const std::optional<QStringList> &allowDevices, const QString &deviceID);

// Whether a feature is on for this device. Without a catalog, rules or a rule
// for the key, `defaultEnabled`.
bool isFeatureEnabled(const QString &key, bool defaultEnabled, const WallpaperCatalog *catalog,
                      const RolloutContext &context);

// The catalog's wallpapers as the lists show them: all of them when the classic
// collection is on; otherwise imported pictures and the wallpapers that are
// neither light/dark pairs nor part of a series.
QList<WallpaperItem> visibleWallpapers(const WallpaperCatalog *catalog, bool classicCollectionEnabled);

// The update offer: the version and the page it opens.
struct UpdateOffer
{
    QString version;
    QUrl downloadPage;
};

// The offer for a catalog, or none when the catalog's latest version is not
// above this application's or the update rule holds this device back. The
// page is the catalog's download page when it is an http or https address,
// else `defaultPage`.
std::optional<UpdateOffer> evaluateAppUpdate(const WallpaperCatalog &catalog, const RolloutContext &context,
                                             const QUrl &defaultPage);

// One line on a feature's rollout for this device, in English or Chinese.
QString featureRolloutSummary(const QString &key, bool isEnglish, const WallpaperCatalog *catalog,
                              const RolloutContext &context);

} // namespace Rollouts
