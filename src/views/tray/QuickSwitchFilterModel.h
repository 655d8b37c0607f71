#pragma once

#include <QQmlEngine>
#include <QSet>
#include <QSortFilterProxyModel>

class WallpaperListModel;

// The quick switch's rows: the wallpapers of the known list whose ids are
// shown (all of them, or the favourites), in list order. Rows are removed
// and inserted only when the shown ids change; the flags and progress of a
// row arrive from the list as dataChanged, so its delegate stays.
class QuickSwitchFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the popover's model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit QuickSwitchFilterModel(QObject *parent = nullptr);

    void setSource(WallpaperListModel *source);
    // The ids shown; an equal set changes nothing.
    void setShownIDs(const QSet<QString> &ids);
    const QSet<QString> &shownIDs() const { return m_shownIDs; }

    int count() const { return rowCount(); }
    // The row of a wallpaper, -1 when it is not shown.
    Q_INVOKABLE int rowOf(const QString &id) const;
    Q_INVOKABLE QString idAt(int row) const;

Q_SIGNALS:
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    WallpaperListModel *m_source = nullptr;
    QSet<QString> m_shownIDs;
};
