#pragma once

#include "core/QiroError.h"
#include "models/ModelEnums.h"
#include "models/WallpaperModels.h"
#include "services/CatalogRollouts.h"
#include "services/DevRolloutSimulation.h"

#include <QDateTime>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class QTimer;

// What a CatalogService is built with. The defaults are the real program's;
// tests replace the clock, the network, the built-in catalog and the build.
struct CatalogServiceOptions
{
    // Where "now" comes from (default: the system clock). Not owned.
    Clock *clock = nullptr;
    // The network every catalog request goes through (default: one of the
    // service's own). Not owned.
    QNetworkAccessManager *network = nullptr;
    // The built-in catalog file (default: builtInCatalogLocation()).
    std::optional<QString> builtInCatalogPath;
    // Whether this is the development build (default: AppEnvironment::isDev()).
    std::optional<bool> isDev;
    // A request that transfers nothing for this long fails as timed out.
    int transferTimeoutMs = 15000;
    // A larger catalog reply or file is a failed candidate.
    qint64 maxCatalogBytes = 20 * 1024 * 1024;
    // A request not done after this long in all fails as timed out.
    int fetchDeadlineMs = 60000;

    // Whether construction waits for the catalog loaded at creation (tools
    // and tests that read it at once); the program never waits.
    bool awaitStartLoad = false;

    // The program's options, waiting for the catalog at creation.
    static CatalogServiceOptions loadedAtOnce()
    {
        CatalogServiceOptions options;
        options.awaitStartLoad = true;
        return options;
    }
};

// Where a catalog shown by the service came from.
enum class CatalogOrigin { none, builtIn, cacheFile, localFile, network };

// The wallpaper catalog every view shows: loaded at creation from the cache
// file or the built-in catalog (never from the network), kept in step with the
// catalog host by refreshes, with the per-device rollout decisions and the
// update offer. Lives on the main thread for the whole run.
//
// Catalogs are read, decoded and resolved on a worker thread (a catalog of
// tens of thousands of wallpapers takes a second or more), at creation and at
// every refresh; the main thread only publishes the result. Until the load at
// creation has finished there is no catalog (hasCatalog() is false); a
// refresh started meanwhile waits for it first.
class CatalogService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY catalogChanged)
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY catalogChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString sourceLabel READ sourceLabel NOTIFY sourceLabelChanged)
    Q_PROPERTY(QString availableUpdateVersion READ availableUpdateVersionText NOTIFY availableUpdateVersionChanged)
    Q_PROPERTY(QUrl updateDownloadURL READ updateDownloadURLValue NOTIFY updateDownloadURLChanged)
    Q_PROPERTY(QString devRolloutSimulation READ devRolloutSimulationRawValue WRITE setDevRolloutSimulationRawValue
                   NOTIFY devRolloutSimulationChanged)
    Q_PROPERTY(QString currentAppVersion READ currentAppVersion CONSTANT)

