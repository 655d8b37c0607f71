#pragma once

#include "views/components/ListEnums.h"
#include "views/components/WallpaperFilterModel.h"
#include "views/components/WallpaperListModel.h"
#include "views/gallery/CardHoverController.h"
#include "views/gallery/GalleryRules.h"
#include "views/gallery/GridCellsModel.h"
#include "views/gallery/HeroModel.h"
#include "views/gallery/PreviewBarModel.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

class AnalyticsService;
class AppLocalization;
class CatalogService;
class DiskImageCache;
class PreviewOverlayController;
class Scheduler;
class QiroAppDelegate;
class UpdateController;
class WallpaperManager;
class WindowController;

// What the gallery window shows in place of its scrolling content.
namespace GalleryContent {
Q_NAMESPACE
QML_ELEMENT
enum Value {
    Loading,    // no wallpaper for the hero while a catalog load runs
    Empty,      // no wallpaper for the hero and nothing loading: the empty state
    Wallpapers, // the hero and the gallery section
};
Q_ENUM_NS(Value)
} // namespace GalleryContent

// What the gallery section shows under its chips (GridRules::SectionContent).
namespace SectionPanel {
Q_NAMESPACE
QML_ELEMENT
enum Value { None, Imported, Favorites, NoMatch };
Q_ENUM_NS(Value)
} // namespace SectionPanel

// The element at the end of a card's status row (GridRules::CardStatus).
namespace StatusElement {
Q_NAMESPACE
QML_ELEMENT
enum Value { None, Downloading, Applying, Previewing, Current, DownloadButton };
Q_ENUM_NS(Value)
} // namespace StatusElement

