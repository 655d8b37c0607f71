/*
 * Filters a flat wallpaper list by a set of ids. A changed set runs filterAcceptsRow() over the
 * source rows again, and rows that leave or enter, like a reset or a layout change, are announced
 * as countChanged. rowOf() and idAt() work in the filtered rows, not the source's.
 */
#include "views/tray/QuickSwitchFilterModel.h"

#include "views/components/WallpaperListModel.h"

QuickSwitchFilterModel::QuickSwitchFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &QuickSwitchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &QuickSwitchFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &QuickSwitchFilterModel::countChanged);
}

void QuickSwitchFilterModel::setSource(WallpaperListModel *source)
{
    // Stored first because setSourceModel() resets the model, and a count read during that reset
    // already runs filterAcceptsRow(), which needs m_source.
    m_source = source;
    setSourceModel(source);
}

void QuickSwitchFilterModel::setShownIDs(const QSet<QString> &ids)
{
    if (ids == m_shownIDs)
        return;
    m_shownIDs = ids;
    invalidateFilter();
}

int QuickSwitchFilterModel::rowOf(const QString &id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (index(row, 0).data(WallpaperListModel::IDRole).toString() == id)
            return row;
    }
    return -1;
}

QString QuickSwitchFilterModel::idAt(int row) const
{
    const QModelIndex at = index(row, 0);
    return at.isValid() ? at.data(WallpaperListModel::IDRole).toString() : QString();
}

bool QuickSwitchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!m_source || sourceParent.isValid() || sourceRow < 0 || sourceRow >= m_source->count())
        return false;
    return m_shownIDs.contains(m_source->itemAt(sourceRow).id);
}

#include "moc_QuickSwitchFilterModel.cpp"
