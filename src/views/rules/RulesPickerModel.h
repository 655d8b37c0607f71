#pragma once

#include "models/ModelEnums.h"

#include <QHash>
#include <QQmlEngine>
#include <QSet>
#include <QSortFilterProxyModel>

class WallpaperListModel;

// The rules sheet's picker list: the known wallpapers (imports first, then
// the visible catalog) kept by the region chip and the search text
// (RulesSheetRules::keepsInPicker), in their order. A filter change removes
// and inserts only the rows that changed. Besides the list's roles each row
// tells what the sheet knows of it: its number, whether it is in the custom
// album, the weekdays it is planned on and whether one is in focus; those
// change as dataChanged, so delegates stay.
class RulesPickerModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by RulesSheetModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        VolRole = Qt::UserRole + 100, // "vol"
        InAlbumRole,                  // "inAlbum"
        DayListRole,                  // "dayList": "Mon·Wed" ("" when not planned)
        OnFocusDayRole,               // "onFocusDay"
        PlainTitleRole,               // "plainTitle": the title alone, in the interface language
    };
    Q_ENUM(Role)

    explicit RulesPickerModel(QObject *parent = nullptr);

    void setSource(WallpaperListModel *source);
    void setFilter(WallpaperRegion region, const QString &searchText);
    // What the rows show besides their records; announced for every row.
    void setMarks(const QSet<QString> &album, const QHash<QString, QList<RotationWeekday>> &plannedDays,
                  RotationWeekday focus, bool isEnglish);

    int count() const { return rowCount(); }
    // The ids of the rows, in order.
    QStringList ids() const;
    Q_INVOKABLE QString idAt(int row) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    WallpaperListModel *m_source = nullptr;
    WallpaperRegion m_region = WallpaperRegion::all;
    QString m_search;
    QSet<QString> m_album;
    QHash<QString, QList<RotationWeekday>> m_plannedDays;
    RotationWeekday m_focus = RotationWeekday::monday;
    bool m_isEnglish = false;
};