// The gallery window's model, made fresh for each window (the window
// controller destroys it with the window). It holds the gallery's own state
// (tab, chips, search, the selection by id, the carousel's place, the
// sheets' flags, the window's size, a file drag over it) and recomputes its
// lists once per change of an input (GalleryRules::compute): the services'
// state it is built with, or its own. The known wallpapers reach QML as one
// list (`wallpapers`), the grid's wallpapers as a proxy of it (`grid`) and
// the grid's cells as those followed by the import tile (`cells`); one
// hover controller serves every card (`hover`).
//
// It reacts as the gallery does: a new catalog (a new update stamp) selects
// its first wallpaper when nothing is selected; the classic tab gives way to
// the first tab when the catalog has no classic wallpapers; choosing the
// first or classic tab restarts the carousel; a wallpaper applied from
// anywhere is selected and stops the carousel. When its window is first
// shown it registers the open-gallery action with the delegate and runs its
// appearance task (the default selection, a visible catalog refresh, the
// selection again, the daily launch event); a window closed meanwhile ends
// that task where it waits. The catalog reaches the store from the
// application, not from here.
class GalleryViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")

    // The known wallpapers, and the grid's filtered view of them.
    Q_PROPERTY(WallpaperListModel *wallpapers READ wallpapers CONSTANT FINAL)
    Q_PROPERTY(WallpaperFilterModel *grid READ grid CONSTANT FINAL)
    Q_PROPERTY(GridCellsModel *cells READ cells CONSTANT FINAL)
    Q_PROPERTY(CardHoverController *hover READ hover CONSTANT FINAL)

    // The gallery's own state.
    Q_PROPERTY(GalleryTab::Value filter READ filter WRITE setFilter NOTIFY stateChanged FINAL)
    Q_PROPERTY(Region::Value regionFilter READ regionFilter WRITE setRegionFilter NOTIFY stateChanged FINAL)
    Q_PROPERTY(Series::Value classicSeriesFilter READ classicSeriesFilter WRITE setClassicSeriesFilter NOTIFY
                   stateChanged FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString selectedWallpaperID READ selectedWallpaperID NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool isFeaturedCarouselActive READ isFeaturedCarouselActive NOTIFY stateChanged FINAL)
    Q_PROPERTY(int featuredIndex READ featuredIndex NOTIFY stateChanged FINAL)
    Q_PROPERTY(int previewStageIndex READ previewStageIndex NOTIFY previewStageIndexChanged FINAL)
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool showAutoRotateSheet READ showAutoRotateSheet WRITE setShowAutoRotateSheet NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool showSocialSheet READ showSocialSheet WRITE setShowSocialSheet NOTIFY stateChanged FINAL)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool isDropTargeted READ isDropTargeted WRITE setIsDropTargeted NOTIFY stateChanged FINAL)

    // The lists and what the window shows of them.
    Q_PROPERTY(GalleryContent::Value content READ content NOTIFY listsChanged FINAL)
    Q_PROPERTY(bool hasActiveItem READ hasActiveItem NOTIFY listsChanged FINAL)
    Q_PROPERTY(WallpaperItem activeItem READ activeItemValue NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString activeTitle READ activeTitle NOTIFY listsChanged FINAL)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY listsChanged FINAL)
    Q_PROPERTY(int featuredCount READ featuredCount NOTIFY listsChanged FINAL)
    Q_PROPERTY(int columns READ columns NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY listsChanged FINAL)

    // The gallery section: the hint, the chip row's symbol ("" without a
    // row) and chips ({value, label, count, showsCount, selected}), the
    // panel shown instead of the grid.
    Q_PROPERTY(QString hint READ hint NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString chipSymbol READ chipSymbol NOTIFY listsChanged FINAL)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY listsChanged FINAL)
    Q_PROPERTY(SectionPanel::Value panel READ panel NOTIFY listsChanged FINAL)
    // The store is applying or downloading: Apply, downloads and the
    // per-display entries wait.
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY busyChanged FINAL)
    // The displays of the context menu's entries ({id, text}), only with
    // two displays or more.
    Q_PROPERTY(QVariantList displayEntries READ displayEntries NOTIFY displaysChanged FINAL)
    // The hovered card's picture, stage chip and summary.
    Q_PROPERTY(QString hoverPictureURL READ hoverPictureURL NOTIFY hoverChanged FINAL)
    Q_PROPERTY(QString hoverChipText READ hoverChipText NOTIFY hoverChanged FINAL)
    Q_PROPERTY(int hoverChipIcon READ hoverChipIcon NOTIFY hoverChanged FINAL)
    Q_PROPERTY(QString hoverSummary READ hoverSummary NOTIFY hoverChanged FINAL)
    Q_PROPERTY(QString hoverDownloadHelp READ hoverDownloadHelp NOTIFY hoverChanged FINAL)

    // The toolbar.
    Q_PROPERTY(bool isDev READ isDev CONSTANT FINAL)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY toolbarChanged FINAL)
    Q_PROPERTY(QString updateHelp READ updateHelp NOTIFY toolbarChanged FINAL)
    Q_PROPERTY(bool isRotationOn READ isRotationOn NOTIFY toolbarChanged FINAL)
    Q_PROPERTY(QString rotationText READ rotationText NOTIFY toolbarChanged FINAL)
    Q_PROPERTY(QString socialText READ socialText NOTIFY toolbarChanged FINAL)
    Q_PROPERTY(QString socialHelp READ socialHelp NOTIFY toolbarChanged FINAL)

    // The store's status message and preview.
    Q_PROPERTY(QString statusToast READ statusToast NOTIFY toastChanged FINAL)
    Q_PROPERTY(bool statusToastIsError READ statusToastIsError NOTIFY toastChanged FINAL)
    Q_PROPERTY(bool isPreviewing READ isPreviewing NOTIFY previewChanged FINAL)

    // The hero with its action bar and carousel, and the preview bar.
    Q_PROPERTY(HeroModel *hero READ hero CONSTANT FINAL)
    Q_PROPERTY(PreviewBarModel *previewBar READ previewBar CONSTANT FINAL)

