/*
 * Commands that import pictures, list the imports and remove one by its id. Each builds its own
 * WallpaperManager on a SystemPlatform, so what they share is the stored index and not memory.
 * Listing and removing first ask the importer whether that index has a problem, because an
 * unreadable one could otherwise pass for an empty list. When an import or a removal fails, the
 * message is the manager's status toast.
 */
#include "Tool.h"

#include "engine/WallpaperManager.h"
#include "engine/imports/LocalImporter.h"
#include "platform/SystemPlatform.h"

#include <QFileInfo>
#include <QUrl>

#include <qcoro/qcorotask.h>

using namespace tool;

namespace {

// Tabs and line breaks inside a title become blanks, so each record is one line.
QString oneLine(QString text)
{
    // Works on its own copy of the text, so the stored title keeps its tabs and line breaks.
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

void printRecord(const WallpaperItem &item)
{
    out() << item.id << '\t' << oneLine(item.title) << '\t' << item.stageCount << '\n';
}

ToolCommand importFiles("import", "FILE...  imports pictures as the import panel would; prints id, title, stage count",
                        [](const QStringList &args) {
    if (args.isEmpty())
        return fail(QStringLiteral("usage: import FILE..."));
    QList<QUrl> urls;
    // File names are taken as typed, relative to the current directory, and made absolute before
    // they become URLs.
    for (const QString &file : args)
        urls.append(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));

    SystemPlatform platform;
    WallpaperManager store(WallpaperManager::Dependencies::of(platform));
    const QList<WallpaperItem> imported = QCoro::waitFor(store.importLocalImages(urls, false));
    // Fails only when nothing was imported. If some of the files succeed, those are printed and
    // the exit code is 0, so compare the number of lines with the number of files.
    if (imported.isEmpty())
        return fail(store.statusToastText());
    for (const WallpaperItem &item : imported)
        printRecord(item);
    return 0;
});

ToolCommand listImports("imports", "  lists the imported pictures, newest first: id, title, stage count",
                        [](const QStringList &args) {
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: imports"));
    SystemPlatform platform;
    WallpaperManager store(WallpaperManager::Dependencies::of(platform));
    // Has to come before the list is read, so that a broken index gives an error and not an empty
    // listing with exit code 0.
    if (const auto problem = store.importer().indexProblem())
        return fail(*problem);
    for (const WallpaperItem &item : store.importedWallpapers())
        printRecord(item);
    return 0;
});

ToolCommand removeImport("remove-import", "ID  removes an imported picture and its files", [](const QStringList &args) {
    if (args.size() != 1)
        return fail(QStringLiteral("usage: remove-import ID"));
    SystemPlatform platform;
    WallpaperManager store(WallpaperManager::Dependencies::of(platform));
    if (const auto problem = store.importer().indexProblem())
        return fail(*problem);
    // Looks the id up in the current imports, since removal needs the whole item and not just its
    // id.
    for (const WallpaperItem &item : store.importedWallpapers()) {
        if (item.id == args.first()) {
            store.removeImportedWallpaper(item);
            // Success is judged by reading the list again: the item must be gone from it.
            // Otherwise the toast text explains the failure.
            const bool removed = !store.importedWallpapers().contains(item);
            if (!removed)
                return fail(store.statusToastText());
            out() << oneLine(store.statusToastText()) << '\n';
            return 0;
        }
    }
    // Reached only when no id matched, as the loop returns on the first match.
    return fail(QStringLiteral("no imported picture has the id %1").arg(args.first()));
});

} // namespace
