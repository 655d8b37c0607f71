#pragma once

#include "models/WallpaperModels.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>

class WallpaperManager;

// A list of wallpapers as QML sees it: one row per wallpaper with roles for
// its id, texts, thumbnail and the store's flags for it. Rows are inserted
// and removed only where the ids change (setItems()); a changed record, the
// interface language, the favourites, the active wallpaper and the running
// download reach the rows through dataChanged for the roles concerned, so
// QML delegates live as long as their wallpaper stays in the list.
class WallpaperListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IDRole = Qt::UserRole + 1, // "wallpaperID"
        TitleRole,                 // "title": the card title in the interface language
        LocationRole,              // "location": in the interface language
        ThumbURLRole,              // "thumbURL"
        IsImportedRole,            // "isImported"
        IsFavoriteRole,            // "isFavorite"
        IsActiveRole,              // "isActive": the wallpaper last applied
        IsDownloadingRole,         // "isDownloading"
        DownloadProgressRole,      // "downloadProgress": 0 to 1 while it downloads, else 0
    };
    Q_ENUM(Role)

    explicit WallpaperListModel(QObject *parent = nullptr);

    // Takes the favourites, the active wallpaper and the running download
    // from the store, now and whenever they change.
    void followStore(const WallpaperManager &manager);

    // The wallpapers in list order. Rows before and after the stretch whose
    // ids changed stay (changed records as dataChanged); the stretch between
    // is removed and inserted anew.
    void setItems(const QList<WallpaperItem> &items);
    const QList<WallpaperItem> &items() const { return m_items; }

    void setFavoriteIDs(const QSet<QString> &ids);
    // An empty id: none.
    void setActiveID(const QString &id);
    void setDownload(const QString &id, double progress);

    int count() const { return int(m_items.size()); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    // dataChanged of the given roles for every row of the wallpapers whose
    // ids are given.
    void announce(const QSet<QString> &ids, const QList<int> &roles);
    void announceAll(const QList<int> &roles);

    QList<WallpaperItem> m_items;
    QSet<QString> m_favoriteIDs;
    QString m_activeID;
    QString m_downloadingID;
    double m_downloadProgress = 0;
};
