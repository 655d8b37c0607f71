/*
 * Holds the wallpaper records as rows and joins them, by id, with the flags, regions and download
 * state kept beside them; data() makes the join when a role is read. New records come through
 * setItems(), which compares their ids with the rows held. Store changes go through the handlers
 * of followStore() to the setters, which compare with the old value, store the new one and only
 * then signal the rows concerned. That order matters, since a slot may read data() or flagsAt()
 * during the signal.
 */
#include "views/components/WallpaperListModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "engine/desktop/StageRules.h"
#include "models/WallpaperTexts.h"
#include "views/components/ItemRules.h"
#include "views/components/WallpaperTitle.h"

#include <algorithm>

WallpaperListModel::WallpaperListModel(AppLocalization *l10n, QObject *parent)
    : QAbstractListModel(parent), m_l10n(l10n)
{
    if (l10n) {
        // These are the roles whose text data() chooses by isEnglish(); another role that depends
        // on the language must be added here.
        connect(l10n, &AppLocalization::languageChanged, this, [this] {
            announceAll({TitleRole, LocationRole, NameRole});
        });
    }
}

bool WallpaperListModel::isEnglish() const
{
    return m_l10n && m_l10n->isEnglish();
}

void WallpaperListModel::followStore(const WallpaperManager &manager)
{
    const WallpaperManager *store = &manager;
    auto favorites = [this, store] { setFavoriteIDs(store->favoriteIDs()); };
    auto cached = [this, store] { setCachedIDs(store->cachedIDs()); };
    auto active = [this, store] { setActiveID(store->activeWallpaperIDText()); };
    auto applying = [this, store] { setApplyingID(store->applyingWallpaperIDText()); };
    auto previewing = [this, store] { setPreviewingID(store->previewingItemValue().id); };
    // Both download signals lead here, so the id and its progress are read and stored together
    // whichever changes first.
    auto download = [this, store] { setDownload(store->downloadingIDText(), store->downloadProgress()); };
    connect(store, &WallpaperManager::favoriteIDsChanged, this, favorites);
    connect(store, &WallpaperManager::cachedIDsChanged, this, cached);
    connect(store, &WallpaperManager::activeWallpaperIDChanged, this, active);
    connect(store, &WallpaperManager::applyingWallpaperIDChanged, this, applying);
    connect(store, &WallpaperManager::previewingItemChanged, this, previewing);
    connect(store, &WallpaperManager::downloadingIDChanged, this, download);
    connect(store, &WallpaperManager::downloadProgressChanged, this, download);
    // The signals tell only of later changes, so each handler runs once now to take the present
    // state.
    favorites();
    cached();
    active();
    applying();
    previewing();
    download();
}