public:
    explicit CatalogService(QObject *parent = nullptr);
    explicit CatalogService(CatalogServiceOptions options, QObject *parent = nullptr);
    ~CatalogService() override;

    // The built-in catalog file of this installation.
    static QString builtInCatalogLocation();

    // --- Published state ---------------------------------------------------
    // The catalog shown, its addresses resolved; none only when neither the
    // cache file nor the built-in catalog decoded at creation and no refresh
    // has succeeded since.
    const std::optional<WallpaperCatalog> &catalog() const { return m_catalog; }
    bool hasCatalog() const { return m_catalog.has_value(); }
    QString updatedAt() const { return m_catalog ? m_catalog->updatedAt : QString(); }
    CatalogOrigin catalogOrigin() const { return m_origin; }
    // Whether the catalog shown may name wallpaper files on this computer
    // (file URLs): only the built-in catalog and a local catalog file may;
    // one that came from the network, also through the cache file, may not.
    bool allowsLocalWallpaperFiles() const
    {
        return m_origin == CatalogOrigin::builtIn || m_origin == CatalogOrigin::localFile;
    }
    // True while a refresh that is not silent runs.
    bool isLoading() const { return m_isLoading; }
    // The failure text of the last refresh.
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // Why the last refresh that was not silent found no catalog of its own
    // (the failure text of its last candidate), also when it fell back to the
    // built-in catalog and errorMessage was cleared; none after a success.
    std::optional<QString> lastRefreshFailure() const { return m_lastRefreshFailure; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // Where the catalog shown came from, in the language of the moment it was set.
    QString sourceLabel() const { return m_sourceLabel; }
    // The update offer: the newer version and the page it opens (http or
    // https only). The page is meaningful only while a version is offered.
    std::optional<QString> availableUpdateVersion() const { return m_availableUpdateVersion; }
    QString availableUpdateVersionText() const { return m_availableUpdateVersion.value_or(QString()); }
    std::optional<QUrl> updateDownloadURL() const { return m_updateDownloadURL; }
    QUrl updateDownloadURLValue() const { return m_updateDownloadURL.value_or(QUrl()); }

    // The development build's rollout override, persisted under
    // "devRolloutSimulation_v1". Every assignment stores it and re-evaluates
    // the update offer of the catalog shown.
    DevRolloutSimulation devRolloutSimulation() const { return m_devRolloutSimulation; }
    void setDevRolloutSimulation(DevRolloutSimulation simulation);
    QString devRolloutSimulationRawValue() const { return rawValue(m_devRolloutSimulation); }
    void setDevRolloutSimulationRawValue(const QString &raw);

    // --- Fixed at creation and kept for this run only -----------------------
    QString cacheFilePath() const { return m_cacheFilePath; }
    std::optional<QString> lastETag() const { return m_lastETag; }
    std::optional<QDateTime> lastSuccessfulRefreshAt() const { return m_lastSuccessfulRefreshAt; }
    QTimer *backgroundRefreshTimer() const { return m_backgroundRefreshTimer; }
    QNetworkAccessManager *networkAccessManager() const { return m_network; }
    bool isDevBuild() const { return m_isDev; }

    // --- Loading ------------------------------------------------------------
    // The catalog address in force: the user's "catalogURL" unless it is empty
    // or outdated, else the build's default.
    QString configuredURL() const;
    // The build's default catalog address (not the user's override).
    QString defaultCatalogURL() const;
    // The built-in catalog as a file URL, when the file exists.
    std::optional<QUrl> localFallbackCatalogURL() const;
    // Decodes a catalog and resolves its relative addresses against its base
    // (its baseURL, else the folder of `catalogURL`); passes a download
    // endpoint it names to the URL signer.
    static Result<WallpaperCatalog> decodeAndResolve(const QByteArray &data, const QUrl &catalogURL);
    // The same without the URL signer: safe on any thread.
    static Result<WallpaperCatalog> decodeAndResolveOnly(const QByteArray &data, const QUrl &catalogURL);

    // Whether the load at creation has finished (and its catalog, if any, is
    // published).
    bool isStartLoadFinished() const { return m_startLoadApplied; }
    // Blocks until the load at creation has finished and publishes it; for
    // tools and tests that read the catalog at once.
    void waitForStartLoad();

    // Fetches the catalog from the configured address and publishes the
    // outcome; never fails. A refresh that is not silent shows its progress
    // through isLoading and its failures through errorMessage; a silent one
    // asks conditionally once this run has an entity tag.
    QCoro::Task<> refresh(bool silent);
    // A silent refresh unless a visible refresh is loading or the last
    // success is less than `minIntervalSeconds` old.
    QCoro::Task<> refreshIfStale(int minIntervalSeconds);

    // --- Rollouts -----------------------------------------------------------
    static QString currentAppVersion();
    static int rolloutBucket(const QString &deviceID, const QString &key);
    bool isDeviceWhitelisted(const std::optional<QStringList> &allowDevices) const;
    Q_INVOKABLE bool isFeatureEnabled(const QString &key, bool defaultEnabled) const;
    // The catalog's wallpapers filtered by the classic-collection decision;
    // visibleWallpapersChanged tells when it may have changed.
    QList<WallpaperItem> visibleWallpapers() const;
    // The gallery region of each catalog wallpaper by id, classified when the
    // catalog was decoded (empty without a catalog).
    QHash<QString, WallpaperRegion> regions() const
    {
        return m_catalog ? m_catalog->regions : QHash<QString, WallpaperRegion>();
    }
    Q_INVOKABLE QString featureRolloutSummary(const QString &key, bool isEnglish) const;
    Rollouts::RolloutContext rolloutContext() const;

public Q_SLOTS:
    // Background refreshes: the application wires its activation and wake
    // events to the first two; the hourly timer calls the third.
    void handleDidBecomeActive();
    void handleDidWake();
    void handleHourlyTimer();

Q_SIGNALS:
    void catalogChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void sourceLabelChanged();
    void availableUpdateVersionChanged();
    void updateDownloadURLChanged();
    void devRolloutSimulationChanged();
    void visibleWallpapersChanged();

private:
    // What the load at creation found, made on a worker thread.
    struct StartLoad
    {
        std::optional<WallpaperCatalog> catalog;
        CatalogOrigin origin = CatalogOrigin::none;
    };
    // The load and the moment it is done, shared with the worker.
    struct StartLoadState;
    static StartLoad loadStartCatalog(const QString &cacheFilePath, const QString &cacheAddress,
                                      const QString &builtInPath, const QString &defaultAddress, qint64 maxBytes);
    void loadAtCreation(bool wait);
    // Publishes the load at creation once it is done (only the first call
    // does anything).
    QCoro::Task<> awaitStartLoad();
    void applyStartLoad();
    void setupBackgroundAutoRefresh();
    QCoro::Task<bool> fallBackToBuiltInCatalog();
    void evaluateAppUpdate(const WallpaperCatalog &catalog);

    void publishCatalog(WallpaperCatalog catalog, CatalogOrigin origin);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setSourceLabel(const QString &label);
    void setAvailableUpdateVersion(std::optional<QString> version);
    void setUpdateDownloadURL(std::optional<QUrl> url);

    Clock *m_clock = nullptr;
    QPointer<QNetworkAccessManager> m_network;
    QString m_builtInCatalogPath;
    bool m_isDev = false;
    int m_transferTimeoutMs = 15000;
    qint64 m_maxCatalogBytes = 0;
    int m_fetchDeadlineMs = 60000;

    std::optional<WallpaperCatalog> m_catalog;
    CatalogOrigin m_origin = CatalogOrigin::none;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_lastRefreshFailure;
    QString m_sourceLabel;
    std::optional<QString> m_availableUpdateVersion;
    std::optional<QUrl> m_updateDownloadURL;
    DevRolloutSimulation m_devRolloutSimulation = DevRolloutSimulation::followCloud;
    QString m_cacheFilePath;
    std::optional<QString> m_lastETag;
    std::optional<QDateTime> m_lastSuccessfulRefreshAt;
    QTimer *m_backgroundRefreshTimer = nullptr;
    QFuture<void> m_startLoad;
    std::shared_ptr<StartLoadState> m_startState;
    bool m_startLoadApplied = false;
};
