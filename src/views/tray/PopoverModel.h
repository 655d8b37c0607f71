#pragma once

#include "models/WallpaperModels.h"
#include "views/components/WallpaperListModel.h"
#include "views/tray/PopoverRules.h"
#include "views/tray/QuickSwitchFilterModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

class AnalyticsService;
class AppLocalization;
class CatalogService;
class QiroAppDelegate;
class Scheduler;
class UpdateController;
class URLOpener;
class WallpaperManager;
class WindowController;

// The tray popover's model: the header (the DEV badge, the update offer, the
// engine), the card of the wallpaper on the desktop (its picture, title,
// kind, favourite, and while a wallpaper is switched the pill and "Switching
// to" line), the rotation row, the quick switch (its rows as a filter of the
// known wallpapers, its title, the favourites pill, the busy text or
// Shuffle, its height and where it scrolls), the status line and the
// footer, in the interface language (PopoverRules). Its one state of its own
// is whether only favourites are listed. Every action goes to the services:
// applying a row or a random one, the favourite, rotation on or off, opening
// the gallery (and its rules 120 ms later), the catalog refresh, the update
// check or page, the maker's profile page (through the URL opener) and Quit.
class PopoverModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")

    // The header.
    Q_PROPERTY(bool isDev READ isDev CONSTANT)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY changed)
    Q_PROPERTY(QString updateHelp READ updateHelp NOTIFY changed)
    Q_PROPERTY(QString engineCaption READ engineCaption NOTIFY changed)
    // The card.
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString cardThumbURL READ cardThumbURL NOTIFY changed)
    Q_PROPERTY(bool cardIsFavorite READ cardIsFavorite NOTIFY changed)
    Q_PROPERTY(QString cardCaption READ cardCaption NOTIFY changed)
    Q_PROPERTY(QString rotationBadge READ rotationBadge NOTIFY changed)
    Q_PROPERTY(bool isSwitching READ isSwitching NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    Q_PROPERTY(bool pillIsMonospaced READ pillIsMonospaced NOTIFY changed)
    Q_PROPERTY(QString switchingLine READ switchingLine NOTIFY changed)
    // The rotation row.
    Q_PROPERTY(bool isRotationOn READ isRotationOn NOTIFY changed)
    Q_PROPERTY(QString rotationLine READ rotationLine NOTIFY changed)
    // The quick switch.
    Q_PROPERTY(bool hasList READ hasList NOTIFY changed)
    Q_PROPERTY(QuickSwitchFilterModel *quickSwitch READ quickSwitch CONSTANT)
    Q_PROPERTY(bool showFavoritesOnly READ showFavoritesOnly NOTIFY changed)
    Q_PROPERTY(QString quickSwitchTitle READ quickSwitchTitle NOTIFY changed)
    Q_PROPERTY(bool showsFavoritesPill READ showsFavoritesPill NOTIFY changed)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY changed)
    Q_PROPERTY(QString busyText READ busyText NOTIFY changed)
    Q_PROPERTY(bool showsShuffle READ showsShuffle NOTIFY changed)
    Q_PROPERTY(int listHeight READ listHeight NOTIFY changed)
    Q_PROPERTY(QString widestVol READ widestVol NOTIFY changed)
    Q_PROPERTY(QString scrollTarget READ scrollTarget NOTIFY changed)
    Q_PROPERTY(bool isEnglish READ isEnglish NOTIFY changed)
    // The status line and the footer.
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY changed)
    Q_PROPERTY(QString socialText READ socialText NOTIFY changed)

public:
    // What the popover is made with; nothing else is read.
    struct Services
    {
        CatalogService &catalog;
        WallpaperManager &manager;
        UpdateController &updates;
        AppLocalization &l10n;
        AnalyticsService &analytics;
        // Opens the maker's profile pages (http and https only).
        URLOpener &urls;
        // Times the rules request after the gallery opens.
        Scheduler &scheduler;
        // Opens the gallery and asks it for its rules (none: nothing opens).
        WindowController *windows = nullptr;
        // Keeps the open-gallery action (none: the popover opens the gallery itself).
        QiroAppDelegate *delegate = nullptr;
        bool isDev = false;
    };

    // The rules request follows the gallery's opening by this long.
    static constexpr int kRulesDelayMs = 120;

    explicit PopoverModel(const Services &services, QObject *parent = nullptr);

    bool isDev() const { return m_services.isDev; }
    bool hasUpdate() const;
    QString updateHelp() const;
    QString engineCaption() const;

    bool hasCard() const { return m_card.has_value(); }
    QString cardTitle() const;
    QString cardThumbURL() const;
    bool cardIsFavorite() const;
    QString cardCaption() const;
    QString rotationBadge() const;
    bool isSwitching() const { return m_switching.has_value(); }
    QString pillText() const;
    bool pillIsMonospaced() const;
    QString switchingLine() const;

    bool isRotationOn() const;
    QString rotationLine() const;

    bool hasList() const { return !m_list.isEmpty(); }
    QuickSwitchFilterModel *quickSwitch() { return &m_quick; }
    bool showFavoritesOnly() const { return m_showFavoritesOnly; }
    // The list shown now (the favourites or the whole list).
    const QList<WallpaperItem> &shownList() const { return m_shown; }
    QString quickSwitchTitle() const;
    bool showsFavoritesPill() const;
    bool isBusy() const;
    QString busyText() const;
    bool showsShuffle() const;
    int listHeight() const;
    QString widestVol() const;
    QString scrollTarget() const;
    bool isEnglish() const;

    bool showsStatus() const;
    QString statusText() const;
    bool canCheckForUpdates() const;
    QString socialText() const;

    // The popover was shown: asks for the daily launch event.
    Q_INVOKABLE void viewShown();
    Q_INVOKABLE void openGallery();
    // Opens the gallery, then 120 ms later asks it for the rules sheet.
    Q_INVOKABLE void openRules();
    Q_INVOKABLE void openUpdate();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openSocial();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void toggleCardFavorite();
    Q_INVOKABLE void setRotationOn(bool on);
    Q_INVOKABLE void toggleFavoritesOnly();
    Q_INVOKABLE void shuffle();
    // Applies the wallpaper of a row (by id).
    Q_INVOKABLE void applyRow(const QString &id);

    // A row's look from its roles: {clickable, dimmed, fill (0 busy, 1
    // hovered, 2 none), status (PopoverRules::RowStatus), statusText}.
    Q_INVOKABLE QVariantMap rowLook(bool isActive, bool isCached, bool isDownloading, bool isApplying, double progress,
                                    bool isBusy, bool isHovered, bool isEnglish) const;
    // The progress bar's fill in a bar `width` wide.
    Q_INVOKABLE double barFill(double width, double progress) const { return PopoverRules::barFill(width, progress); }

Q_SIGNALS:
    void changed();
    // The active wallpaper changed to a set id (the list scrolls to it).
    void activeWallpaperChanged(const QString &id);

private:
    void recompute();
    std::optional<WallpaperItem> known(const QString &id) const;

    Services m_services;
    WallpaperListModel m_known;
    QuickSwitchFilterModel m_quick;
    bool m_showFavoritesOnly = false;
    QList<WallpaperItem> m_list;
    QList<WallpaperItem> m_shown;
    int m_favoriteCount = 0;
    std::optional<WallpaperItem> m_card;
    std::optional<WallpaperItem> m_switching;
};
