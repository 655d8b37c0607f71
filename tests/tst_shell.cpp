// The application shell: the delegate's reopen, the launch event, the
// single-instance socket, and the application object's windows, tray command
// and QML views (offscreen).
#include "AnalyticsService.h"
#include "AppEnvironment.h"
#include "AppLocalization.h"
#include "CaptureServer.h"
#include "PopoverModel.h"
#include "QiroApp.h"
#include "QiroAppDelegate.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "TempHome.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

namespace {

QStringList warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(message);
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reopenRestoresTheGalleryThenRunsTheStoredAction()
    {
        {
            // No gallery and no stored action: harmless.
            QiroAppDelegate delegate;
            delegate.applicationWillFinishLaunching();
            QCOMPARE(QiroAppDelegate::shared(), &delegate);
            QVERIFY(delegate.applicationShouldHandleReopen());
        }

        TempHome home;
        QiroApp app({});
        QQuickWindow *gallery = app.galleryWindow();
        QVERIFY(gallery);
        gallery->setWindowStates(Qt::WindowMinimized);
        int opened = 0;
        app.delegate().openGalleryWindow = [&] {
            // The window is restored before the stored action runs.
            QVERIFY(!(gallery->windowStates() & Qt::WindowMinimized));
            ++opened;
        };
        app.delegate().reopenGallery();
        QCOMPARE(opened, 1);

        // A closed gallery is not brought back by the delegate itself; the
        // stored action still runs.
        gallery->close();
        app.delegate().reopenGallery();
        QCOMPARE(opened, 2);
        QVERIFY(!gallery->isVisible());
    }

