/*
 * Puts a tab, region, series and search filter over the wallpaper list. Each setter stores its
 * value, has the rows tested again through refilter() and then signals, so a listener finds the
 * new rows in place. filterAcceptsRow() hands the record, its flags and the four filters to
 * GalleryRules.
 */
#include "views/components/WallpaperFilterModel.h"

#include "views/components/WallpaperListModel.h"
#include "views/gallery/GalleryRules.h"

WallpaperFilterModel::WallpaperFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // The count follows from the rows, so it is announced with the row signals; a reset or a new
    // layout may announce it unchanged.
    connect(this, &QAbstractItemModel::rowsInserted, this, &WallpaperFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &WallpaperFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &WallpaperFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &WallpaperFilterModel::countChanged);
}

void WallpaperFilterModel::setSource(WallpaperListModel *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    // Set before setSourceModel(): the reset it causes emits countChanged, and a listener reading
    // the count then runs filterAcceptsRow(), which needs m_source.
    m_source = source;
    setSourceModel(source);
    if (!source)
        return;
    // The favourites and the cache decide two tabs.
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
        // Other tabs ignore these two roles. A changed record comes without roles and is left to
        // the base class, which by default filters changed rows itself.
        const bool favorites = m_tab == GalleryTab::Favorites && roles.contains(WallpaperListModel::IsFavoriteRole);
        const bool cached = m_tab == GalleryTab::Cached && roles.contains(WallpaperListModel::IsCachedRole);
        if (favorites || cached)
            refilter();
    });
}

void WallpaperFilterModel::refilter()
{
    invalidateFilter();
}

void WallpaperFilterModel::setTab(GalleryTab::Value tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    refilter();
    Q_EMIT tabChanged();
}

void WallpaperFilterModel::setRegion(Region::Value region)
{
    if (region == m_region)
        return;
    m_region = region;
    refilter();
    Q_EMIT regionChanged();
}

void WallpaperFilterModel::setSeries(Series::Value series)
{
    if (series == m_series)
        return;
    m_series = series;
    refilter();
    Q_EMIT seriesChanged();
}

void WallpaperFilterModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    refilter();
    Q_EMIT searchChanged();
}

QString WallpaperFilterModel::idAt(int row) const
{
    const QModelIndex at = index(row, 0);
    return at.isValid() ? at.data(WallpaperListModel::IDRole).toString() : QString();
}

bool WallpaperFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // itemAt() and flagsAt() do not check the row, so it is checked here.
    if (!m_source || sourceParent.isValid() || sourceRow < 0 || sourceRow >= m_source->count())
        return false;
    return GalleryRules::passes(m_source->itemAt(sourceRow), GalleryFilter(m_tab), WallpaperRegion(m_region),
                                ClassicSeriesFilter(m_series), m_search, m_source->flagsAt(sourceRow));
}

#include "moc_WallpaperFilterModel.cpp"
