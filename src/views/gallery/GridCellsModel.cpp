/*
 * Presents the wallpaper cards and one optional trailing row as a single flat list for the grid.
 * The trailing row has its own small model, and the concatenating proxy turns its inserts and
 * removals, like those of the cards, into row changes of the joined list. Each time the cards gain
 * or lose rows or are reset, the trailing row is told whether they are empty, which decides if a
 * blank cell is needed.
 */
#include "views/gallery/GridCellsModel.h"

#include "views/components/WallpaperFilterModel.h"
#include "views/components/WallpaperListModel.h"

void ImportTileRow::setShown(bool shown)
{
    change(shown, m_cardsEmpty);
}

void ImportTileRow::setCardsEmpty(bool empty)
{
    change(m_shown, empty);
}

// Both setters end here, so the row is inserted or removed exactly when "shown or no cards" flips.
void ImportTileRow::change(bool shown, bool cardsEmpty)
{
    const bool had = hasRow();
    const bool wasShown = m_shown;
    const bool has = shown || cardsEmpty;
    if (has && !had) {
        // The flags change between begin and end because rowCount() is computed from them:
        // listeners must see the old count before and the new one after.
        beginInsertRows(QModelIndex(), 0, 0);
        m_shown = shown;
        m_cardsEmpty = cardsEmpty;
        endInsertRows();
    } else if (!has && had) {
        beginRemoveRows(QModelIndex(), 0, 0);
        m_shown = shown;
        m_cardsEmpty = cardsEmpty;
        endRemoveRows();
    } else {
        // With no cards, showing the tile keeps the count at 1 and only the row's data changes. A
        // change of m_cardsEmpty alone under a shown tile alters no data, so nothing is emitted.
        m_shown = shown;
        m_cardsEmpty = cardsEmpty;
        // The one row turns from the tile into the blank cell or back.
        if (has && shown != wasShown)
            Q_EMIT dataChanged(index(0), index(0));
    }
}

int ImportTileRow::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasRow() ? 0 : 1;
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
    case WallpaperListModel::VolRole:
    case WallpaperListModel::NameRole:
        return QString();
    case WallpaperListModel::KindRole:
    case WallpaperListModel::StageCountRole:
    case WallpaperListModel::RegionRole:
        return 0;
    case WallpaperListModel::ProgressRole:
        return 0.0;
    case GridCellsModel::IsImportTileRole:
        return m_shown;
    case GridCellsModel::IsBlankCellRole:
        return !m_shown;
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
    // The cards may already hold rows, and no signal will report those.
    m_tile.setCardsEmpty(cards.rowCount() == 0);
    const auto followCards = [this] { m_tile.setCardsEmpty(m_cards.rowCount() == 0); };
    // Connected after addSourceModel, so the proxy handles a change of the cards before the tile
    // row reacts. A first card arriving takes the count from 1 to 2, then back to 1 as the blank
    // cell goes.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&cards, signal, this, followCards);
    // A reset emits no row signals, so without this the blank cell would keep its old state.
    connect(&cards, &QAbstractItemModel::modelReset, this, followCards);
    connect(this, &QAbstractItemModel::modelReset, this, &GridCellsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &GridCellsModel::cellsLeaving);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &GridCellsModel::cellsLeaving);
}

QVariant GridCellsModel::data(const QModelIndex &index, int role) const
{
    if (role == IsImportTileRole || role == IsBlankCellRole) {
        // With three cards, rows 0 to 2 answer false for both roles. Row 3 is true for exactly one
        // of them, chosen by whether the tile is shown.
        const bool afterCards = index.isValid() && index.row() >= m_cards.rowCount();
        return afterCards && (role == IsImportTileRole) == m_tile.isShown();
    }
    return QConcatenateTablesProxyModel::data(index, role);
}

QHash<int, QByteArray> GridCellsModel::roleNames() const
{
    static const QHash<int, QByteArray> names = [] {
        // The names are built once from a temporary list model; the two added ids must differ from
        // its roles, as insert() replaces an existing entry.
        QHash<int, QByteArray> all = WallpaperListModel().roleNames();
        all.insert(IsImportTileRole, "isImportTile");
        all.insert(IsBlankCellRole, "isBlankCell");
        return all;
    }();
    return names;
}

#include "moc_GridCellsModel.cpp"
