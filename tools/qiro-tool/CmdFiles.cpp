// Wallpaper files: signing a download address, ensuring a wallpaper's file,
// the cache inventory.
#include "Tool.h"
#include "ToolCatalog.h"

#include "core/Clock.h"
#include "core/WaitForResult.h"
#include "core/WallpaperURLSigner.h"
#include "engine/WallpaperManager.h"
#include "platform/SystemPlatform.h"
#include "services/CatalogService.h"
#include "services/DownloadURLSigner.h"
#include "services/WallpaperErrors.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using namespace tool;

namespace {

ToolCommand signURL("sign-url",
                    "ID [--ts SECONDS] [--dry-run]  prints the signing request it would send (--dry-run), or "
                    "resolves and prints the download address (endpoint: the catalog's, else the configured one)",
                    [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString tsText = takeOption(args, QStringLiteral("--ts"));
    const bool dryRun = takeFlag(args, QStringLiteral("--dry-run"));
    bool tsOk = true;
    // tsOk stays true when --ts is absent, because the parse that could clear it does not run
    // then.
    const qint64 ts = tsText.isEmpty() ? Clock::system().now().toSecsSinceEpoch() : tsText.toLongLong(&tsOk);
    // A timestamp is accepted only for a dry run: "sign-url x --ts 100" ends here, while adding
    // --dry-run lets it through.
    if (args.size() != 1 || !tsOk || (!tsText.isEmpty() && !dryRun))
        return fail(QStringLiteral("usage: sign-url ID [--ts SECONDS] --dry-run | sign-url ID"));
    const QString id = args.first();
    // The catalog shown (cached or built-in) may name its own endpoint.
    const CatalogService catalog(CatalogServiceOptions::loadedAtOnce());

    if (dryRun) {
        const auto key = WallpaperURLSigner::signingKeyData();
        // The dry run builds the request itself and so has to fetch the key and report its
        // absence; the other branch leaves this to the shared signer.
        if (!key)
            return failWith(WallpaperError::missingKey());
        const Result<QUrl> request = DownloadURLSigner::signingRequestURL(WallpaperURLSigner::endpoint(), id, ts, *key);
        if (!request)
            return failWith(request.error());
        // Fully encoded, so the printed address can be copied as it stands, without decoded blanks
        // or other characters.
        out() << request->toString(QUrl::FullyEncoded) << Qt::endl;
        return 0;
    }
    const Result<QUrl> address = waitForResult(DownloadURLSigner::shared().resolveDownloadURL(id, false));
    if (!address)
        return failWith(address.error());
    out() << address->toString(QUrl::FullyEncoded) << Qt::endl;
    return 0;
});

ToolCommand download("download",
                     "ID [--catalog FILE]  ensures the wallpaper's file (catalog from FILE, else the catalog "
                     "service's) and prints its path",
                     [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString catalogFile = takeOption(args, QStringLiteral("--catalog"));
    if (args.size() != 1)
        return fail(QStringLiteral("usage: download ID [--catalog FILE]"));
    const QString id = args.first();

    QString error;
    // An empty catalogFile means that --catalog was not given, in which case the catalog service's
    // catalog is used.
    const std::optional<CatalogWallpaper> chosen = loadCatalogWallpaper(catalogFile, id, &error);
    if (!chosen)
        return fail(error);
    // Points into chosen, which lives until the lambda returns, so the catalog is not copied.
    const ToolCatalog *catalog = &chosen->catalog;
    const std::optional<WallpaperItem> found = chosen->item;

    // Declared before the store that is built from it, so it is destroyed after the store.
    SystemPlatform platform;
    WallpaperManager store(catalog->storeDependencies(platform));

    // Progress is written to stderr and only when that is a terminal. Redirected logs get no
    // carriage returns, and stdout carries just the path.
    const bool showProgress = isatty(fileno(stderr));
    if (showProgress) {
        // The signal fires while waitForResult() below is waiting, so the connection must be made
        // first. Each update starts with a carriage return and overwrites the last: a progress of
        // 0.426 shows as 43 %.
        QObject::connect(&store, &WallpaperManager::downloadProgressChanged, &store, [&store] {
            if (store.downloadingID())
                err() << "\r" << qRound(store.downloadProgress() * 100) << " %" << Qt::flush;
        });
    }
    const Result<QString> file = waitForResult(store.ensureLocalHEIC(*found));
    // Returns the cursor to the start of the line, so that the path or the error is written over
    // the last percentage.
    if (showProgress)
        err() << "\r" << Qt::flush;
    if (!file)
        return failWith(file.error());
    out() << *file << Qt::endl;
    return 0;
});

ToolCommand cache("cache",
                  "[clear]  prints the cached wallpaper ids, one per line, then \"size: SIZE\"; clear "
                  "empties the cache first (imports stay)",
                  [](const QStringList &args) {
    // Any word other than clear is refused, so a mistyped argument neither clears the cache nor
    // passes as a plain listing.
    if (args.size() > 1 || (args.size() == 1 && args.first() != QLatin1String("clear")))
        return fail(QStringLiteral("usage: cache [clear]"));
    SystemPlatform platform;
    WallpaperManager store(WallpaperManager::Dependencies::of(platform));
    // The check above leaves clear as the only possible argument. Clearing comes before the
    // listing, so the ids and the size describe the cache afterwards.
    if (!args.isEmpty())
        store.clearCache();
    for (const QString &id : store.cachedIDList())
        out() << id << '\n';
    out() << "size: " << store.formattedCacheSize() << Qt::endl;
    return 0;
});

} // namespace
