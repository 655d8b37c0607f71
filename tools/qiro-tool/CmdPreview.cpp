// A desktop preview from the command line, ended by a quit signal.
#include "Tool.h"
#include "ToolCatalog.h"

#include "engine/WallpaperManager.h"
#include "platform/QuitSignals.h"
#include "platform/SystemPlatform.h"

#include <QCoreApplication>

using namespace tool;

namespace {

// Registers a command that looks up one wallpaper, hands it to a store built on the system
// platform and then stays in the event loop while the preview stands. The store's two asynchronous
// steps are waited for in turn, so an interrupted preview is recovered before a new one starts.
// Status messages reach stdout through a connection made before either step.
ToolCommand preview("preview",
                    "ID [--catalog FILE]  shows the wallpaper on every display as a desktop preview until the tool "
                    "is ended (Ctrl-C, SIGTERM, SIGHUP), then puts the earlier pictures back; prints each status "
                    "message and `previewing ID` once the picture is set",
                    [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString catalogFile = takeOption(args, QStringLiteral("--catalog"));
    // An option without a value stays in the list: `preview ID --catalog` still counts two words
    // here and gets the usage.
    if (args.size() != 1)
        return fail(QStringLiteral("usage: preview ID [--catalog FILE]"));
    const QString id = args.first();
    QString error;
    const std::optional<CatalogWallpaper> chosen = loadCatalogWallpaper(catalogFile, id, &error);
    if (!chosen)
        return fail(error);
    const ToolCatalog *catalog = &chosen->catalog;
    const std::optional<WallpaperItem> item = chosen->item;

    // Ended as the application is: the pictures go back at quit.
    QuitSignals quitSignals;
    SystemPlatform platform;
    WallpaperManager store(catalog->storeDependencies(platform));
    store.setCurrentCatalog(catalog->wallpapers);
    QObject::connect(&store, &WallpaperManager::statusToastChanged, &store, [&store] {
        // A change to an empty text prints nothing, so no blank lines appear.
        if (!store.statusToastText().isEmpty())
            out() << store.statusToastText() << Qt::endl;
    });

    QCoro::waitFor(store.recoverInterruptedPreview());
    QCoro::waitFor(store.startDesktopPreview(*item, std::nullopt, {}));
    // The outcome is read from the store's state, as the wait hands back nothing that is used
    // here.
    if (!store.isPreviewing())
        return 1; // the failure was printed
    out() << "previewing " << id << Qt::endl;
    QCoreApplication::exec();
    return 0;
});

} // namespace