public:
    // What the gallery is made with; nothing else is read.
    struct Services
    {
        CatalogService &catalog;
        WallpaperManager &manager;
        UpdateController &updates;
        AppLocalization &l10n;
        AnalyticsService &analytics;
        // Presents the sheets with the gallery window as their parent and
        // tells of rules requests (none: the flags only).
        WindowController *windows = nullptr;
        // Keeps the open-gallery action (none: nothing is registered).
        QiroAppDelegate *delegate = nullptr;
        bool isDev = false;
        // The hero's carousel ticks on it (none: only when told) and loads
        // its pictures into the image cache (none: nothing is loaded).
        Scheduler *scheduler = nullptr;
        DiskImageCache *images = nullptr;
        // The floating preview panel the preview bar's confirm dismisses
        // (none: the bar confirms through the store alone).
        PreviewOverlayController *previewOverlay = nullptr;
    };
    // What the cards' hover works with: the timers (none: the system's)
    // and the prefetch of the stage previews (none: the image cache's).
    struct HoverWork
    {
        Scheduler *scheduler = nullptr;
        CardHoverController::Prefetch prefetch;
    };

    explicit GalleryViewModel(const Services &services, QObject *parent = nullptr);
    GalleryViewModel(const Services &services, const HoverWork &hover, QObject *parent = nullptr);
    ~GalleryViewModel() override;

    WallpaperListModel *wallpapers() { return &m_known; }
    WallpaperFilterModel *grid() { return &m_grid; }
    GridCellsModel *cells() { return m_cells; }
    CardHoverController *hover() { return m_hover; }

    GalleryTab::Value filter() const { return GalleryTab::Value(m_state.filter); }
    void setFilter(GalleryTab::Value filter);
    Region::Value regionFilter() const { return Region::Value(m_state.region); }
    void setRegionFilter(Region::Value region);
    Series::Value classicSeriesFilter() const { return Series::Value(m_state.series); }
    void setClassicSeriesFilter(Series::Value series);
    QString searchText() const { return m_state.searchText; }
    void setSearchText(const QString &text);
    QString selectedWallpaperID() const { return m_state.selectedID.value_or(QString()); }
    bool isFeaturedCarouselActive() const { return m_state.isFeaturedCarouselActive; }
    int featuredIndex() const { return m_state.featuredIndex; }
    int previewStageIndex() const { return m_previewStageIndex; }
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showAutoRotateSheet() const { return m_showAutoRotateSheet; }
    void setShowAutoRotateSheet(bool show);
    bool showSocialSheet() const { return m_showSocialSheet; }
    void setShowSocialSheet(bool show);
    QSizeF windowSize() const { return m_windowSize; }
    void setWindowSize(const QSizeF &size);
    bool isDropTargeted() const { return m_isDropTargeted; }
    void setIsDropTargeted(bool targeted);

    const Services &services() const { return m_services; }
    const GalleryRules::Inputs &inputs() const { return m_inputs; }
    const GalleryRules::Lists &lists() const { return m_lists; }
    HeroModel *hero() { return m_hero.get(); }
    PreviewBarModel *previewBar() { return m_previewBar.get(); }
    // The hero's place: the carousel's flag, the featured index and the
    // stage. Moving only the stage recomputes nothing.
    HeroRules::Place heroPlace() const;
    void setHeroPlace(const HeroRules::Place &place);
    GalleryContent::Value content() const;
    bool hasActiveItem() const { return m_lists.activeItem.has_value(); }
    const std::optional<WallpaperItem> &activeItem() const { return m_lists.activeItem; }
    WallpaperItem activeItemValue() const { return m_lists.activeItem.value_or(WallpaperItem()); }
    // The hero's wallpaper's title in the interface language.
    QString activeTitle() const;
    // Each tab shown, in order: {tab: GalleryTab, label: "Solar (12)",
    // selected, symbol ("" for none)}.
    QVariantList tabs() const;
    QString headerTitle() const;
    int featuredCount() const { return int(m_lists.featured.size()); }
    int columns() const { return GalleryRules::columns(m_windowSize.width()); }
    // The catalog's failure text when it has one (also an empty one), else
    // "No wallpapers available".
    QString emptyMessage() const;

    QString hint() const;
    QString chipSymbol() const;
    QVariantList chips() const;
    SectionPanel::Value panel() const;
    bool isBusy() const;
    QVariantList displayEntries() const;
    QString hoverPictureURL() const;
    QString hoverChipText() const;
    int hoverChipIcon() const;
    QString hoverSummary() const;
    QString hoverDownloadHelp() const;

    bool isDev() const { return m_services.isDev; }
    bool hasUpdate() const;
    QString updateHelp() const;
    bool isRotationOn() const;
    QString rotationText() const;
    QString socialText() const;
    QString socialHelp() const;

    QString statusToast() const;
    bool statusToastIsError() const;
    bool isPreviewing() const;

    // The window was shown: registers the open-gallery action, presents a
    // sheet asked for meanwhile and, the first time, starts the appearance
    // task.
    Q_INVOKABLE void viewShown();
    // Shows a known wallpaper (by id) in the hero with the carousel off, at
    // the stage given or else its hero stage; an unknown id changes nothing.
    Q_INVOKABLE void selectWallpaper(const QString &id, int stageIndex = -1);
    Q_INVOKABLE void clearSearch() { setSearchText(QString()); }
    // The window's content was measured (windowSize).
    Q_INVOKABLE void measure(qreal width, qreal height) { setWindowSize(QSizeF(width, height)); }
    // The update offer: the updater's check when it can check, else the
    // offer's download page; nothing without either.
    Q_INVOKABLE void openUpdate();
    // A visible catalog refresh (the empty state's Reload).
    Q_INVOKABLE void reload();
    // A drop on the window: the regular files of this computer among the
    // addresses, in their order, are imported (not added to the custom
    // album); then the imported tab shows the first import in the hero.
    // Refused (false) when no such file is among them.
    Q_INVOKABLE bool acceptDrop(const QList<QUrl> &urls);

    // The import panel (the Import button, the import tile and the
    // imported panel's button): the first import is shown in the hero, on
    // the imported tab when `showImportedTab`. Nothing changes when nothing
    // was imported or the window closed meanwhile.
    Q_INVOKABLE void importFromPanel(bool showImportedTab = true);
    // "Reset Filters": no search, the first tab, every region and series.
    Q_INVOKABLE void resetFilters();

    // A card's status element and Apply text (`english`: the language the
    // binding reads, so it follows a change).
    Q_INVOKABLE StatusElement::Value cardStatus(bool isActive, bool isPreviewing, bool isCached, bool isDownloading,
                                                bool isApplying, bool isHovered) const;
    Q_INVOKABLE QString applyText(bool isDownloading, bool isApplying, double progress, bool english) const;
    // The entries of a card's context menu: {favoriteText, favoriteSymbol,
    // showsDisplays, showsRemove} (the display entries' enabled state is
    // isBusy's opposite).
    Q_INVOKABLE QVariantMap menuEntries(const QString &id) const;

    // The card actions, by wallpaper id (an unknown id does nothing).
    Q_INVOKABLE void toggleFavorite(const QString &id);
    // Refused while the store is busy: it keeps one download at a time.
    Q_INVOKABLE void download(const QString &id);
    // Selects the wallpaper at the stage and previews it with the grid's
    // wallpapers as the queue.
    Q_INVOKABLE void preview(const QString &id, int stageIndex);
    Q_INVOKABLE void apply(const QString &id);
    // On one display of the menu's entries; refused while the store is
    // busy; a display that is gone does nothing.
    Q_INVOKABLE void applyToDisplay(const QString &id, const QString &displayID);
    // Removes an import; when it is selected, the first visible catalog
    // wallpaper is selected first.
    Q_INVOKABLE void removeImport(const QString &id);

