// The view modules: every QML file of every module loads without a warning,
// the wallpaper list model changes rows only when ids change, the window
// controller builds, presents, parents and destroys windows with their view
// models, the symbol images, the QML language helper follows the language,
// and the button feedback scales as the pointer rests and presses.
#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "doubles/FakePasteboard.h"
#include "doubles/FakeURLOpener.h"
#include "platform/SystemPlatform.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "support/TempHome.h"
#include "views/ViewModules.h"
#include "views/components/SymbolImageProvider.h"
#include "views/components/WallpaperListModel.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/gallery/SheetPlaceholderModel.h"
#include "views/preview/PreviewOverlayController.h"
#include "views/preview/PreviewPanelModel.h"
#include "views/rules/RulesSheetModel.h"
#include "views/settings/SettingsModel.h"
#include "views/settings/SocialModel.h"
#include "views/tray/PopoverModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// Creates the view types and their C++ helpers in real QML engines and watches them through
// signals, properties and Qt's message output. Services supplies the objects that view models are
// built from, and requiredProperties turns them into the initial values a type needs.
// AppLocalization::shared() is common to all tests in the process, so a test whose result depends
// on texts sets the language itself. Views must be destroyed before the models they are bound to,
// and the helpers and tests are arranged to keep that order.
QIRO_IMPORT_VIEW_MODULES

namespace {

// Every warning, critical message and QML error while an object lives.
class MessageCatcher
{
public:
    // Empties the shared list and takes over Qt's message handler. As the list is shared, two
    // catchers must not be alive together: the second would wipe what the first had gathered.
    MessageCatcher()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&MessageCatcher::collect);
    }
    // Puts back the handler that was in place before, so messages after this point go their usual
    // way again.
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    // Static because Qt's handler is a plain function pointer and gets no object to store into.
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Debug and info output is ignored; the other types are recorded and not passed on to the
        // previous handler.
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

// The services of a run, in a throw-away home.
struct Services
{
    // Comes first because members are built in this order and destroyed in reverse. The services
    // below thus start and end while the temporary home exists.
    TempHome home;
    SystemPlatform platform;
    CatalogService catalog{CatalogServiceOptions::loadedAtOnce()};
    // Takes its dependencies from platform, which therefore has to be declared above it.
    WallpaperManager manager{WallpaperManager::Dependencies::of(platform)};
    // Built by default, so it does not start its updater when the program runs from the build
    // tree.
    UpdateController updates;
    AnalyticsService analytics{Clock::system(), nullptr, false};
    FakeURLOpener urls;
    FakePasteboard pasteboard;
};

// Builds a record whose English title differs from the Chinese one by the suffix "(en)", so that a
// test can tell which language the model used.
WallpaperItem item(const QString &id, const QString &title)
{
    WallpaperItem item;
    item.id = id;
    item.vol = QStringLiteral("VOL");
    item.title = title;
    item.titleEn = title + QStringLiteral(" (en)");
    item.location = QStringLiteral("地点");
    return item;
}

QList<WallpaperItem> items(const QStringList &ids)
{
    QList<WallpaperItem> list;
    for (const QString &id : ids)
        list.append(item(id, QStringLiteral("标题 ") + id));
    return list;
}

// Reads the ids through data(), as a view would, so the row order the model shows is compared and
// not its internal list.
QStringList idsOf(const WallpaperListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), WallpaperListModel::IDRole).toString());
    return ids;
}