    void launchEventCarriesTheStoredEngine_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("engine");
        QTest::newRow("absent") << QVariant() << "macos_native";
        QTest::newRow("app clock") << QVariant("app_clock") << "app_clock";
        QTest::newRow("any text as stored") << QVariant("something") << "something";
        QTest::newRow("not a text") << QVariant(3) << "macos_native";
    }
    void launchEventCarriesTheStoredEngine()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, engine);
        TempHome home;
        if (stored.isValid())
            Settings().setValue("engineMode_v2", stored);
        QCOMPARE(QiroAppDelegate::launchEngineMode(), engine);
    }

    void launchEventIsSent()
    {
        if (AppEnvironment::isDev())
            QSKIP("the development build sends no usage events");
        TempHome home;
        CaptureServer collector;
        Settings().setValue(AnalyticsService::endpointKey, collector.url("/api/send").toString());
        Settings().setValue("engineMode_v2", "app_clock");
        QiroAppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        QTRY_COMPARE(collector.requests.size(), 1);
        const QJsonObject payload =
            QJsonDocument::fromJson(collector.requests[0].body).object().value("payload").toObject();
        QCOMPARE(payload.value("name").toString(), QString("app_launch"));
        QCOMPARE(payload.value("data").toObject().value("engine_mode").toString(), QString("app_clock"));
    }

    void secondLaunchAsksTheFirstToReopen()
    {
        TempHome home;
        const QString path = home.filePath("qiro.sock");
        SingleInstance first(path);
        QVERIFY(!first.notifyRunningInstance()); // nobody runs yet
        QVERIFY(first.listen());
        QVERIFY(QFileInfo(path).permissions() & QFile::ReadOwner);
        QVERIFY(!(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther)));

        QSignalSpy reopen(&first, &SingleInstance::reopenRequested);
        QFuture<bool> second = QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); });
        QVERIFY(reopen.wait(5000));
        second.waitForFinished();
        QVERIFY(second.result());
    }

    void lateStarterLeavesTheRunningCopyAlone()
    {
        // Two launches at once: both find nobody, then one listens first. The
        // other must not take over its address.
        TempHome home;
        const QString path = home.filePath("qiro.sock");
        SingleInstance first(path);
        SingleInstance second(path);
        QVERIFY(!first.notifyRunningInstance());
        QVERIFY(!second.notifyRunningInstance());
        QVERIFY(first.listen());
        QVERIFY(!second.listen());
        QVERIFY(second.isHeldElsewhere());

        // A later launch still reaches the first copy.
        QSignalSpy firstReopen(&first, &SingleInstance::reopenRequested);
        QSignalSpy secondReopen(&second, &SingleInstance::reopenRequested);
        QFuture<bool> third = QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); });
        QVERIFY(firstReopen.wait(5000));
        third.waitForFinished();
        QVERIFY(third.result());
        QCOMPARE(secondReopen.size(), 0);
    }

    void staleSocketIsReplaced()
    {
        TempHome home;
        const QString path = home.filePath("stale.sock");
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(path);
        QVERIFY(!instance.notifyRunningInstance());
        QVERIFY(instance.listen());
    }

    void applicationWindowsAndTray()
    {
        TempHome home;
        AppLocalization::shared().setLanguage(AppLanguage::en);
        warnings.clear();
        const auto previous = qInstallMessageHandler(collectWarnings);
        {
            QiroApp app({});
            QQuickWindow *gallery = app.galleryWindow();
            QVERIFY(gallery);
            QCOMPARE(gallery->objectName(), QString("gallery"));
            QCOMPARE(gallery->title(), QString("Qiro"));
            QCOMPARE(gallery->minimumSize(), QSize(960, 680));
            QCOMPARE(gallery->size(), QSize(1140, 760));
            QVERIFY(gallery->isVisible());

            // Showing the gallery registered the action that opens it.
            QVERIFY(QiroAppDelegate::shared());
            QTRY_VERIFY(bool(QiroAppDelegate::shared()->openGalleryWindow));
            gallery->close();
            QVERIFY(!gallery->isVisible());
            QiroAppDelegate::shared()->reopenGallery();
            QVERIFY(gallery->isVisible());
            QCOMPARE(app.galleryWindow(), gallery); // the same window, never a second

            // The update command: disabled while no check is possible, and
            // re-titled when the language changes.
            QAction *check = app.checkForUpdatesAction();
            QCOMPARE(check->text(), QString("Check for Updates…"));
            QVERIFY(!check->isEnabled());
            AppLocalization::shared().setLanguage(AppLanguage::zh);
            QCOMPARE(check->text(), QString("检查更新…"));

            // The tray click shows the popover, a second one hides it.
            app.togglePopover();
            QQuickWindow *popover = app.popoverWindow();
            QVERIFY(popover);
            QVERIFY(popover->isVisible());
            QVERIFY(popover->title() != "Qiro" && !popover->objectName().contains("gallery"));

            // Its texts follow the language.
            auto text = [popover](const char *name) {
                QObject *button = popover->findChild<QObject *>(name);
                return button ? button->property("text").toString() : QString();
            };
            QCOMPARE(text("openGallery"), QString("打开画廊"));
            QCOMPARE(text("quit"), QString("退出 Qiro"));
            AppLocalization::shared().setLanguage(AppLanguage::en);
            QCOMPARE(text("openGallery"), QString("Open Gallery"));
            QCOMPARE(text("quit"), QString("Quit"));

            // Its Open Gallery brings a closed gallery back: the same window.
            gallery->close();
            auto *model = popover->findChild<PopoverModel *>();
            QVERIFY(model);
            model->openGallery();
            QVERIFY(gallery->isVisible());
            QCOMPARE(app.galleryWindow(), gallery);

            app.togglePopover();
            QVERIFY(!popover->isVisible());

            // A click on the tray icon first takes the focus from an open
            // popover, which closes itself; that click must not reopen it.
            QTest::qWait(350);
            app.togglePopover();
            QVERIFY(popover->isVisible());
            popover->hide(); // as when it loses the focus
            app.togglePopover();
            QVERIFY(!popover->isVisible());
        }
        qInstallMessageHandler(previous);
        const QStringList qmlWarnings = warnings.filter(".qml");
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    void popoverOpensTheGalleryThroughTheDelegate()
    {
        TempHome home;
        PopoverModel popover;
        QCOMPARE(popover.currentTitle(), QString()); // nothing applied

        QiroAppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        int stale = 0;
        delegate.openGalleryWindow = [&] { ++stale; };
        popover.openGallery();
        // The popover replaced the stored action with its own before reopening.
        QCOMPARE(stale, 0);
        QVERIFY(bool(delegate.openGalleryWindow));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
