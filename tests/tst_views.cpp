// The view modules: every QML file of every module loads without a warning,
// the wallpaper list model changes rows only when ids change, the window
// controller builds each window once, the QML language helper follows the
// language, and the button feedback scales as the pointer rests and presses.
#include "core/AppLocalization.h"
#include "platform/SystemPlatform.h"
#include "support/TempHome.h"
#include "views/ViewModules.h"
#include "views/components/AppServices.h"
#include "views/components/WallpaperListModel.h"
#include "views/components/WindowController.h"
#include "views/gallery/GalleryShellModel.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

QIRO_IMPORT_VIEW_MODULES

namespace {

// Every warning, critical message and QML error while an object lives.
class MessageCatcher
{
public:
    MessageCatcher()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&MessageCatcher::collect);
    }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

// The services of a run, in a throw-away home, installed for the views.
struct Services
{
    TempHome home;
    SystemPlatform platform;
    CatalogService catalog;
    WallpaperManager manager{WallpaperManager::Dependencies::of(platform)};
    UpdateController updates;

    Services() { AppServices::install({&catalog, &manager, &updates}); }
    ~Services() { AppServices::install({}); }
};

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

QStringList idsOf(const WallpaperListModel &model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row), WallpaperListModel::IDRole).toString());
    return ids;
}

// Initial values of the required properties of module types.
QVariantMap requiredProperties(const QString &type)
{
    if (type == QLatin1String("InteractiveButton"))
        return {{"hoverScale", 1.05}, {"pressScale", 0.965}, {"hoverBrightness", 0.085}};
    if (type == QLatin1String("CachedAsyncImage"))
        return {{"urlString", QString()}};
    return {};
}

} // namespace

class TestViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyModuleLoadsWithoutWarnings()
    {
        Services services;
        AppLocalization::shared().setLanguage(AppLanguage::en);
        QQmlEngine engine;
        engine.addImportPath(viewModulesImportPath);
        const QStringList uris = viewModuleURIs();
        QVERIFY(uris.contains("Qiro.Components") && uris.contains("Qiro.Gallery") && uris.contains("Qiro.Tray")
                && uris.contains("Qiro.Preview"));
        int loaded = 0;
        for (const QString &uri : uris) {
            const QString folder = QLatin1Char('/') + QString(uri).replace(QLatin1Char('.'), QLatin1Char('/'));
            QFile qmldir(QLatin1Char(':') + folder + QStringLiteral("/qmldir"));
            QVERIFY2(qmldir.open(QIODevice::ReadOnly), qPrintable(uri));
            // Type lines: "[singleton] Name version File.qml".
            for (const QString &line : QString::fromUtf8(qmldir.readAll()).split(QLatin1Char('\n'))) {
                QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (words.isEmpty() || !words.last().endsWith(QLatin1String(".qml")))
                    continue;
                const bool singleton = words.first() == QLatin1String("singleton");
                if (singleton)
                    words.removeFirst();
                const QString type = words.first();
                MessageCatcher catcher;
                std::unique_ptr<QObject> object;
                if (singleton) {
                    QQmlComponent probe(&engine);
                    probe.setData(QStringLiteral("import QtQml\nimport %1\nQtObject { property var probe: %2 }")
                                      .arg(uri, type)
                                      .toUtf8(),
                                  QUrl());
                    object.reset(probe.create());
                    QVERIFY2(object && object->property("probe").value<QObject *>(),
                             qPrintable(type + ": " + probe.errorString()));
                } else {
                    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:") + folder + '/' + words.last()));
                    object.reset(component.createWithInitialProperties(requiredProperties(type)));
                    QVERIFY2(object, qPrintable(type + ": " + component.errorString()));
                    if (auto *window = qobject_cast<QQuickWindow *>(object.get())) {
                        window->show();
                        QVERIFY(QTest::qWaitForWindowExposed(window));
                    }
                    QCoreApplication::processEvents();
                }
                object.reset();
                QVERIFY2(MessageCatcher::messages().isEmpty(),
                         qPrintable(uri + ' ' + type + ":\n" + MessageCatcher::messages().join('\n')));
                ++loaded;
            }
        }
        // Theme, L10n, InteractiveButton, CachedAsyncImage, the gallery window, the popover, the preview panel
        QVERIFY(loaded >= 7);
    }

    void listRowsChangeOnlyWhenIDsChange()
    {
        TempHome home;
        AppLocalization::shared().setLanguage(AppLanguage::zh);
        WallpaperListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        auto clear = [&] {
            inserted.clear();
            removed.clear();
            changed.clear();
        };

        model.setItems(items({"a", "b", "c"}));
        QCOMPARE(idsOf(model), QStringList({"a", "b", "c"}));
        QCOMPARE(model.count(), 3);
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
        grown.insert(1, item("x", "新"));
        model.setItems(grown);
        QCOMPARE(idsOf(model), QStringList({"a", "x", "b", "c"}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 1);
        QCOMPARE(inserted[0][2].toInt(), 1);
        QCOMPARE(removed.size() + changed.size(), 0);

        // Two ids gone: one stretch removed.
        clear();
        model.setItems(items({"a", "c"}));
        QCOMPARE(idsOf(model), QStringList({"a", "c"}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 0);

        // Flags and progress: dataChanged of their roles for their rows only.
        clear();
        model.setFavoriteIDs({"c"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{WallpaperListModel::IsFavoriteRole});
        QVERIFY(model.data(model.index(1), WallpaperListModel::IsFavoriteRole).toBool());
        QVERIFY(!model.data(model.index(0), WallpaperListModel::IsFavoriteRole).toBool());

        clear();
        model.setActiveID("a");
        model.setDownload("c", 0.25);
        QCOMPARE(changed.size(), 2);
        QVERIFY(model.data(model.index(0), WallpaperListModel::IsActiveRole).toBool());
        QVERIFY(model.data(model.index(1), WallpaperListModel::IsDownloadingRole).toBool());
        QCOMPARE(model.data(model.index(1), WallpaperListModel::DownloadProgressRole).toDouble(), 0.25);
        clear();
        model.setDownload(QString(), 0.9); // the download ended
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.data(model.index(1), WallpaperListModel::DownloadProgressRole).toDouble(), 0.0);

        // The language: the texts of every row, no rows.
        clear();
        AppLocalization::shared().setLanguage(AppLanguage::en);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 0);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(0), WallpaperListModel::TitleRole).toString(), QString("VOL · 标题 a (en)"));
        QCOMPARE(inserted.size() + removed.size() + reset.size(), 0);
    }

    void listFollowsTheStore()
    {
        Services services;
        WallpaperListModel model;
        model.setItems(items({"a", "b"}));
        model.followStore(services.manager);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        services.manager.toggleFavorite(model.items()[1]);
        QCOMPARE(changed.size(), 1);
        QVERIFY(model.data(model.index(1), WallpaperListModel::IsFavoriteRole).toBool());
        services.manager.setActiveWallpaperID(QStringLiteral("a"));
        QVERIFY(model.data(model.index(0), WallpaperListModel::IsActiveRole).toBool());
    }

    // Showing the gallery hands the visible catalog to the store, and so
    // does every change of the visible list; the store's cache inventory is
    // taken again with it.
    void galleryHandsTheCatalogToTheStore()
    {
        Services services;
        if (services.catalog.visibleWallpapers().isEmpty())
            QSKIP("the built-in catalog is not built");
        GalleryShellModel gallery;
        QVERIFY(services.manager.currentCatalog().isEmpty());
        QSignalSpy inventory(&services.manager, &WallpaperManager::cachedIDsChanged);
        gallery.viewShown();
        QCOMPARE(services.manager.currentCatalog(), services.catalog.visibleWallpapers());
        QCOMPARE(inventory.size(), 1);

        services.manager.setCurrentCatalog({});
        Q_EMIT services.catalog.visibleWallpapersChanged();
        QCOMPARE(services.manager.currentCatalog(), services.catalog.visibleWallpapers());
    }

    void windowControllerBuildsEachWindowOnce()
    {
        TempHome home;
        QFile file(home.filePath("Panel.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nWindow { width: 200; height: 100 }\n");
        file.close();

        QQmlEngine engine;
        WindowController windows(engine);
        QCOMPARE(WindowController::shared(), &windows);
        windows.addWindow("panel", QUrl::fromLocalFile(home.filePath("Panel.qml")));
        QCOMPARE(windows.window("unknown"), nullptr);
        QCOMPARE(windows.builtWindow("panel"), nullptr);

        // Raising a window that was never shown leaves it hidden.
        windows.raiseWindow("panel");
        QCOMPARE(windows.builtWindow("panel"), nullptr);

        WindowController::opener("panel")();
        QQuickWindow *panel = windows.builtWindow("panel");
        QVERIFY(panel && panel->isVisible());

        // Closed, then opened again: the same window.
        panel->close();
        windows.raiseWindow("panel");
        QVERIFY(!panel->isVisible());
        windows.openWindow("panel");
        QVERIFY(panel->isVisible());
        QCOMPARE(windows.window("panel"), panel);

        // A minimised window comes back restored.
        panel->setWindowStates(Qt::WindowMinimized);
        windows.raiseWindow("panel");
        QVERIFY(!(panel->windowStates() & Qt::WindowMinimized));

        // A file that does not build gives no window.
        windows.addWindow("broken", QUrl::fromLocalFile(home.filePath("Missing.qml")));
        QCOMPARE(windows.window("broken"), nullptr);
    }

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
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *button = window->findChild<QQuickItem *>("button");
        QVERIFY(button);
        // The springs come to rest at the scale.
        auto settlesAt = [button](double scale) {
            return QTest::qWaitFor([&] { return qAbs(button->scale() - scale) < 0.002; }, 3000);
        };

        QCOMPARE(button->scale(), 1.0);
        const QPoint centre(100, 60);
        QTest::mouseMove(window.get(), centre);
        QVERIFY2(settlesAt(1.1), qPrintable(QString::number(button->scale())));
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
        QVERIFY2(settlesAt(0.9), qPrintable(QString::number(button->scale())));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
        QVERIFY2(settlesAt(1.1), qPrintable(QString::number(button->scale())));

        // A disabled button neither grows nor shrinks.
        button->setEnabled(false);
        QVERIFY2(settlesAt(1.0), qPrintable(QString::number(button->scale())));
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre);
        QVERIFY2(settlesAt(1.0), qPrintable(QString::number(button->scale())));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre);
    }
};

QTEST_MAIN(TestViews)
#include "tst_views.moc"