// Initial values of the required properties of module types; a view model
// they need is made with the services and kept in `models`.
QVariantMap requiredProperties(const QString &type, Services &services, std::vector<std::unique_ptr<QObject>> &models)
{
    const QVariantMap button{{"hoverScale", 1.05}, {"pressScale", 0.965}, {"hoverBrightness", 0.085}};
    AppLocalization &l10n = AppLocalization::shared();
    // Hands the new object to `models`, which owns it from here on, and returns it as the value of
    // the property "model".
    auto model = [&models](QObject *made) {
        models.emplace_back(made);
        return QVariantMap{{"model", QVariant::fromValue(made)}};
    };
    // Returns an object without an owner. Each use below must put it into `models`, either through
    // the model helper or by hand.
    auto gallery = [&] {
        return new GalleryViewModel(GalleryViewModel::Services{services.catalog, services.manager, services.updates,
                                                               l10n, services.analytics, nullptr, nullptr, true});
    };
    if (type == QLatin1String("InteractiveButton") || type == QLatin1String("CapsuleButton"))
        return button;
    if (type == QLatin1String("RoundIconButton")) {
        QVariantMap values = button;
        values.insert("symbol", "gearshape");
        return values;
    }
    if (type == QLatin1String("Symbol"))
        return {{"name", "gearshape"}};
    if (type == QLatin1String("FavoriteHeart"))
        return {{"isFavorite", true}};
    if (type == QLatin1String("CachedAsyncImage"))
        return {{"urlString", QString()}};
    if (type == QLatin1String("PaneHeader"))
        return {{"title", "Weekly Plan"}, {"countText", "0/7"}};
    if (type == QLatin1String("StatusToast"))
        return {{"text", "Apply failed: no"}, {"isError", true}};
    if (type == QLatin1String("GalleryWindow") || type == QLatin1String("GalleryToolbar")
        || type == QLatin1String("EmptyState") || type == QLatin1String("GallerySection")
        || type == QLatin1String("CardMenu"))
        return model(gallery());
    if (type == QLatin1String("Hero"))
        return model(gallery());
    // These types take a part of the gallery model and not the model itself. The gallery model is
    // kept in `models`, so that the part stays valid while the view uses it.
    if (type == QLatin1String("HeroActionBar") || type == QLatin1String("HeroStatusPill")) {
        GalleryViewModel *made = gallery();
        models.emplace_back(made);
        return {{"heroModel", QVariant::fromValue(made->hero())}};
    }
    if (type == QLatin1String("PreviewBar")) {
        GalleryViewModel *made = gallery();
        models.emplace_back(made);
        return {{"barModel", QVariant::fromValue(made->previewBar())}};
    }
    // A card normally gets these values from its list row. Here they are given by hand: empty
    // texts, false flags and no progress.
    if (type == QLatin1String("WallpaperCard")) {
        QVariantMap values = model(gallery());
        for (const char *text : {"wallpaperID", "title", "thumbURL", "size"})
            values.insert(text, QString());
        for (const char *flag :
             {"isImported", "isCached", "isFavorite", "isActive", "isApplying", "isPreviewing", "isDownloading"})
            values.insert(flag, false);
        values.insert("progress", 0.0);
        return values;
    }
    if (type == QLatin1String("SheetPlaceholder"))
        return model(new SheetPlaceholderModel(WindowController::settingsID, l10n));
    if (type == QLatin1String("PopoverWindow"))
        return model(new PopoverModel({services.catalog, services.manager, services.updates, l10n, services.analytics,
                                       services.urls, Scheduler::system(), nullptr, nullptr, true}));
    if (type == QLatin1String("SettingsWindow"))
        return model(new SettingsModel({services.catalog, services.manager, services.updates, l10n, services.analytics,
                                        services.platform.appearance, services.pasteboard, services.urls, nullptr, true,
                                        QStringLiteral("device")}));
    if (type == QLatin1String("SocialWindow"))
        return model(new SocialModel(
            {l10n, services.platform.appearance, services.pasteboard, services.urls, Scheduler::system()}));
    if (type == QLatin1String("PreviewPanelWindow"))
        return model(new PreviewPanelModel(PreviewOverlayController::shared(), &services.manager, l10n));
    // The rules sheet and its parts share one model.
    auto rules = [&] {
        // Unlike the model helper this returns just the value, because the types below name the
        // property "rules" and often need others beside it.
        auto *made = new RulesSheetModel({services.catalog, services.manager, l10n, Clock::system()});
        models.emplace_back(made);
        return QVariant::fromValue(made);
    };
    if (type == QLatin1String("RulesSheet"))
        return model(new RulesSheetModel({services.catalog, services.manager, l10n, Clock::system()}));
    if (type == QLatin1String("RulesSettings") || type == QLatin1String("ScheduleSection")
        || type == QLatin1String("PickerSearchField") || type == QLatin1String("RegionStrip"))
        return {{"rules", rules()}};
    // These panes also want the window they sit in, so an empty one is made and kept with the
    // models.
    if (type == QLatin1String("WeeklyPlanPane") || type == QLatin1String("CustomAlbumPane")) {
        auto *window = new QQuickWindow;
        models.emplace_back(window);
        return {{"rules", rules()}, {"sheetWindow", QVariant::fromValue(window)}};
    }
    if (type == QLatin1String("PickerGrid"))
        return {{"rules", rules()}, {"minimumCell", 185}, {"maximumCell", 245}, {"gap", 12}};
    // The values that both picker cards share; each adds its own to a copy.
    const QVariantMap card{{"wallpaperID", "a"},    {"plainTitle", "Lake"}, {"location", "Somewhere"},
                           {"thumbURL", QString()}, {"isImported", true},   {"vol", "VOL.01"}};
    if (type == QLatin1String("WeeklyPickerCard")) {
        QVariantMap values = card;
        values.insert({{"rules", rules()}, {"dayList", "Mon·Wed"}, {"onFocusDay", true}});
        return values;
    }
    if (type == QLatin1String("AlbumCard")) {
        QVariantMap values = card;
        values.insert({{"rules", rules()}, {"inAlbum", true}});
        return values;
    }
    if (type == QLatin1String("CardCaption"))
        return {{"vol", "VOL.01"}, {"title", "Lake"}, {"location", "Somewhere"}, {"isImported", false}};
    // A type not named above is created without initial values. If it has a required property its
    // creation fails, so a new type of that kind needs an entry in this function.
    return {};
}

