#include "services/CatalogService.h"

#include "core/BuiltInResources.h"

#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/AppVersion.h"
#include "core/Clock.h"
#include "core/FreedMemory.h"
#include "core/Logging.h"
#include "core/RegularFile.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "models/WallpaperTexts.h"
#include "services/CatalogAddresses.h"
#include "services/CatalogFetch.h"

#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#ifdef __GLIBC__
#endif

namespace {

const QString cacheFileName = QStringLiteral("catalog_cache.json");
const QString catalogURLKey = QStringLiteral("catalogURL");
const QString simulationKey = QStringLiteral("devRolloutSimulation_v1");
const QString classicDecisionKey = QStringLiteral("lastClassicRolloutEnabled_v1");

constexpr int kForegroundInterval = 900;  // activation and wake
constexpr int kTimerInterval = 3300;      // the hourly timer
constexpr int kTimerPeriodSeconds = 3600; // a coarse timer allows 5 %: 180 s
// Creation waits this long for the catalog it loads, so that a small one is
// there for the first frame; a larger one arrives later.
constexpr int kStartLoadWaitMs = 25;

// A catalog document of ours (the cache file, the built-in catalog): small
// regular files, read where the caller is. Nothing when the file cannot be
// read; else its catalog, resolved against `address`, or why it is not one.
std::optional<Result<WallpaperCatalog>> readOwnCatalog(const QString &path, const QString &address, qint64 maxBytes)
{
    Result<QByteArray> bytes = readRegularFile(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    return CatalogService::decodeAndResolveOnly(bytes.value(), QUrl(address, QUrl::StrictMode));
}

QString withDescription(const QString &zh, const QString &en, const QiroError &error)
{
    return localized(zh, en) + error.description;
}

// A catalog decoded on a worker, or why it is not one.
struct Decoded
{
    std::optional<WallpaperCatalog> catalog;
    QiroError error;
};

// Each record of `catalog` equal to the one of its id in `shown` becomes that
// one, sharing its texts: the lists that compare the records they hold with
// the new ones then find them equal at once, and the texts are held once.
void shareUnchanged(WallpaperCatalog &catalog, const QList<WallpaperItem> &shown)
{
    if (shown.isEmpty())
        return;
    QHash<QString, qsizetype> byID;
    byID.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
        byID.insert(shown[i].id, i);
    for (WallpaperItem &item : catalog.wallpapers) {
        const auto found = byID.constFind(item.id);
        if (found != byID.constEnd() && shown[*found] == item)
            item = shown[*found];
    }
}

} // namespace

struct CatalogService::StartLoadState
{
    QSemaphore done;
    StartLoad load;
};

QString CatalogService::builtInCatalogLocation()
{
    return builtInCatalogPath();
}

CatalogService::CatalogService(QObject *parent) : CatalogService(CatalogServiceOptions{}, parent) {}

CatalogService::CatalogService(CatalogServiceOptions options, QObject *parent)
    : QObject(parent), m_clock(options.clock ? options.clock : &Clock::system()),
      m_network(options.network ? options.network : new QNetworkAccessManager(this)),
      m_builtInCatalogPath(options.builtInCatalogPath.value_or(builtInCatalogLocation())),
      m_isDev(options.isDev.value_or(AppEnvironment::isDev())), m_transferTimeoutMs(options.transferTimeoutMs),
      m_maxCatalogBytes(options.maxCatalogBytes), m_fetchDeadlineMs(options.fetchDeadlineMs),
      m_sourceLabel(localized(QStringLiteral("未加载"), QStringLiteral("Not Loaded")))
{
    const QString folder = AppPaths::appSupportFolder();
    AppPaths::ensureFolder(folder);
    m_cacheFilePath = folder + QLatin1Char('/') + cacheFileName;

    if (m_isDev) {
        if (const auto stored = fromRawValue<DevRolloutSimulation>(Settings().string(simulationKey)))
            setDevRolloutSimulation(*stored);
    }
    loadAtCreation(options.awaitStartLoad);
    setupBackgroundAutoRefresh();
}

CatalogService::~CatalogService() = default;

CatalogService::StartLoad CatalogService::loadStartCatalog(const QString &cacheFilePath, const QString &cacheAddress,
                                                           const QString &builtInPath, const QString &defaultAddress,
                                                           qint64 maxBytes)
{
    // The cache file: the bytes of the last accepted reply, resolved against
    // the address in force.
    if (!cacheAddress.isEmpty()) {
        if (auto decoded = readOwnCatalog(cacheFilePath, cacheAddress, maxBytes); decoded && decoded->ok())
            return {std::move(*decoded).value(), CatalogOrigin::cacheFile};
    }
    // Else the built-in catalog, resolved against the build's default address.
    auto decoded = readOwnCatalog(builtInPath, defaultAddress, maxBytes);
    if (!decoded || !decoded->ok())
        return {};
    return {std::move(*decoded).value(), CatalogOrigin::builtIn};
}

void CatalogService::loadAtCreation(bool wait)
{
    // The settings are read here; the files are read and decoded on a worker.
    const QString address = configuredURL();
    const QString cacheAddress = CatalogAddress::parses(address) ? address : QString();
    auto state = std::make_shared<StartLoadState>();
    m_startState = state;
    m_startLoad =
        QtConcurrent::run([state, cachePath = m_cacheFilePath, cacheAddress, builtInPath = m_builtInCatalogPath,
                           defaultAddress = defaultCatalogURL(), maxBytes = m_maxCatalogBytes] {
            state->load = loadStartCatalog(cachePath, cacheAddress, builtInPath, defaultAddress, maxBytes);
            state->done.release();
            releaseFreedMemory();
        });
    if (wait)
        state->done.acquire();
    if (wait || state->done.tryAcquire(1, kStartLoadWaitMs)) {
        applyStartLoad();
        return;
    }
    auto task = awaitStartLoad();
    Q_UNUSED(task) // runs on by itself
}

QCoro::Task<> CatalogService::awaitStartLoad()
{
    if (m_startLoadApplied)
        co_return;
    QPointer<CatalogService> self(this);
    const QFuture<void> loading = m_startLoad;
    co_await loading;
    if (self)
        applyStartLoad();
}

void CatalogService::waitForStartLoad()
{
    if (m_startLoadApplied)
        return;
    m_startLoad.waitForFinished();
    applyStartLoad();
}

void CatalogService::applyStartLoad()
{
    // The worker has finished (its future or semaphore says so).
    if (m_startLoadApplied)
        return;
    m_startLoadApplied = true;
    const std::shared_ptr<StartLoadState> state = std::move(m_startState);
    std::optional<WallpaperCatalog> catalog = std::move(state->load.catalog);
    if (!catalog)
        return;
    if (state->load.origin == CatalogOrigin::cacheFile) {
        qCDebug(lcCatalog) << "start: catalog from the cache file with" << catalog->wallpapers.size() << "wallpapers";
        publishCatalog(std::move(*catalog), CatalogOrigin::cacheFile);
        setSourceLabel(localized(QStringLiteral("云端缓存"), QStringLiteral("Cached Catalog")));
        evaluateAppUpdate(*m_catalog);
        return;
    }
    // The built-in catalog's update offer is not evaluated.
    publishCatalog(std::move(*catalog), CatalogOrigin::builtIn);
    setSourceLabel(localized(QStringLiteral("内置目录 · 正在同步云端"), QStringLiteral("Bundled · Syncing Cloud")));
}

void CatalogService::setupBackgroundAutoRefresh()
{
    m_backgroundRefreshTimer = new QTimer(this);
    m_backgroundRefreshTimer->setInterval(kTimerPeriodSeconds * 1000);
    m_backgroundRefreshTimer->setTimerType(Qt::CoarseTimer);
    connect(m_backgroundRefreshTimer, &QTimer::timeout, this, &CatalogService::handleHourlyTimer);
    m_backgroundRefreshTimer->start();
}

void CatalogService::handleDidBecomeActive()
{
    auto task = refreshIfStale(kForegroundInterval);
    Q_UNUSED(task) // runs on by itself
}

void CatalogService::handleDidWake()
{
    auto task = refreshIfStale(kForegroundInterval);
    Q_UNUSED(task)
}

void CatalogService::handleHourlyTimer()
{
    auto task = refreshIfStale(kTimerInterval);
    Q_UNUSED(task)
}

QString CatalogService::defaultCatalogURL() const
{
    return CatalogAddress::defaultAddress(CatalogAddress::catalogHost(), m_isDev);
}

QString CatalogService::configuredURL() const
{
    return CatalogAddress::configured(Settings().string(catalogURLKey), CatalogAddress::catalogHost(), m_isDev);
}

std::optional<QUrl> CatalogService::localFallbackCatalogURL() const
{
    if (!QFileInfo(m_builtInCatalogPath).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(m_builtInCatalogPath);
}

Result<WallpaperCatalog> CatalogService::decodeAndResolve(const QByteArray &data, const QUrl &catalogURL)
{
    Result<WallpaperCatalog> resolved = decodeAndResolveOnly(data, catalogURL);
    if (resolved.ok() && resolved->downloadEndpoint && !resolved->downloadEndpoint->isEmpty())
        WallpaperURLSigner::setEndpoint(*resolved->downloadEndpoint);
    return resolved;
}

Result<WallpaperCatalog> CatalogService::decodeAndResolveOnly(const QByteArray &data, const QUrl &catalogURL)
{
    Result<WallpaperCatalog> decoded = WallpaperCoding::decodeCatalog(data);
    if (!decoded.ok())
        return decoded.error();
    WallpaperCatalog catalog = std::move(decoded).value();

    const QUrl base = CatalogAddress::base(catalog.baseURL, catalogURL);
    for (WallpaperItem &item : catalog.wallpapers) {
        item.thumbURL = CatalogAddress::resolve(item.thumbURL, base);
        if (!item.heicURL.isEmpty())
            item.heicURL = CatalogAddress::resolve(item.heicURL, base);
        for (WallpaperStage &stage : item.stages)
            stage.previewURL = CatalogAddress::resolve(stage.previewURL, base);
    }
    // The lists classify by these, so the main thread does not.
    catalog.regions.reserve(catalog.wallpapers.size());
    for (const WallpaperItem &item : std::as_const(catalog.wallpapers)) {
        if (!catalog.regions.contains(item.id))
            catalog.regions.insert(item.id, WallpaperRegions::classify(item));
    }
    catalog.baseURL = CatalogAddress::absoluteText(base);
    return catalog;
}

QCoro::Task<> CatalogService::refresh(bool silent)
{
    // The service may go away while a request is out; nothing is touched then.
    QPointer<CatalogService> self(this);
    if (!silent) {
        setIsLoading(true);
        setErrorMessage(std::nullopt);
        m_lastRefreshFailure.reset();
    }
    // The catalog loaded at creation comes first.
    auto starting = awaitStartLoad();
    co_await starting;
    if (!self)
        co_return;

    const QList<QUrl> candidates = CatalogAddress::candidates(configuredURL(), CatalogAddress::catalogHost(),
                                                              CatalogAddress::placeholderHost(), m_isDev);
    for (const QUrl &candidate : candidates) {
        const bool isFile = candidate.isLocalFile();
        CatalogFetchResult fetched;
        if (isFile) {
            // Read on a worker: the file may be slow to read (a network
            // folder), and the interface never waits for it.
            QFuture<CatalogFetchResult> reading =
                QtConcurrent::run(&readCatalogFile, candidate.toLocalFile(), m_maxCatalogBytes);
            fetched = co_await reading;
            if (!self)
                co_return;
        } else {
            const QString ifNoneMatch = silent ? m_lastETag.value_or(QString()) : QString();
            fetched =
                co_await fetchCatalog(m_network, candidate, ifNoneMatch,
                                      CatalogFetchOptions{m_transferTimeoutMs, m_maxCatalogBytes, m_fetchDeadlineMs});
            if (!self)
                co_return;
        }

        if (fetched.outcome == CatalogFetchResult::Outcome::notModified) {
            qCDebug(lcCatalog) << "refresh: not modified at" << candidate.host();
            // The catalog shown is current: a success that changes nothing.
            m_lastSuccessfulRefreshAt = m_clock->now();
            if (!silent)
                setIsLoading(false);
            co_return;
        }

        QiroError failure = fetched.error;
        if (fetched.outcome == CatalogFetchResult::Outcome::body) {
            // Kept before decoding: a reply that fails to decode still leaves
            // its tag for the next conditional request.
            if (!fetched.entityTag.isEmpty())
                m_lastETag = fetched.entityTag;
            // Decoded on a worker, which also keeps the bytes of a catalog
            // that decodes in the cache file (a failed write only loses the
            // cache).
            QFuture<Decoded> decoding =
                QtConcurrent::run([body = fetched.body, candidate, cachePath = m_cacheFilePath,
                                   shown = m_catalog ? m_catalog->wallpapers : QList<WallpaperItem>()]() -> Decoded {
                    Result<WallpaperCatalog> resolved = decodeAndResolveOnly(body, candidate);
                    if (!resolved.ok())
                        return {std::nullopt, resolved.error()};
                    writeFileAtomically(cachePath, body);
                    WallpaperCatalog catalog = std::move(resolved).value();
                    shareUnchanged(catalog, shown);
                    releaseFreedMemory();
                    return {std::move(catalog), {}};
                });
            fetched.body.clear();
            Decoded decoded = co_await decoding;
            if (!self)
                co_return;
            if (decoded.catalog) {
                qCDebug(lcCatalog) << "refresh: catalog from"
                                   << (isFile ? QStringLiteral("a local file") : candidate.host()) << "with"
                                   << decoded.catalog->wallpapers.size() << "wallpapers";
                publishCatalog(std::move(*decoded.catalog), isFile ? CatalogOrigin::localFile : CatalogOrigin::network);
                m_lastSuccessfulRefreshAt = m_clock->now();
                if (isFile)
                    setSourceLabel(localized(QStringLiteral("本地目录"), QStringLiteral("Local Catalog")));
                else if (!candidate.host().isEmpty())
                    setSourceLabel(candidate.host());
                else
                    setSourceLabel(localized(QStringLiteral("云端"), QStringLiteral("Cloud")));
                setErrorMessage(std::nullopt);
                evaluateAppUpdate(*m_catalog);
                if (!silent)
                    setIsLoading(false);
                co_return;
            }
            failure = decoded.error;
        }
        qCDebug(lcCatalog).noquote() << "refresh: candidate failed:" << failure.domain << failure.code
                                     << failure.description;
        if (!silent) {
            setErrorMessage(withDescription(QStringLiteral("云端目录拉取失败："),
                                            QStringLiteral("Failed to sync catalog: "), failure));
            // Kept past the fall-back to the built-in catalog, which clears
            // the text the gallery shows.
            m_lastRefreshFailure = m_errorMessage;
        }
    }

    // Every candidate failed, or there was none. A catalog that came from the
    // cache file, a local file or the network stays: it is newer than the
    // built-in one, and a visible refresh keeps the failure text of its last
    // candidate. Only when nothing or the built-in catalog is shown does the
    // built-in catalog come (again).
    const bool showsFetchedCatalog = m_catalog
                                     && (m_origin == CatalogOrigin::cacheFile || m_origin == CatalogOrigin::localFile
                                         || m_origin == CatalogOrigin::network);
    if (silent && m_catalog)
        co_return;
    if (!showsFetchedCatalog) {
        auto falling = fallBackToBuiltInCatalog();
        co_await falling;
        if (!self)
            co_return;
    }
    if (!m_catalog) {
        setErrorMessage(localized(QStringLiteral("无法连接云端壁纸目录，请检查网络连接后点击「重新加载」。"),
                                  QStringLiteral("Unable to reach the wallpaper catalog. Check your network and "
                                                 "click Reload.")));
    }
    if (!silent)
        setIsLoading(false);
}

QCoro::Task<bool> CatalogService::fallBackToBuiltInCatalog()
{
    const auto location = localFallbackCatalogURL();
    if (!location)
        co_return false;
    // Read and decoded on a worker; an unreadable file changes nothing.
    QPointer<CatalogService> self(this);
    QFuture<std::optional<Decoded>> decoding =
        QtConcurrent::run([path = location->toLocalFile(), maxBytes = m_maxCatalogBytes,
                           address = defaultCatalogURL()]() -> std::optional<Decoded> {
            auto resolved = readOwnCatalog(path, address, maxBytes);
            if (!resolved)
                return std::nullopt;
            if (!resolved->ok())
                return Decoded{std::nullopt, resolved->error()};
            return Decoded{std::move(*resolved).value(), {}};
        });
    std::optional<Decoded> decoded = co_await decoding;
    if (!self || !decoded)
        co_return false;
    if (!decoded->catalog) {
        setErrorMessage(withDescription(QStringLiteral("内置目录解析失败："),
                                        QStringLiteral("Failed to parse bundled catalog: "), decoded->error));
        co_return false;
    }
    publishCatalog(std::move(*decoded->catalog), CatalogOrigin::builtIn);
    setSourceLabel(localized(QStringLiteral("内置目录（离线）"), QStringLiteral("Bundled (Offline)")));
    setErrorMessage(std::nullopt);
    co_return true;
}

QCoro::Task<> CatalogService::refreshIfStale(int minIntervalSeconds)
{
    if (m_isLoading)
        co_return;
    if (m_lastSuccessfulRefreshAt && m_lastSuccessfulRefreshAt->secsTo(m_clock->now()) < minIntervalSeconds)
        co_return;
    co_await refresh(true);
}

// --- Rollouts ---------------------------------------------------------------

QString CatalogService::currentAppVersion()
{
    return AppVersion::current();
}

int CatalogService::rolloutBucket(const QString &deviceID, const QString &key)
{
    return Rollouts::rolloutBucket(deviceID, key);
}

Rollouts::RolloutContext CatalogService::rolloutContext() const
{
    return Rollouts::RolloutContext{WallpaperURLSigner::anonymousDeviceID(), AppVersion::comparableCurrent(), m_isDev,
                                    m_devRolloutSimulation};
}

bool CatalogService::isDeviceWhitelisted(const std::optional<QStringList> &allowDevices) const
{
    return Rollouts::isDeviceWhitelisted(allowDevices, WallpaperURLSigner::anonymousDeviceID());
}

bool CatalogService::isFeatureEnabled(const QString &key, bool defaultEnabled) const
{
    return Rollouts::isFeatureEnabled(key, defaultEnabled, m_catalog ? &*m_catalog : nullptr, rolloutContext());
}

QList<WallpaperItem> CatalogService::visibleWallpapers() const
{
    if (!m_catalog)
        return {};
    return Rollouts::visibleWallpapers(&*m_catalog, isFeatureEnabled(Rollouts::classicCollectionKey, true));
}

QString CatalogService::featureRolloutSummary(const QString &key, bool isEnglish) const
{
    return Rollouts::featureRolloutSummary(key, isEnglish, m_catalog ? &*m_catalog : nullptr, rolloutContext());
}

void CatalogService::evaluateAppUpdate(const WallpaperCatalog &catalog)
{
    const Rollouts::RolloutContext context = rolloutContext();
    Settings().setValue(classicDecisionKey,
                        Rollouts::isFeatureEnabled(Rollouts::classicCollectionKey, true, &catalog, context));
    const auto offer = Rollouts::evaluateAppUpdate(catalog, context, CatalogAddress::defaultUpdatePage());
    if (!offer) {
        setAvailableUpdateVersion(std::nullopt);
        return;
    }
    setAvailableUpdateVersion(offer->version);
    setUpdateDownloadURL(offer->downloadPage);
}

void CatalogService::setDevRolloutSimulation(DevRolloutSimulation simulation)
{
    // Every assignment stores the value and re-decides, also an equal one.
    m_devRolloutSimulation = simulation;
    Settings().setValue(simulationKey, rawValue(simulation));
    if (m_catalog)
        evaluateAppUpdate(*m_catalog);
    Q_EMIT devRolloutSimulationChanged();
    Q_EMIT visibleWallpapersChanged();
}

void CatalogService::setDevRolloutSimulationRawValue(const QString &raw)
{
    if (const auto simulation = fromRawValue<DevRolloutSimulation>(raw))
        setDevRolloutSimulation(*simulation);
}

// --- Publishing ---------------------------------------------------------------

void CatalogService::publishCatalog(WallpaperCatalog catalog, CatalogOrigin origin)
{
    // A download endpoint the catalog names replaces the configured one.
    if (catalog.downloadEndpoint && !catalog.downloadEndpoint->isEmpty())
        WallpaperURLSigner::setEndpoint(*catalog.downloadEndpoint);
    // The catalog shown before is let go on a worker once the lists have
    // moved on: freeing tens of thousands of records takes a while.
    std::optional<WallpaperCatalog> old = std::move(m_catalog);
    m_catalog = std::move(catalog);
    m_origin = origin;
    Q_EMIT catalogChanged();
    Q_EMIT visibleWallpapersChanged();
    if (old && !old->wallpapers.isEmpty())
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable {
            old.reset();
            releaseFreedMemory();
        });
}

void CatalogService::setIsLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void CatalogService::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void CatalogService::setSourceLabel(const QString &label)
{
    if (m_sourceLabel == label)
        return;
    m_sourceLabel = label;
    Q_EMIT sourceLabelChanged();
}

void CatalogService::setAvailableUpdateVersion(std::optional<QString> version)
{
    if (m_availableUpdateVersion == version)
        return;
    m_availableUpdateVersion = std::move(version);
    Q_EMIT availableUpdateVersionChanged();
}

void CatalogService::setUpdateDownloadURL(std::optional<QUrl> url)
{
    if (m_updateDownloadURL == url)
        return;
    m_updateDownloadURL = std::move(url);
    Q_EMIT updateDownloadURLChanged();
}

#include "moc_CatalogService.cpp"
