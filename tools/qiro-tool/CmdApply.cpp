// Displays, stages, stage stills and applying a wallpaper through the store.
#include "Tool.h"
#include "ToolCatalog.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "engine/desktop/DisplayRules.h"
#include "engine/desktop/StageFrames.h"
#include "engine/desktop/StageRules.h"
#include "platform/SystemPlatform.h"

#include <QFileInfo>
#include <QTime>

using namespace tool;

namespace {

// The names depend on the current language setting, which is passed to displayTargets(); the
// screen number in front does not come from that choice.
ToolCommand displays("displays", " prints one line per display: its screen number, a tab and its name",
                     [](const QStringList &args) {
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: displays"));
    LinuxDisplays system;
    for (const DisplayTarget &display :
         DisplayRules::displayTargets(system.displays(), AppLocalization::isEnglishCurrent()))
        out() << display.screenNumber << '\t' << display.name << '\n';
    return 0;
});

// Has two forms that exclude each other: --appearance with --stages, or --hours with --at. Options
// of one form given with the other are a usage error.
ToolCommand stageIndex("stage-index",
                       "--hours H1,H2,... --at HH:MM | --appearance dark|light --stages N  prints the stage "
                       "index of that time (stage i has hour Hi) or appearance",
                       [](const QStringList &arguments) {
    // takeOption() removes what it finds from this copy, so anything left over afterwards is an
    // unknown argument.
    QStringList args = arguments;
    const QString hours = takeOption(args, QStringLiteral("--hours"));
    const QString at = takeOption(args, QStringLiteral("--at"));
    const QString appearance = takeOption(args, QStringLiteral("--appearance"));
    const QString stages = takeOption(args, QStringLiteral("--stages"));
    const QString usage =
        QStringLiteral("usage: stage-index --hours H1,H2,... --at HH:MM | --appearance dark|light --stages N");
    if (!args.isEmpty())
        return fail(usage);

    if (!appearance.isEmpty()) {
        bool ok = false;
        const int count = stages.toInt(&ok);
        // A missing --stages arrives here as an empty text, which toInt() refuses. A count of 0 is
        // let through to the rule.
        if (!ok || count < 0 || !hours.isEmpty() || !at.isEmpty()
            || (appearance != QLatin1String("dark") && appearance != QLatin1String("light")))
            return fail(usage);
        // Light is passed as the absence of a style, not as a text of its own; only dark has a
        // value.
        const std::optional<QString> style =
            appearance == QLatin1String("dark") ? std::optional<QString>(QStringLiteral("Dark")) : std::nullopt;
        out() << StageRules::appearanceStageIndex(count, style) << Qt::endl;
        return 0;
    }

    // A missing --at gives an invalid time, just as "25:00" does, so one test covers both.
    const QTime time = QTime::fromString(at, QStringLiteral("HH:mm"));
    if (hours.isEmpty() || !time.isValid() || !stages.isEmpty())
        return fail(usage);
    QList<WallpaperStage> list;
    // Stages are numbered in the order typed: "6,12,18" gives indexes 0, 1 and 2. The hours are
    // neither sorted nor checked for range here, and an empty piece, as in "6,,18", is an error.
    for (const QString &text : hours.split(QLatin1Char(','))) {
        bool ok = false;
        WallpaperStage stage;
        stage.hour = text.trimmed().toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("not an hour: %1").arg(text));
        stage.index = list.size();
        list.append(stage);
    }
    out() << StageRules::solarStageIndex(list, StageRules::hourOfDay(time)) << Qt::endl;
    return 0;
});

ToolCommand extractFrame("extract-frame",
                         "HEIC --item ID --stage N --out DIR  writes the stage's still (ID_stage_N.jpg, made once) "
                         "and prints its path",
                         [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString item = takeOption(args, QStringLiteral("--item"));
    const QString stageText = takeOption(args, QStringLiteral("--stage"));
    const QString outDir = takeOption(args, QStringLiteral("--out"));
    bool stageOk = false;
    // The flag also catches a missing --stage, since an empty text is no number. Whether the HEIC
    // has such a stage is not tested here; the number goes to extractFrameSync() as it is.
    const int stage = stageText.toInt(&stageOk);
    if (args.size() != 1 || item.isEmpty() || !stageOk || outDir.isEmpty())
        return fail(QStringLiteral("usage: extract-frame HEIC --item ID --stage N --out DIR"));
    // Both paths are resolved against the working directory first, so the call does not depend on
    // it.
    const Result<QString> still = StageFrames::extractFrameSync(QFileInfo(args.first()).absoluteFilePath(),
                                                                QFileInfo(outDir).absoluteFilePath(), item, stage);
    if (!still)
        return failWith(still.error());
    out() << *still << Qt::endl;
    return 0;
});

