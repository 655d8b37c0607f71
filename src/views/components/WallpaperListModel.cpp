#include "views/components/WallpaperListModel.h"

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "views/components/WallpaperTitle.h"

#include <algorithm>

WallpaperListModel::WallpaperListModel(QObject *parent) : QAbstractListModel(parent)
{
    connect(&AppLocalization::shared(), &AppLocalization::languageChanged, this, [this] {
        announceAll({TitleRole, LocationRole});
    });
}

void WallpaperListModel::followStore(const WallpaperManager &manager)
{
    const WallpaperManager *store = &manager;
    auto favorites = [this, store] { setFavoriteIDs(store->favoriteIDs()); };
    auto active = [this, store] { setActiveID(store->activeWallpaperIDText()); };
    auto download = [this, store] { setDownload(store->downloadingIDText(), store->downloadProgress()); };
    connect(store, &WallpaperManager::favoriteIDsChanged, this, favorites);
    connect(store, &WallpaperManager::activeWallpaperIDChanged, this, active);
    connect(store, &WallpaperManager::downloadingIDChanged, this, download);
    connect(store, &WallpaperManager::downloadProgressChanged, this, download);
    favorites();
    active();
    download();
}

void WallpaperListModel::setItems(const QList<WallpaperItem> &items)
{
    const qsizetype oldCount = m_items.size();
    const qsizetype newCount = items.size();
    const qsizetype shorter = std::min(oldCount, newCount);
    qsizetype head = 0;
    while (head < shorter && m_items[head].id == items[head].id)
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && m_items[oldCount - 1 - tail].id == items[newCount - 1 - tail].id)
        ++tail;

    // Rows that stay: new records in place.
    auto refresh = [this](qsizetype row, const WallpaperItem &item) {
        if (m_items[row] == item)
            return;
        m_items[row] = item;
        const QModelIndex at = index(int(row));
        Q_EMIT dataChanged(at, at);
    };
    for (qsizetype row = 0; row < head; ++row)
        refresh(row, items[row]);
    for (qsizetype k = 0; k < tail; ++k)
        refresh(oldCount - 1 - k, items[newCount - 1 - k]);

    // The stretch between them: out, then in.
    if (oldCount - tail > head) {
        beginRemoveRows(QModelIndex(), int(head), int(oldCount - tail - 1));
        m_items.remove(head, oldCount - tail - head);
        endRemoveRows();
    }
    if (newCount - tail > head) {
        beginInsertRows(QModelIndex(), int(head), int(newCount - tail - 1));
        m_items.insert(head, newCount - tail - head, WallpaperItem());
        std::copy(items.begin() + head, items.begin() + (newCount - tail), m_items.begin() + head);
        endInsertRows();
    }
    if (oldCount != newCount)
        Q_EMIT countChanged();
}

void WallpaperListModel::setFavoriteIDs(const QSet<QString> &ids)
{
    if (ids == m_favoriteIDs)
        return;
    // The ids that joined or left.
    QSet<QString> changed = ids;
    changed.unite(m_favoriteIDs);
    changed.subtract(QSet<QString>(ids).intersect(m_favoriteIDs));
    m_favoriteIDs = ids;
    announce(changed, {IsFavoriteRole});
}

void WallpaperListModel::setActiveID(const QString &id)
{
    if (id == m_activeID)
        return;
    const QSet<QString> changed{m_activeID, id};
    m_activeID = id;
    announce(changed, {IsActiveRole});
}

void WallpaperListModel::setDownload(const QString &id, double progress)
{
    if (id.isEmpty())
        progress = 0;
    if (id == m_downloadingID && progress == m_downloadProgress)
        return;
    const QSet<QString> changed{m_downloadingID, id};
    m_downloadingID = id;
    m_downloadProgress = progress;
    announce(changed, {IsDownloadingRole, DownloadProgressRole});
}

void WallpaperListModel::announce(const QSet<QString> &ids, const QList<int> &roles)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (!m_items[row].id.isEmpty() && ids.contains(m_items[row].id)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, roles);
        }
    }
}

void WallpaperListModel::announceAll(const QList<int> &roles)
{
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), roles);
}

int WallpaperListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant WallpaperListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WallpaperItem &item = m_items[index.row()];
    switch (role) {
    case IDRole:
        return item.id;
    case TitleRole:
        return cardTitle(item, AppLocalization::shared().isEnglish());
    case LocationRole:
        return item.localizedLocation(AppLocalization::shared().isEnglish());
    case ThumbURLRole:
        return item.thumbURL;
    case IsImportedRole:
        return item.isImported();
    case IsFavoriteRole:
        return m_favoriteIDs.contains(item.id);
    case IsActiveRole:
        return !m_activeID.isEmpty() && item.id == m_activeID;
    case IsDownloadingRole:
        return !m_downloadingID.isEmpty() && item.id == m_downloadingID;
    case DownloadProgressRole:
        return !m_downloadingID.isEmpty() && item.id == m_downloadingID ? m_downloadProgress : 0.0;
    default:
        return {};
    }
}

QHash<int, QByteArray> WallpaperListModel::roleNames() const
{
    return {
        {IDRole, "wallpaperID"},
        {TitleRole, "title"},
        {LocationRole, "location"},
        {ThumbURLRole, "thumbURL"},
        {IsImportedRole, "isImported"},
        {IsFavoriteRole, "isFavorite"},
        {IsActiveRole, "isActive"},
        {IsDownloadingRole, "isDownloading"},
        {DownloadProgressRole, "downloadProgress"},
    };
}
