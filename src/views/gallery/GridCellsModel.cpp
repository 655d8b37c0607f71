#include "views/gallery/GridCellsModel.h"

#include "views/components/WallpaperFilterModel.h"
#include "views/components/WallpaperListModel.h"

void ImportTileRow::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    if (shown) {
        beginInsertRows(QModelIndex(), 0, 0);
        m_shown = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_shown = false;
        endRemoveRows();
    }
}

int ImportTileRow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_shown ? 0 : 1;
}

QVariant ImportTileRow::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Values of the wallpaper roles' types, so delegates get no undefined.
    switch (role) {
    case WallpaperListModel::IDRole:
    case WallpaperListModel::TitleRole:
    case WallpaperListModel::LocationRole:
    case WallpaperListModel::ThumbURLRole:
    case WallpaperListModel::SizeRole:
        return QString();
    case WallpaperListModel::KindRole:
    case WallpaperListModel::StageCountRole:
    case WallpaperListModel::RegionRole:
        return 0;
    case WallpaperListModel::ProgressRole:
        return 0.0;
    case GridCellsModel::IsImportTileRole:
        return true;
    default:
        return role >= Qt::UserRole ? QVariant(false) : QVariant();
    }
}

GridCellsModel::GridCellsModel(WallpaperFilterModel &cards, QObject *parent)
    : QConcatenateTablesProxyModel(parent), m_cards(cards)
{
    addSourceModel(&cards);
    addSourceModel(&m_tile);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &GridCellsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &GridCellsModel::countChanged);
}

QVariant GridCellsModel::data(const QModelIndex &index, int role) const
{
    if (role == IsImportTileRole)
        return index.isValid() && index.row() >= m_cards.rowCount();
    return QConcatenateTablesProxyModel::data(index, role);
}

QHash<int, QByteArray> GridCellsModel::roleNames() const
{
    static const QHash<int, QByteArray> names = [] {
        QHash<int, QByteArray> all = WallpaperListModel().roleNames();
        all.insert(IsImportTileRole, "isImportTile");
        return all;
    }();
    return names;
}

#include "moc_GridCellsModel.cpp"
