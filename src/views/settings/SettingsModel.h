#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <QWindow>

class AnalyticsService;
class AppLocalization;
class Appearance;
class CatalogService;
class Pasteboard;
class UpdateController;
class URLOpener;
class WallpaperManager;
class WindowController;

// The settings sheet's model: every row of its five sections, read from the
// services it is made with at every call (SettingsRules and SocialRules
// decide), and the actions, which change the services only through their
// own properties and operations. It keeps no state of its own: the rows
// follow the services while the sheet is open, and `changed` tells QML that
// any of them may have moved (once per turn of the event loop).
class SettingsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")

    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)
    // The store's status message ("" while none) and whether it tells of a
    // failure: shown at the sheet's top, over the gallery's own.
    Q_PROPERTY(QString statusToast READ statusToast NOTIFY changed)
    Q_PROPERTY(bool statusToastIsError READ statusToastIsError NOTIFY changed)
    Q_PROPERTY(bool isDev READ isDev CONSTANT)

    // Switching engine: the chosen row (0 native, 1 app clock).
    Q_PROPERTY(QStringList engineTitles READ engineTitles NOTIFY changed)
    Q_PROPERTY(int engineIndex READ engineIndex NOTIFY changed)
    Q_PROPERTY(QString engineCaption READ engineCaption NOTIFY changed)
    // Auto-rotation.
    Q_PROPERTY(QString rotationTitle READ rotationTitle NOTIFY changed)
    Q_PROPERTY(QString rotationSubtitle READ rotationSubtitle NOTIFY changed)
    // General: the language (0 system, 1 Chinese, 2 English), the toggles and
    // the per-display list (maps of name, wallpaper, isAssigned).
    Q_PROPERTY(QStringList languageTitles READ languageTitles NOTIFY changed)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY changed)
    Q_PROPERTY(bool shuffleFavoritesOnly READ shuffleFavoritesOnly NOTIFY changed)
    Q_PROPERTY(bool applyToAllScreens READ applyToAllScreens NOTIFY changed)
    Q_PROPERTY(QVariantList displayRows READ displayRows NOTIFY changed)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY changed)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled NOTIFY changed)
    // Local cache.
    Q_PROPERTY(QString cacheLine READ cacheLine NOTIFY changed)
    // Library & about.
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString updateLine READ updateLine NOTIFY changed)
    Q_PROPERTY(bool canOpenPrivacy READ canOpenPrivacy NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY changed)
    Q_PROPERTY(QString libraryLine READ libraryLine NOTIFY changed)
    Q_PROPERTY(QString libraryTagline READ libraryTagline NOTIFY changed)
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QString deviceID READ deviceID CONSTANT)
    Q_PROPERTY(QStringList simulationTitles READ simulationTitles NOTIFY changed)
    Q_PROPERTY(int simulationIndex READ simulationIndex NOTIFY changed)
    Q_PROPERTY(QString simulationSummary READ simulationSummary NOTIFY changed)
    Q_PROPERTY(QString socialTitle READ socialTitle NOTIFY changed)
    Q_PROPERTY(QString socialSubtitle READ socialSubtitle NOTIFY changed)
    Q_PROPERTY(QString shareLabel READ shareLabel NOTIFY changed)
    Q_PROPERTY(QString otherNetworkLabel READ otherNetworkLabel NOTIFY changed)
    Q_PROPERTY(QString ownNetworkLabel READ ownNetworkLabel NOTIFY changed)
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
    Q_PROPERTY(bool canOpenOtherNetwork READ canOpenOtherNetwork NOTIFY changed)
    Q_PROPERTY(bool canOpenOwnNetwork READ canOpenOwnNetwork NOTIFY changed)

public:
    // The size the rules sheet is laid out for when Configure… opens it.
    static constexpr QSize rulesParentSize{1280, 820};

    // What the sheet is made with; nothing else is read (the maker's pages
    // and accounts come from the settings at each use).
    struct Services
    {
        CatalogService &catalog;
        WallpaperManager &manager;
        UpdateController &updates;
        AppLocalization &l10n;
        AnalyticsService &analytics;
        Appearance &appearance;
        Pasteboard &pasteboard;
        URLOpener &opener;
        // Presents the rules sheet (none: Configure… does nothing).
        WindowController *windows = nullptr;
        bool isDev = false;
        QString deviceID;
    };

    explicit SettingsModel(const Services &services, QObject *parent = nullptr);

    bool isLight() const;
    QString statusToast() const;
    bool statusToastIsError() const;
    bool isDev() const { return m_services.isDev; }

    QStringList engineTitles() const;
    int engineIndex() const;
    QString engineCaption() const;
    QString rotationTitle() const;
    QString rotationSubtitle() const;
    QStringList languageTitles() const;
    int languageIndex() const;
    bool launchAtLogin() const;
    bool shuffleFavoritesOnly() const;
    bool applyToAllScreens() const;
    QVariantList displayRows() const;
    bool automaticallyChecksForUpdates() const;
    bool analyticsEnabled() const;
    QString cacheLine() const;
    QString versionLine() const;
    QString updateLine() const;
    bool canOpenPrivacy() const;
    bool canCheckForUpdates() const;
    QString libraryLine() const;
    QString libraryTagline() const;
    QString refreshLabel() const;
    bool isLoading() const;
    QString deviceID() const { return m_services.deviceID; }
    QStringList simulationTitles() const;
    int simulationIndex() const;
    QString simulationSummary() const;
    QString socialTitle() const;
    QString socialSubtitle() const;
    QString shareLabel() const;
    QString otherNetworkLabel() const;
    QString ownNetworkLabel() const;
    bool canShare() const;
    bool canOpenOtherNetwork() const;
    bool canOpenOwnNetwork() const;

    // The controls write here; each only sets the service's value (or calls
    // its operation), and the rows follow the service.
    Q_INVOKABLE void chooseEngine(int index);
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void setShuffleFavoritesOnly(bool enabled);
    Q_INVOKABLE void setApplyToAllScreens(bool enabled);
    Q_INVOKABLE void setAutomaticallyChecksForUpdates(bool enabled);
    Q_INVOKABLE void setAnalyticsEnabled(bool enabled);
    Q_INVOKABLE void chooseSimulation(int index);

    // Configure…: the rules sheet over `settingsWindow`, laid out for
    // rulesParentSize.
    Q_INVOKABLE void configureRules(QWindow *settingsWindow);
    Q_INVOKABLE void clearCache();
    Q_INVOKABLE void openPrivacy();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void refreshCatalog();
    // Copy ID and Share: the text goes to the clipboard in one step and the
    // message shows only when it arrived.
    Q_INVOKABLE void copyDeviceID();
    Q_INVOKABLE void share();
    Q_INVOKABLE void openOtherNetwork();
    Q_INVOKABLE void openOwnNetwork();

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void inputChanged();

private:
    bool isEnglish() const;
    void followNotifications(QObject *source);

    Services m_services;
    bool m_changePending = false;
};
