#pragma once

#include "models/WallpaperModels.h"
#include "views/gallery/GalleryRules.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QSet>

class AppLocalization;
class WallpaperManager;

// The known wallpapers as QML sees them (the visible catalog followed by
// the imports): one row per wallpaper with every role the views show, and
// the store's flags for it. The filtered views are proxies over it
// (WallpaperFilterModel).
//
// Rows are inserted and removed only where the ids change (setItems()); a
// changed record, the interface language, the favourites, the cache, the
// active, applied, previewed and downloading wallpaper reach the rows as
// dataChanged of the roles concerned, so delegates live as long as their
// wallpaper stays. A running download reaches its row only when the
// percentage shown changes.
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
        KindRole,                  // "kind": ItemKind (static photo, appearance, solar)
        StageCountRole,            // "stageCount": the catalog's count
        SizeRole,                  // "size": "45.3 MB"
        IsImportedRole,            // "isImported"
        IsCachedRole,              // "isCached": an import, or its file is in the cache
        IsFavoriteRole,            // "isFavorite"
        IsActiveRole,              // "isActive": the wallpaper last applied
        IsApplyingRole,            // "isApplying"
        IsPreviewingRole,          // "isPreviewing": on the desktop as a preview
        IsDownloadingRole,         // "isDownloading"
        ProgressRole,              // "progress": 0 to 1 while it downloads, else 0
        RegionRole,                // "region": Region, classified once per catalog
        VolRole,                   // "vol"
        NameRole,                  // "name": the title alone, in the interface language
    };
    Q_ENUM(Role)

    // `l10n` chooses the texts (none: Chinese).
    explicit WallpaperListModel(AppLocalization *l10n = nullptr, QObject *parent = nullptr);

    // Takes the favourites, the cache, the active, applied, previewed and
    // downloading wallpaper from the store, now and whenever they change.
    void followStore(const WallpaperManager &manager);

    // The wallpapers in list order. Rows before and after the stretch whose
    // ids changed stay (changed records as dataChanged); the stretch between
    // is removed and inserted anew. `classified` holds regions already known
    // for these records (the catalog's, classified when it was decoded);
    // the others are classified here.
    void setItems(const QList<WallpaperItem> &items, const GalleryRules::RegionTable &classified = {});
    const QList<WallpaperItem> &items() const { return m_items; }
    const WallpaperItem &itemAt(int row) const { return m_items[row]; }
    // The regions of the wallpapers, classified when their records change.
    const GalleryRules::RegionTable &regions() const { return m_regions; }
    // What the lists know of the wallpaper of a row besides its record.
    GalleryRules::ItemFlags flagsAt(int row) const;

    void setFavoriteIDs(const QSet<QString> &ids);
    void setCachedIDs(const QSet<QString> &ids);
    // An empty id: none.
    void setActiveID(const QString &id);
    void setApplyingID(const QString &id);
    void setPreviewingID(const QString &id);
    void setDownload(const QString &id, double progress);

    int count() const { return int(m_items.size()); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    bool isEnglish() const;
    void setOne(QString &current, const QString &id, int role);
    void setSet(QSet<QString> &current, const QSet<QString> &ids, const QList<int> &roles);
    // dataChanged of the given roles for every row of the wallpapers whose
    // ids are given.
    void announce(const QSet<QString> &ids, const QList<int> &roles);
    void announceAll(const QList<int> &roles);

    AppLocalization *m_l10n = nullptr;
    QList<WallpaperItem> m_items;
    GalleryRules::RegionTable m_regions;
    QSet<QString> m_favoriteIDs;
    QSet<QString> m_cachedIDs;
    QString m_activeID;
    QString m_applyingID;
    QString m_previewingID;
    QString m_downloadingID;
    double m_downloadProgress = 0;
};
