#pragma once

#include "engine/WallpaperManager.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AnalyticsService;
class ImportsIndex;
class Clock;
class ImportPanel;

// Local import: picture files chosen by the user become wallpapers of the
// store. Each file is copied into its own folder under the imports folder
// with a small JPEG thumbnail; a multi-frame HEIC also gets a JPEG preview per
// stage (up to 5). The records live in the store's importedWallpapers (newest
// first) and in the index file imports.json, which every program of the user
// changes under its lock (ImportsIndex): an import adds its records to the
// index as it is then, a removal takes one out, and the store then lists
// what the index holds. An index that cannot be read is never replaced:
// importing and removing fail with the reason until it can be.
//
// Work on pictures never runs on the main thread: each file is opened and
// copied on a worker, and the frames one import needs are decoded in
// parallel, one decoder per frame (frame 0 once, for the thumbnail and
// stage 0). Files are imported one after another, and the store's state
// changes only on the main thread, in the order the operations describe.
//
// Paths are built only from records that pass the import-id and file-name
// rules (ImportRules), so an index edited by hand, or a catalog entry that
// calls itself an import, never names a file outside an import's folder.
class LocalImporter
{
public:
    LocalImporter(WallpaperManager &store, const WallpaperManager::Dependencies &deps);

    // Shows the open panel; on confirmation imports the chosen files as
    // importLocalImages does. Cancelling returns an empty list, no message.
    QCoro::Task<QList<WallpaperItem>> openImportPanel(bool autoAddToCustomRotate);
    // Imports the files in order and returns the new records in that order;
    // files that are not pictures are skipped. Then publishes them, adds
    // their ids to the custom album when asked, saves the index, counts the
    // cache, sends the import event and shows a status message.
    QCoro::Task<QList<WallpaperItem>> importLocalImages(QList<QUrl> urls, bool autoAddToCustomRotate);
    // Reads the index: records whose picture is gone, or whose id or file
    // name is not an import's, are dropped (and the index rewritten). An
    // index that does not decode is moved aside and the list starts empty;
    // one that cannot be read gives an empty list and a status message.
    // Then the folders of imports that never got a record are removed (see
    // ImportsIndex::load).
    void loadImportedWallpapers();
    // Removes one of the imports from the index, from every list of the store
    // and deletes its folder. Anything that is not one of the imports changes
    // nothing; when the index cannot be changed, nothing changes and a status
    // message says why.
    void removeImportedWallpaper(const WallpaperItem &item);
    // Why the index could not be read at the start (in the interface
    // language of that moment); none when it was read.
    std::optional<QString> indexProblem() const { return m_indexProblem; }
    // The copied picture of one of the imports (the item must name an import
    // of the list, with its file name); none for anything else.
    std::optional<QString> importedPicturePath(const WallpaperItem &item) const;

private:
    struct Imported;
    QCoro::Task<std::optional<Imported>> copyAndRegisterLocalImage(QUrl url);
    ImportsIndex index() const;
    // The picture path of a record read from the index, when it may be trusted.
    std::optional<QString> recordedPicturePath(const WallpaperItem &record) const;

    WallpaperManager &m_store;
    ImportPanel &m_panel;
    AnalyticsService &m_analytics;
    Clock &m_clock;
    std::optional<QString> m_indexProblem;
};