// Writes a QML file into the home and gives its URL.
QUrl qmlFile(const TempHome &home, const QString &name, const QByteArray &text)
{
    // Gives an empty URL when the file cannot be opened. The file is closed on return, so its text
    // is complete on disk before an engine reads it.
    QFile file(home.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return QUrl::fromLocalFile(home.filePath(name));
}

} // namespace

// The slots go from wide to narrow: all module types, then the list model, the window controller,
// the symbol images, the language helper and the button. Those that touch settings make a
// temporary home, directly or within Services.
class TestViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads the type list of each module from its qmldir resource and creates every type found
    // there, so a new QML file is covered without being named here. A type passes when it can be
    // created and destroyed again with no message recorded.
    void everyModuleLoadsWithoutWarnings()
    {
        Services services;
        AppLocalization::shared().setLanguage(AppLanguage::en);
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        SymbolImageProvider::install(engine);
        const QStringList uris = viewModuleURIs();
        // Guards against modules that are not linked in: the loop below would skip them without
        // complaint.
        QVERIFY(uris.contains("Qiro.Components") && uris.contains("Qiro.Gallery") && uris.contains("Qiro.Tray")
                && uris.contains("Qiro.Preview"));
        // Counts the types that passed. The lower bound after the loop catches a qmldir reading
        // that finds few type lines or none.
        int loaded = 0;
        for (const QString &uri : uris) {
            // Qiro.Gallery becomes /Qiro/Gallery, and the file read is :/Qiro/Gallery/qmldir.
            const QString folder = QLatin1Char('/') + QString(uri).replace(QLatin1Char('.'), QLatin1Char('/'));
            QFile qmldir(QLatin1Char(':') + folder + QStringLiteral("/qmldir"));
            QVERIFY2(qmldir.open(QIODevice::ReadOnly), qPrintable(uri));
            // Type lines: "[singleton] Name version File.qml".
            for (const QString &line : QString::fromUtf8(qmldir.readAll()).split(QLatin1Char('\n'))) {
                QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // Skips blank lines and entries that name no QML file, such as the module line.
                if (words.isEmpty() || !words.last().endsWith(QLatin1String(".qml")))
                    continue;
                const bool singleton = words.first() == QLatin1String("singleton");
                if (singleton)
                    words.removeFirst();
                const QString type = words.first();
                // A new catcher for each type ties a warning to the type that caused it.
                MessageCatcher catcher;
                // Declared before the object, so that on an early return from a failed check the
                // object is still destroyed first and the models after it.
                std::vector<std::unique_ptr<QObject>> models;
                std::unique_ptr<QObject> object;
                if (singleton) {
                    QQmlComponent probe(&engine);
                    // A singleton cannot be created like an ordinary component. A small object
                    // that imports the module and refers to the type by name makes the engine
                    // create it.
                    probe.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { property var probe: %2 }")
                                      .arg(uri, type)
                                      .toUtf8(),
                                  QUrl());
                    object.reset(probe.create());
                    QVERIFY2(object && object->property("probe").value<QObject *>(),
                             qPrintable(type + ": " + probe.errorString()));
                } else {
                    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:") + folder + '/' + words.last()));
                    // Required properties must have their values at creation; setting them
                    // afterwards would be too late.
                    object.reset(component.createWithInitialProperties(requiredProperties(type, services, models)));
                    QVERIFY2(object, qPrintable(type + ": " + component.errorString()));
                    // A window is shown and exposed, so that warnings raised while showing it are
                    // caught as well. Types that are plain items are created but not displayed.
                    if (auto *window = qobject_cast<QQuickWindow *>(object.get())) {
                        window->show();
                        QVERIFY(QTest::qWaitForWindowExposed(window));
                    }
                    QCoreApplication::processEvents();
                }
                // The view goes before its models, since bindings that lose their model could
                // warn. The messages are looked at after both steps, so a warning during
                // destruction counts too.
                object.reset();
                models.clear();
                QVERIFY2(MessageCatcher::messages().isEmpty(),
                         qPrintable(uri + ' ' + type + ":\n" + MessageCatcher::messages().join('\n')));
                ++loaded;
            }
        }
        // The components, the gallery window and its parts, the popover, the
        // preview panel, the rules sheet and its parts
        QVERIFY2(loaded >= 34, qPrintable(QString::number(loaded)));
    }

    void listRowsChangeOnlyWhenIDsChange()
    {
        TempHome home;
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        WallpaperListModel model(&AppLocalization::shared());
        // Checks the rules for item models whenever the model signals a change, and reports a
        // breach as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Empties three of the four spies between steps. The reset spy is left out, so the check
        // at the end covers the whole test.
        auto clear = [&] {
            inserted.clear();
            removed.clear();
            changed.clear();
        };

        model.setItems(items({"a", "b", "c"}));
        QCOMPARE(idsOf(model), QStringList({"a", "b", "c"}));
        QCOMPARE(model.count(), 3);
        // Three rows put into an empty model arrive as one insertion, not three.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.data(model.index(1), WallpaperListModel::TitleRole).toString(), QString("VOL · 标题 b"));

        // The same ids with one record changed: that row's data, no rows.
        clear();
        QList<WallpaperItem> renamed = items({"a", "b", "c"});
        renamed[1].title = QStringLiteral("新标题");
        model.setItems(renamed);
        QCOMPARE(inserted.size() + removed.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(1), WallpaperListModel::TitleRole).toString(), QString("VOL · 新标题"));

        // One id more in the middle: one row inserted there, the others stay.
        clear();
        QList<WallpaperItem> grown = renamed;
        // Grown from the renamed list and not from fresh items, so the rows that stay have the
        // same content and no dataChanged is due.
        grown.insert(1, item("x", "新"));
        model.setItems(grown);
        QCOMPARE(idsOf(model), QStringList({"a", "x", "b", "c"}));
        QCOMPARE(inserted.size(), 1);
        // The first and last inserted row are both 1, so exactly one row came in.
        QCOMPARE(inserted[0][1].toInt(), 1);
        QCOMPARE(inserted[0][2].toInt(), 1);
        QCOMPARE(removed.size() + changed.size(), 0);

        // Two ids gone: one stretch removed.
        clear();
        // In a, x, b, c the ids to remove are x and b in rows 1 and 2. They are neighbours, so one
        // removal covers both.
        model.setItems(items({"a", "c"}));
        QCOMPARE(idsOf(model), QStringList({"a", "c"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 0);

        // Flags and progress: dataChanged of their roles for their rows only.
        clear();
        model.setFavoriteIDs({"c"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        // The signal names the favourite role alone, so views need not read the other values of
        // that row again.
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{WallpaperListModel::IsFavoriteRole});
        QVERIFY(model.data(model.index(1), WallpaperListModel::IsFavoriteRole).toBool());
        QVERIFY(!model.data(model.index(0), WallpaperListModel::IsFavoriteRole).toBool());

        clear();
        model.setActiveID("a");
        model.setDownload("c", 0.25);
        // One signal for row 0, which became active, and one for row 1, which has the download.
        QCOMPARE(changed.size(), 2);
        QVERIFY(model.data(model.index(0), WallpaperListModel::IsActiveRole).toBool());
        QVERIFY(model.data(model.index(1), WallpaperListModel::IsDownloadingRole).toBool());
        QCOMPARE(model.data(model.index(1), WallpaperListModel::ProgressRole).toDouble(), 0.25);
        clear();
        // An empty id means that nothing is downloading. The value 0.9 given with it is ignored,
        // and the row that was downloading falls back to 0.
        model.setDownload(QString(), 0.9); // the download ended
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.data(model.index(1), WallpaperListModel::ProgressRole).toDouble(), 0.0);

        // The language: the texts of every row, no rows.
        clear();
        AppLocalization::shared().setLanguage(AppLanguage::en);
        // One signal spans rows 0 to 1, as both titles change together.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(0), WallpaperListModel::TitleRole).toString(), QString("VOL · 标题 a (en)"));
        // The spies for rows were emptied just before the language changed, while the reset spy
        // has counted since the start.
        QCOMPARE(inserted.size() + removed.size() + reset.size(), 0);
    }

    void listFollowsTheStore()
    {
        Services services;
        WallpaperListModel model(&AppLocalization::shared());
        model.setItems(items({"a", "b"}));
        model.followStore(services.manager);
        // Made after followStore, so that taking over the store's present state is not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Changes the manager and not the model. The model has to notice through the connection
        // made by followStore, with one signal for the one row.
        services.manager.toggleFavorite(model.items()[1]);
        QCOMPARE(changed.size(), 1);
        QVERIFY(model.data(model.index(1), WallpaperListModel::IsFavoriteRole).toBool());
        services.manager.setActiveWallpaperID(QStringLiteral("a"));
        QVERIFY(model.data(model.index(0), WallpaperListModel::IsActiveRole).toBool());
    }

    // The window controller: a window is built with a new view model as its
    // required property, presented once however often it is asked for,
    // destroyed with its model when closed (hiding keeps it), and built anew
    // with a new model at the next present; a sheet gets its parent,
    // modality and place and closes with its parent, also a sheet over a
    // sheet.
    void windowControllerPresentsAndDestroys()
    {
        TempHome home;
        QQmlEngine engine;
        WindowController windows(engine);
        // Constructing a controller makes it the shared one.
        QCOMPARE(WindowController::shared(), &windows);
        // The model is a required property without a default, so the window can be created only if
        // the controller passes one in. The sizes matter for the positions worked out below.
        const QByteArray window =
            "import QtQuick\nWindow { required property QtObject model; width: 600; height: 400 }\n";
        const QByteArray sheetWindow =
            "import QtQuick\nWindow { required property QtObject model; width: 200; height: 100 }\n";
        // The pointers turn null when their objects are destroyed, and the length of the list
        // tells how often the factory was asked for a model.
        QList<QPointer<QObject>> models;
        auto factory = [&models]() -> QObject * {
            auto *model = new QObject;
            models.append(model);
            return model;
        };
        windows.addWindow("main", qmlFile(home, "Main.qml", window), factory);
        windows.addWindow("sheet", qmlFile(home, "Sheet.qml", sheetWindow), factory);
        windows.addWindow("inner", qmlFile(home, "Inner.qml", sheetWindow), factory);
        QSignalSpy closed(&windows, &WindowController::closed);
        QCOMPARE(windows.present("unknown"), nullptr);

        // Held weakly, because the controller destroys the window when it is closed.
        QPointer<QQuickWindow> main = windows.present("main");
        QVERIFY(main && main->isVisible());
        QCOMPARE(models.size(), 1);
        QCOMPARE(main->property("model").value<QObject *>(), models[0].data());
        QCOMPARE(windows.model("main"), models[0].data());
        main->setPosition(100, 100);
        QCOMPARE(windows.present("main"), main.data()); // raised, not built again
        QCOMPARE(models.size(), 1);

        // Hidden (as the preview hides the gallery): kept, and shown again
        // where it was, also when something placed it anew while hidden (a
        // window manager does on the next map).
        main->hide();
        QCoreApplication::processEvents();
        // Plays the part of a window manager that moves a hidden window. The place to come back to
        // is the one from before hiding, 100, 100.
        main->setPosition(7, 11);
        QCOMPARE(windows.present("main"), main.data());
        QCOMPARE(main->position(), QPoint(100, 100));
        main->hide();
        main->setPosition(7, 11);
        // Shown directly and not through present, so the old place must come back on any showing
        // of the window.
        main->show();
        QCOMPARE(main->position(), QPoint(100, 100));

        QPointer<QQuickWindow> sheet = windows.present("sheet", main);
        QVERIFY(sheet);
        QCOMPARE(sheet->transientParent(), main.data());
        QCOMPARE(sheet->modality(), Qt::WindowModal);
        // Centred on the parent: 100 + (600 - 200) / 2 = 300 across and 100 + (400 - 100) / 2 =
        // 250 down.
        QCOMPARE(sheet->position(), QPoint(100 + (600 - 200) / 2, 100 + (400 - 100) / 2));
        QPointer<QQuickWindow> inner = windows.present("inner", sheet);
        QCOMPARE(inner->transientParent(), sheet.data());

        // Closing the main window closes its sheets; each goes with its model.
        main->close();
        // Polled, since the windows may be destroyed some turns of the event loop after close().
        QTRY_VERIFY(!main && !sheet && !inner);
        QTRY_VERIFY(std::all_of(models.begin(), models.end(), [](const QPointer<QObject> &m) { return m.isNull(); }));
        QStringList closedIDs;
        for (const QList<QVariant> &signal : closed)
            closedIDs.append(signal[0].toString());
        // Sorted because the order in which the three windows close is not part of the promise.
        closedIDs.sort();
        QCOMPARE(closedIDs, QStringList({"inner", "main", "sheet"}));
        QCOMPARE(windows.builtWindow("main"), nullptr);

        // Opened again: a new window with a new model.
        QPointer<QQuickWindow> again = windows.present("main");
        QVERIFY(again && again->isVisible());
        // Three models were made for the first round, main, sheet and inner, so the new one is the
        // fourth.
        QCOMPARE(models.size(), 4);
        QCOMPARE(windows.model("main"), models[3].data());

        // A sheet stays on its parent's screen: centred on a parent that
        // reaches past the screen's corner, it opens inside the screen.
        const QRect area = again->screen()->availableGeometry();
        // Centring would put the sheet's left edge at right - 300 + 200, that is right - 100, and
        // its top at bottom - 50. With a size of 200 by 100 it would reach past the corner in both
        // directions.
        again->setPosition(area.right() - 300, area.bottom() - 200);
        QPointer<QQuickWindow> edge = windows.present("sheet", again);
        QVERIFY(edge);
        // QRect's right() and bottom() give the last pixel inside the area, one less than the
        // edge, hence the + 1.
        QCOMPARE(edge->position(), QPoint(area.right() + 1 - 200, area.bottom() + 1 - 100));

        // A file that does not build gives no window and keeps no model.
        windows.addWindow("broken", QUrl::fromLocalFile(home.filePath("Missing.qml")), factory);
        QCOMPARE(windows.present("broken"), nullptr);
        // The last entry of the list must be a model made for the broken window: the one before it
        // belongs to the window still open and is not null. The controller has to delete it when
        // the file fails to load.
        QTRY_VERIFY(models.last().isNull());
    }

    // The symbol images: a known symbol drawn at the asked size in the
    // asked colour; an unknown or path-like name gives an empty picture.
    void symbolImages()
    {
        SymbolImageProvider provider;
        QSize size;
        // The text before the slash is the symbol and the text after it the colour. The drawn size
        // comes back through the second argument.
        const QImage gear = provider.requestImage("gearshape/ff9f0a", &size, QSize(48, 48));
        QCOMPARE(size, QSize(48, 48));
        QCOMPARE(gear.size(), QSize(48, 48));
        int drawn = 0;
        for (int y = 0; y < gear.height(); ++y) {
            for (int x = 0; x < gear.width(); ++x) {
                const QColor pixel = gear.pixelColor(x, y);
                // Compares fully opaque pixels only. Those on a smooth edge are partly
                // transparent, and their colour may be slightly off from rounding.
                if (pixel.alpha() == 255) {
                    ++drawn;
                    QCOMPARE(pixel.rgb(), QColor("#ff9f0a").rgb());
                }
            }
        }
        // Without a lower bound an empty picture would pass, as it has no opaque pixel to compare.
        // The bound is small against the 48 × 48 = 2304 pixels.
        QVERIFY(drawn > 100);
        // One unknown name, one that tries to leave the folder, and one with a capital letter:
        // names are matched exactly, including case.
        for (const QString &name : {QString("no.such.symbol"), QString("../gearshape"), QString("Gearshape")}) {
            const QImage none = provider.requestImage(name, &size, QSize(16, 16));
            QVERIFY2(none.pixelColor(8, 8).alpha() == 0, qPrintable(name));
            QVERIFY(!SymbolImageProvider::exists(name));
        }
        QVERIFY(SymbolImageProvider::exists("checkmark.circle.fill"));
    }

    // The same object is kept through all three languages settings. Its text has to change by
    // itself, which works only if the binding depends on something that reports the change of
    // language.
    void qmlTextsFollowTheLanguage()
    {
        Services services;
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Qiro.Components\n"
                          "QtObject { property string text: L10n.localized(\"打开画廊\", \"Open Gallery\") }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("text").toString(), QString("打开画廊"));
        AppLocalization::shared().setLanguage(AppLanguage::en);
        QCOMPARE(object->property("text").toString(), QString("Open Gallery"));
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        QCOMPARE(object->property("text").toString(), QString("打开画廊"));
    }

    // Follows one button through rest, hover, press, release and disabling. Each stage starts from
    // the scale that the one before it ended at, so the order of the steps matters.
    void buttonFeedbackScales()
    {
        Services services;
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Qiro.Components\n"
                          "Window { width: 200; height: 120\n"
                          "  InteractiveButton { objectName: \"button\"; x: 50; y: 40; width: 100; height: 40\n"
                          "    hoverScale: 1.1; pressScale: 0.9; hoverBrightness: Theme.hoverBrightness } }",
                          QUrl());
        // The root of the text is a Window, so the cast gives the window itself; it stays null if
        // the text did not compile, and the next line then prints why.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *button = window->findChild<QQuickItem *>("button");
        QVERIFY(button);
        // The springs come to rest at the scale.
        auto settlesAt = [button](double scale) {
            // Polls for up to three seconds and accepts a difference below 0.002, since an
            // animated value may not land exactly on its target.
            return QTest::qWaitFor([&] { return qAbs(button->scale() - scale) < 0.002; }, 3000);
        };

        QCOMPARE(button->scale(), 1.0);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // The springs are made on the first hover, and the first hover
        // already moves through them: the scale passes between rest and
        // hover rather than jumping there.
        const QPoint centre(100, 60);
        // The button starts at 50, 40 and measures 100 by 40, so its centre is 50 + 50 = 100 and
        // 40 + 20 = 60.
        QTest::mouseMove(window.get(), centre);
        QVERIFY(button->property("isHovered").toBool());
        QCOMPARE(window->cursor().shape(), Qt::PointingHandCursor);
        bool between = false;
        QVERIFY(QTest::qWaitFor(
            [&] {
            // Notes whether any poll saw a scale clearly between 1.0 and 1.1. The limits keep the
            // tolerance of 0.002 away from both ends, so neither resting value counts as passing
            // through.
            between = between || (button->scale() > 1.002 && button->scale() < 1.098);
            return qAbs(button->scale() - 1.1) < 0.002;
            },
            3000));
        QVERIFY2(between, "the first hover jumped to its scale");
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
        QVERIFY2(settlesAt(0.9), qPrintable(QString::number(button->scale())));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
        // Back to the hover scale and not to 1.0, because the pointer still rests on the button
        // after the release.
        QVERIFY2(settlesAt(1.1), qPrintable(QString::number(button->scale())));

        // A disabled button neither grows nor shrinks, stays hovered and
        // shows the ordinary pointer.
        button->setEnabled(false);
        // The pointer has not moved, so the return to 1.0 comes from disabling alone.
        QVERIFY2(settlesAt(1.0), qPrintable(QString::number(button->scale())));
        QVERIFY(button->property("isHovered").toBool());
        QCOMPARE(button->cursor().shape(), Qt::ArrowCursor);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
        QVERIFY2(settlesAt(1.0), qPrintable(QString::number(button->scale())));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
        // Hovered while disabled, it follows the pointer out.
        QTest::mouseMove(window.get(), QPoint(10, 10));
        // The point 10, 10 lies outside the button, which begins at 50, 40.
        QVERIFY(!button->property("isHovered").toBool());
    }
};

// Unlike the tool test this needs a GUI application, because windows are shown and pointer events
// are sent to them.
QTEST_MAIN(TestViews)
#include "tst_views.moc"