Q_SIGNALS:
    void stateChanged();
    // Before another tab, region or series is shown: the section's header
    // may change height even where the cells stay the same (the imported
    // tab has no chip row), so the view keeps its scroll position.
    void sectionChanging();
    void listsChanged();
    void toolbarChanged();
    void toastChanged();
    void previewChanged();
    // The hero's stage alone (a carousel tick), or with the state.
    void previewStageIndexChanged();
    void busyChanged();
    void displaysChanged();
    void hoverChanged();

private:
    void readInputs();
    void recompute();
    // The tab handler: the first and classic tabs restart the carousel.
    void applyFilter(GalleryFilter filter);
    // Nothing selected and a visible catalog: its first wallpaper (true then).
    bool applyDefaultSelection();
    void catalogListChanged();
    void activeWallpaperChanged();
    void select(const WallpaperItem &item, std::optional<int> stageIndex);
    void syncSheet(const QString &id, bool show);
    void sheetClosed(const QString &id);

    static QCoro::Task<> appearanceTask(QPointer<GalleryViewModel> self);
    static QCoro::Task<> importDropped(QPointer<GalleryViewModel> self, QList<QUrl> files);
    static QCoro::Task<> importThroughPanel(QPointer<GalleryViewModel> self, bool showImportedTab);
    void showImports(const QList<WallpaperItem> &imported, bool showImportedTab);
    std::optional<WallpaperItem> known(const QString &id) const;
    std::optional<WallpaperItem> hoveredItem() const;

    Services m_services;
    WallpaperListModel m_known;
    WallpaperFilterModel m_grid;
    GridCellsModel *m_cells = nullptr;
    CardHoverController *m_hover = nullptr;
    GalleryRules::Inputs m_inputs;
    GalleryRules::State m_state;
    GalleryRules::Lists m_lists;
    QString m_lastUpdatedAt;
    int m_previewStageIndex = 0;
    bool m_showSettings = false;
    bool m_showAutoRotateSheet = false;
    bool m_showSocialSheet = false;
    QSizeF m_windowSize{1140, 760};
    bool m_isDropTargeted = false;
    bool m_appeared = false;
    std::unique_ptr<HeroModel> m_hero;
    std::unique_ptr<PreviewBarModel> m_previewBar;
};