// Finds the longest run of equal ids at the start (head) and then at the end (tail), and replaces
// only what lies between. With A B C D held and A X D given, head and tail are both 1: rows 1 to 2
// go out and X comes in at row 1. A wallpaper that moves within the list is therefore removed and
// inserted, not moved.
void WallpaperListModel::setItems(const QList<WallpaperItem> &items, const GalleryRules::RegionTable &classified)
{
    const qsizetype oldCount = m_items.size();
    const qsizetype newCount = items.size();
    const qsizetype shorter = std::min(oldCount, newCount);
    // Read through a const view: the rows may share their list with the
    // catalog, and a write access would copy all of it.
    const QList<WallpaperItem> &rows = m_items;
    qsizetype head = 0;
    while (head < shorter && rows[head].id == items[head].id)
        ++head;
    qsizetype tail = 0;
    // Stopping at shorter - head keeps a row from counting in both runs: going from A A to A, head
    // is 1 and tail must stay 0.
    while (tail < shorter - head && rows[oldCount - 1 - tail].id == items[newCount - 1 - tail].id)
        ++tail;

    if (!classified.isEmpty()) {
        // Those given, and the regions of the records they leave out.
        GalleryRules::RegionTable regions = classified;
        for (const WallpaperItem &item : items) {
            if (!regions.contains(item.id))
                regions.insert(item.id, WallpaperRegions::classify(item));
        }
        // The regions are replaced before any row signal, because a filter asks flagsAt() for them
        // while rows are being changed or inserted.
        m_regions = std::move(regions);
    } else {
        // The regions of new and changed records; the others keep theirs.
        GalleryRules::RegionTable regions;
        regions.reserve(items.size());
        // The pointers lead into m_items, so they hold only while the rows are untouched, which is
        // the case until the refresh below.
        QHash<QString, const WallpaperItem *> known;
        for (const WallpaperItem &item : rows)
            known.insert(item.id, &item);
        for (const WallpaperItem &item : items) {
            if (regions.contains(item.id))
                continue;
            const auto old = known.constFind(item.id);
            const auto region = m_regions.constFind(item.id);
            // A known region is kept only if the whole record is equal; the same id with other
            // contents is classified again.
            if (old != known.constEnd() && region != m_regions.constEnd() && **old == item)
                regions.insert(item.id, *region);
            else
                regions.insert(item.id, WallpaperRegions::classify(item));
        }
        m_regions = std::move(regions);
    }

    // Rows that stay: new records in place.
    auto refresh = [this, &rows](qsizetype row, const WallpaperItem &item) {
        // An equal record is neither written nor announced. Writing would also detach the list
        // from the copy it shares.
        if (rows[row] == item)
            return;
        m_items[row] = item;
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at);
    };
    for (qsizetype row = 0; row < head; ++row)
        refresh(row, items[row]);
    // The end rows are still at their old positions here, so this must run before the stretch is
    // removed.
    for (qsizetype k = 0; k < tail; ++k)
        refresh(oldCount - 1 - k, items[newCount - 1 - k]);

    // The stretch between them: out, then in.
    if (oldCount - tail > head) {
        // The last row given to beginRemoveRows() is included, hence the - 1.
        beginRemoveRows(QModelIndex(), int(head), int(oldCount - tail - 1));
        m_items.remove(head, oldCount - tail - head);
        endRemoveRows();
    }
    if (newCount - tail > head) {
        beginInsertRows(QModelIndex(), int(head), int(newCount - tail - 1));
        // With no rows left, head and tail are both 0 and the stretch is the whole new list, so it
        // can be taken as it is.
        if (m_items.isEmpty()) {
            m_items = items;
        } else {
            // Blank records make the room in one step, and the new ones are then copied over them
            // before endInsertRows() lets anyone read the rows.
            m_items.insert(head, newCount - tail - head, WallpaperItem());
            std::copy(items.begin() + head, items.begin() + (newCount - tail), m_items.begin() + head);
        }
        endInsertRows();
    }
    // The rows now hold the given records; holding the given list itself
    // shares its elements with whoever else holds it (the catalog).
    m_items = items;
    // Ids may be exchanged without a change in length; then only the row signals are sent.
    if (oldCount != newCount)
        Q_EMIT countChanged();
}

GalleryRules::ItemFlags WallpaperListModel::flagsAt(int row) const
{
    // The row must be a valid one; it is not checked.
    const WallpaperItem &item = m_items[row];
    // The cached flag tells only whether the id is in the cache set; data() also counts an import
    // as cached.
    return {m_favoriteIDs.contains(item.id), m_cachedIDs.contains(item.id),
            m_regions.value(item.id, WallpaperRegion::other)};
}

void WallpaperListModel::setSet(QSet<QString> &current, const QSet<QString> &ids, const QList<int> &roles)
{
    if (ids == current)
        return;
    // The ids that joined or left.
    QSet<QString> changed = ids;
    // Union minus intersection: from {a, b} to {b, c} this leaves {a, c}, and b's row hears
    // nothing.
    changed.unite(current);
    changed.subtract(QSet<QString>(ids).intersect(current));
    current = ids;
    announce(changed, roles);
}

void WallpaperListModel::setFavoriteIDs(const QSet<QString> &ids)
{
    setSet(m_favoriteIDs, ids, {IsFavoriteRole});
}

void WallpaperListModel::setCachedIDs(const QSet<QString> &ids)
{
    setSet(m_cachedIDs, ids, {IsCachedRole});
}

void WallpaperListModel::setOne(QString &current, const QString &id, int role)
{
    if (id == current)
        return;
    // Both the row that loses the state and the one that gains it must be read again. Either id
    // may be empty, which announce() skips.
    const QSet<QString> changed{current, id};
    current = id;
    announce(changed, {role});
}

void WallpaperListModel::setActiveID(const QString &id)
{
    setOne(m_activeID, id, IsActiveRole);
}

