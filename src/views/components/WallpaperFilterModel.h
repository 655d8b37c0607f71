#pragma once

#include "views/components/ListEnums.h"

#include <QQmlEngine>
#include <QSortFilterProxyModel>

class WallpaperListModel;

// One filtered view of the known wallpapers (WallpaperListModel): a gallery
// tab, its region or series chip and a search text, decided per wallpaper by
// GalleryRules::passes, in the order of the known wallpapers. The grid, the
// album picker and the quick switch each hold one. A change of a filter, of
// the favourites or of the cache removes and inserts only the rows that
// changed; the rows that stay keep their delegates.
class WallpaperFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")
    Q_PROPERTY(GalleryTab::Value tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(Region::Value region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(Series::Value series READ series WRITE setSeries NOTIFY seriesChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit WallpaperFilterModel(QObject *parent = nullptr);

    // The list it filters.
    void setSource(WallpaperListModel *source);
    WallpaperListModel *source() const { return m_source; }

    GalleryTab::Value tab() const { return m_tab; }
    void setTab(GalleryTab::Value tab);
    Region::Value region() const { return m_region; }
    void setRegion(Region::Value region);
    Series::Value series() const { return m_series; }
    void setSeries(Series::Value series);
    QString search() const { return m_search; }
    void setSearch(const QString &search);

    int count() const { return rowCount(); }
    // The id of a row ("" outside the rows).
    Q_INVOKABLE QString idAt(int row) const;

Q_SIGNALS:
    void tabChanged();
    void regionChanged();
    void seriesChanged();
    void searchChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void refilter();

    WallpaperListModel *m_source = nullptr;
    GalleryTab::Value m_tab = GalleryTab::Solar;
    Region::Value m_region = Region::All;
    Series::Value m_series = Series::All;
    QString m_search;
};
