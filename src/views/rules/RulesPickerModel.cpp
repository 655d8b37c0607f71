/*
 * Filters the wallpaper list for the picker and adds marks to its rows. setFilter() decides which
 * rows exist, while setMarks() changes only what present rows say about album, days and language.
 * data() answers the added roles by mapping the proxy row to its source record and looking up the
 * record's id in the marks; lower roles go to the base class.
 */
#include "views/rules/RulesPickerModel.h"

#include "views/components/WallpaperListModel.h"
#include "views/gallery/GalleryRules.h"
#include "views/rules/RulesSheetRules.h"

RulesPickerModel::RulesPickerModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // count is just rowCount(), so signals that can change the number of rows are passed on as
    // countChanged.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &RulesPickerModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &RulesPickerModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &RulesPickerModel::countChanged);
}

void RulesPickerModel::setSource(WallpaperListModel *source)
{
    // Set before setSourceModel(), whose reset can make views ask for rows: filterAcceptsRow()
    // reads m_source and rejects every row while it is null. The source is not owned.
    m_source = source;
    setSourceModel(source);
}

void RulesPickerModel::setFilter(WallpaperRegion region, const QString &searchText)
{
    if (region == m_region && searchText == m_search)
        return;
    m_region = region;
    m_search = searchText;
    invalidateFilter();
}

void RulesPickerModel::setMarks(const QSet<QString> &album, const QHash<QString, QList<RotationWeekday>> &plannedDays,
                                RotationWeekday focus, bool isEnglish)
{
    if (album == m_album && plannedDays == m_plannedDays && focus == m_focus && isEnglish == m_isEnglish)
        return;
    // Must be compared before m_isEnglish is overwritten below, or a language change would never
    // announce the titles.
    const bool relabel = isEnglish != m_isEnglish;
    m_album = album;
    m_plannedDays = plannedDays;
    m_focus = focus;
    m_isEnglish = isEnglish;
    // An empty list has no valid last index; with 5 rows the range runs from 0 to 4.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0),
                           relabel ? QList<int>{InAlbumRole, DayListRole, OnFocusDayRole, PlainTitleRole}
                                   : QList<int>{InAlbumRole, DayListRole, OnFocusDayRole});
}

bool RulesPickerModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_source)
        return false;
    const WallpaperItem &item = m_source->itemAt(sourceRow);
    return RulesSheetRules::keepsInPicker(item, GalleryRules::regionOf(item, m_source->regions()), m_region, m_search);
}

QStringList RulesPickerModel::ids() const
{
    QStringList list;
    for (int row = 0; row < rowCount(); ++row)
        list.append(idAt(row));
    return list;
}

QString RulesPickerModel::idAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return data(index(row, 0), WallpaperListModel::IDRole).toString();
}

QVariant RulesPickerModel::data(const QModelIndex &proxyIndex, int role) const
{
    // The source's own roles must stay below Qt::UserRole + 100, or they would be taken for the
    // added ones and never reach it.
    if (role < VolRole || !m_source)
        return QSortFilterProxyModel::data(proxyIndex, role);
    const QModelIndex source = mapToSource(proxyIndex);
    if (!source.isValid())
        return {};
    const WallpaperItem &item = m_source->itemAt(source.row());
    switch (role) {
    case VolRole:
        return item.vol;
    case InAlbumRole:
        return m_album.contains(item.id);
    case DayListRole:
        // An id without planned days yields an empty list from value(), so unplanned wallpapers
        // need no case of their own here or for the focus day.
        return RulesSheetRules::dayList(m_plannedDays.value(item.id), m_isEnglish);
    case OnFocusDayRole:
        return m_plannedDays.value(item.id).contains(m_focus);
    case PlainTitleRole:
        return item.localizedTitle(m_isEnglish);
    default:
        return {};
    }
}

QHash<int, QByteArray> RulesPickerModel::roleNames() const
{
    // Starts from the base names, which come from the source, so delegates keep the list's own
    // roles.
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(VolRole, "vol");
    names.insert(InAlbumRole, "inAlbum");
    names.insert(DayListRole, "dayList");
    names.insert(OnFocusDayRole, "onFocusDay");
    names.insert(PlainTitleRole, "plainTitle");
    return names;
}

#include "moc_RulesPickerModel.cpp"