void WallpaperListModel::setApplyingID(const QString &id)
{
    setOne(m_applyingID, id, IsApplyingRole);
}

void WallpaperListModel::setPreviewingID(const QString &id)
{
    setOne(m_previewingID, id, IsPreviewingRole);
}

void WallpaperListModel::setDownload(const QString &id, double progress)
{
    if (id.isEmpty())
        progress = 0;
    if (id == m_downloadingID) {
        // The same download: its row hears only of a new percentage.
        const bool shownChanged = ItemRules::percent(progress) != ItemRules::percent(m_downloadProgress);
        // The exact value is kept even when no signal is sent, so data() answers with the latest
        // progress. The comparison above has to come before this.
        m_downloadProgress = progress;
        if (shownChanged)
            announce({id}, {ProgressRole});
        return;
    }
    const QSet<QString> changed{m_downloadingID, id};
    m_downloadingID = id;
    m_downloadProgress = progress;
    // The progress is announced too, since the row of the former download falls back to 0.
    announce(changed, {IsDownloadingRole, ProgressRole});
}

void WallpaperListModel::announce(const QSet<QString> &ids, const QList<int> &roles)
{
    for (int row = 0; row < m_items.size(); ++row) {
        // The const access keeps a mere read from detaching, and so copying, the shared list. Ids
        // without a row are passed over.
        if (!std::as_const(m_items)[row].id.isEmpty() && ids.contains(std::as_const(m_items)[row].id)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, roles);
        }
    }
}

void WallpaperListModel::announceAll(const QList<int> &roles)
{
    // Without rows the last index would be -1 and invalid.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), roles);
}

int WallpaperListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant WallpaperListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WallpaperItem &item = m_items[index.row()];
    // The test for an empty id keeps a record without an id from matching "no download"; the roles
    // for active, applying and previewing do the same.
    const bool downloading = !m_downloadingID.isEmpty() && item.id == m_downloadingID;
    switch (role) {
    case IDRole:
        return item.id;
    case TitleRole:
        return cardTitle(item, isEnglish());
    case LocationRole:
        return item.localizedLocation(isEnglish());
    case ThumbURLRole:
        return item.thumbURL;
    case KindRole:
        return int(StageRules::kindOf(item));
    case StageCountRole:
        return item.stageCount;
    case SizeRole:
        return ItemRules::sizeText(item.fileSizeBytes);
    case IsImportedRole:
        return item.isImported();
    case IsCachedRole:
        return item.isImported() || m_cachedIDs.contains(item.id);
    case IsFavoriteRole:
        return m_favoriteIDs.contains(item.id);
    case IsActiveRole:
        return !m_activeID.isEmpty() && item.id == m_activeID;
    case IsApplyingRole:
        return !m_applyingID.isEmpty() && item.id == m_applyingID;
    case IsPreviewingRole:
        return !m_previewingID.isEmpty() && item.id == m_previewingID;
    case IsDownloadingRole:
        return downloading;
    case ProgressRole:
        return downloading ? m_downloadProgress : 0.0;
    case RegionRole:
        return int(m_regions.value(item.id, WallpaperRegion::other));
    case VolRole:
        return item.vol;
    case NameRole:
        return item.localizedTitle(isEnglish());
    default:
        return {};
    }
}

QHash<int, QByteArray> WallpaperListModel::roleNames() const
{
    // QML reads a role by these names, so a role added to data() must also be listed here, and
    // renaming one breaks the delegates that use it.
    return {
        {IDRole, "wallpaperID"},
        {TitleRole, "title"},
        {LocationRole, "location"},
        {ThumbURLRole, "thumbURL"},
        {KindRole, "kind"},
        {StageCountRole, "stageCount"},
        {SizeRole, "size"},
        {IsImportedRole, "isImported"},
        {IsCachedRole, "isCached"},
        {IsFavoriteRole, "isFavorite"},
        {IsActiveRole, "isActive"},
        {IsApplyingRole, "isApplying"},
        {IsPreviewingRole, "isPreviewing"},
        {IsDownloadingRole, "isDownloading"},
        {VolRole, "vol"},
        {NameRole, "name"},
        {ProgressRole, "progress"},
        {RegionRole, "region"},
    };
}

#include "moc_WallpaperListModel.cpp"