// Runs one apply from start to end: load the wallpaper, build a store for it, find the display,
// apply and wait. The store's status text is printed either way, to standard output on success and
// to standard error with exit code 1 on failure.
ToolCommand apply("apply",
                  "ID [--catalog FILE] [--screen NAME] [--locked STAGE]  applies the wallpaper through the store "
                  "with the configured desktop back-end (to the display of that name or connector, locked at a "
                  "stage) and prints the status message",
                  [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString catalogFile = takeOption(args, QStringLiteral("--catalog"));
    const QString screen = takeOption(args, QStringLiteral("--screen"));
    const QString lockedText = takeOption(args, QStringLiteral("--locked"));
    // Starts as true so that leaving out --locked passes the check below; toInt() overwrites it
    // only when there is a text to parse.
    bool lockedOk = true;
    const std::optional<int> locked =
        lockedText.isEmpty() ? std::nullopt : std::optional<int>(lockedText.toInt(&lockedOk));
    if (args.size() != 1 || !lockedOk)
        return fail(QStringLiteral("usage: apply ID [--catalog FILE] [--screen NAME] [--locked STAGE]"));
    const QString id = args.first();

    QString error;
    const std::optional<CatalogWallpaper> chosen = loadCatalogWallpaper(catalogFile, id, &error);
    if (!chosen)
        return fail(error);
    // Points into chosen, which has to live as long as the catalog is used; both last until the
    // command returns.
    const ToolCatalog *catalog = &chosen->catalog;
    const std::optional<WallpaperItem> item = chosen->item;

    // Declared before the store because the store's dependencies are built from it. Locals are
    // destroyed in reverse order, so the platform outlives the store.
    SystemPlatform platform;
    WallpaperManager store(catalog->storeDependencies(platform));
    store.setCurrentCatalog(catalog->wallpapers);

    // The display by its listed name, else by its connector.
    std::optional<DisplayTarget> target;
    // Without --screen the target stays empty and is passed to apply() that way.
    if (!screen.isEmpty()) {
        const QList<DisplayTarget> listed = store.connectedScreens();
        for (const DisplayTarget &display : listed) {
            if (display.name == screen)
                target = display;
        }
        // The connector is tried only if no name matched. The platform's list knows connectors and
        // the store's list holds the targets, so the screen number links them: if the connector
        // belongs to screen 2, the listed entry with number 2 is taken. A display absent from the
        // store's list leaves the target empty and ends in the error below.
        for (const DisplayInfo &display : platform.displays.displays()) {
            if (!target && display.connector == screen) {
                for (const DisplayTarget &entry : listed) {
                    if (entry.screenNumber == display.screenNumber)
                        target = entry;
                }
            }
        }
        if (!target)
            return fail(QStringLiteral("no display %1").arg(screen));
    }

    // A successful apply records the wallpaper as the active one.
    bool applied = false;
    // Connected before apply() so that a change during the call is seen. Comparing the id keeps a
    // change to some other wallpaper from counting as success.
    QObject::connect(&store, &WallpaperManager::activeWallpaperIDChanged, &store,
                     [&store, &applied, id] { applied = store.activeWallpaperID() == id; });
    // waitFor() runs an event loop until the coroutine has finished, so applied and the status
    // text are read only afterwards. The mode depends on whether a stage was given, not on its
    // value, so --locked 0 locks the first stage.
    QCoro::waitFor(store.apply(*item, locked ? ApplyMode::lockedStage : ApplyMode::dynamic, locked,
                               QStringLiteral("qiro_tool"), target, false));
    const QString message = store.statusToastText();
    if (!applied) {
        err() << message << Qt::endl;
        return 1;
    }
    out() << message << Qt::endl;
    return 0;
});

} // namespace
