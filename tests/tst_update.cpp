// The update controller over the updater double, and our feed updater
// against loopback servers.
#include "core/AppVersion.h"
#include "core/Settings.h"
#include "doubles/FakeClock.h"
#include "doubles/FakeURLOpener.h"
#include "doubles/FakeUpdater.h"
#include "platform/Updater.h"
#include "services/UpdateController.h"
#include "support/CaptureServer.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stores the feed address under the key the feed updater reads. Callers make a TempHome first, so
// that the value lands in a throw-away settings file.
void configureFeed(const QUrl &url)
{
    Settings().setValue(QStringLiteral("config.updateFeedURL"), url.toString());
}

// Takes the first argument of the latest recorded signal. The spy must hold at least one signal,
// because last() on an empty list is not allowed; callers wait for the signal before they ask.
UpdateCheckResult resultOf(const QSignalSpy &spy)
{
    return spy.last().first().value<UpdateCheckResult>();
}

} // namespace

// Three layers are tested: UpdateController over FakeUpdater for wiring and event order,
// FeedUpdater against local servers for replies, limits and timing, and the static dialog texts.
// Where a test needs the updater after handing it over, it keeps a raw pointer; the controller
// owns the object, so that pointer is good just as long as the controller lives.
class TestUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installedLocation_data()
    {
        QTest::addColumn<QString>("applicationDir"); // below the temporary root
        QTest::addColumn<bool>("installed");
        QTest::newRow("build folder itself") << "build" << false;
        QTest::newRow("below the build folder") << "build/src/app" << false;
        // The link leads into the build folder, so its path has to be resolved before it is
        // compared.
        QTest::newRow("link into the build folder") << "link/src/app" << false;
        // "build2" begins with the text "build" but is a different folder, so a plain comparison
        // of the leading characters would give the wrong answer.
        QTest::newRow("name sharing a prefix") << "build2/bin" << true;
        QTest::newRow("elsewhere") << "opt/qiro/bin" << true;
    }

    void installedLocation()
    {
        QFETCH(QString, applicationDir);
        QFETCH(bool, installed);
        QTemporaryDir root;
        QDir(root.path()).mkpath("build/src/app");
        QDir(root.path()).mkpath("build2/bin");
        QDir(root.path()).mkpath("opt/qiro/bin");
        // With this link, link/src/app is the same directory as build/src/app, made above.
        QVERIFY(QFile::link(root.filePath("build"), root.filePath("link")));
        QCOMPARE(isInstalledLocation(root.filePath(applicationDir), root.filePath("build")), installed);
    }

    // Covers both ways the start is decided: by the default constructor, from where the program
    // runs, and by the explicit flag of the other constructor.
    void notStartedFromTheBuildTree()
    {
        TempHome home;
        // This test runs from the build tree.
        QVERIFY(!runsFromInstalledLocation());
        UpdateController controller;
        // Events are processed before the flag is read, because a change of canCheckForUpdates
        // reaches the controller through the event loop. Without that step a false value could
        // merely mean that the delivery is still waiting.
        QVERIFY(!controller.controller().isStarted());
        QCoreApplication::processEvents();
        QVERIFY(!controller.canCheckForUpdates());

        auto *fake = new FakeUpdater(true);
        UpdateController started(std::unique_ptr<Updater>(fake), true);
        QVERIFY(fake->isStarted());
        auto *idle = new FakeUpdater(true);
        UpdateController notStarted(std::unique_ptr<Updater>(idle), false);
        QVERIFY(!idle->isStarted());
        // The check action stays wired either way.
        notStarted.checkForUpdates();
        // The call reaches the updater although the controller was told not to start it.
        QCOMPARE(idle->checkCalls, 1);
    }

    // The controller compares with the updater's present value before it writes. The double counts
    // writes, which makes a needless one visible.
    void automaticSettingWritesOnlyWhenItDiffers()
    {
        auto *fake = new FakeUpdater(false, true);
        UpdateController controller(std::unique_ptr<Updater>(fake), true);
        QSignalSpy changed(&controller, &UpdateController::automaticallyChecksForUpdatesChanged);
        QVERIFY(controller.automaticallyChecksForUpdates());
        QCOMPARE(fake->automaticWrites, 0);

        // Starting from true, the calls true, false, false must give 0, 1 and again 1 writes, and
        // one changed signal in total.
        controller.setAutomaticallyChecksForUpdates(true);
        QCOMPARE(fake->automaticWrites, 0);
        controller.setAutomaticallyChecksForUpdates(false);
        QCOMPARE(fake->automaticWrites, 1);
        QVERIFY(!fake->automaticallyChecksForUpdates());
        controller.setAutomaticallyChecksForUpdates(false);
        QCOMPARE(fake->automaticWrites, 1);
        QCOMPARE(changed.size(), 1);

        // Our updater keeps the setting under its own key.
        TempHome home;
        // No key is stored yet and the setting reads as true. Setting true again therefore leaves
        // the key absent, and the first false creates it.
        UpdateController real(std::make_unique<FeedUpdater>(), false);
        QVERIFY(real.automaticallyChecksForUpdates());
        real.setAutomaticallyChecksForUpdates(true);
        QVERIFY(!Settings().contains(FeedUpdater::automaticChecksKey));
        real.setAutomaticallyChecksForUpdates(false);
        QCOMPARE(Settings().value(FeedUpdater::automaticChecksKey), QVariant(false));
        // A second updater starts from the stored value, which shows that the setting outlives the
        // object that wrote it.
        QVERIFY(!UpdateController(std::make_unique<FeedUpdater>(), false).automaticallyChecksForUpdates());
    }

    // The controller keeps its own copy of the updater's flag and refreshes it from a queued
    // delivery. Code that reads the flag straight after a change still sees the old value.
    void canCheckArrivesThroughTheEventLoop()
    {
        auto *fake = new FakeUpdater(true);
        UpdateController controller(std::unique_ptr<Updater>(fake), true);
        QSignalSpy changed(&controller, &UpdateController::canCheckForUpdatesChanged);
        // The double can check from the start, yet the controller says no until the event loop has
        // run once.
        QVERIFY(!controller.canCheckForUpdates());
        QTRY_VERIFY(controller.canCheckForUpdates());
        QCOMPARE(changed.size(), 1);

        fake->setCanCheck(false);
        QVERIFY(controller.canCheckForUpdates()); // not yet delivered
        QTRY_VERIFY(!controller.canCheckForUpdates());

        // A delivery queued for a controller that is gone is dropped.
        auto *gone = new UpdateController(std::make_unique<FakeUpdater>(true), true);
        // Deleted before its first delivery could arrive. Processing events afterwards gives that
        // delivery its chance to touch the dead controller, which would show as a crash.
        delete gone;
        QCoreApplication::processEvents();
    }

    // Each row pairs a status and body with the result expected from them. The outcome travels as
    // an int, and feedCheck converts the real outcome the same way before comparing.
    void feedCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QUrl>("page");
        using O = UpdateCheckResult::Outcome;
        const QUrl download("https://qiro.example/download");

        QTest::newRow("newer")
            << 200
            << QByteArray("{\"latestAppVersion\":\"1.10.0\",\"downloadPageURL\":\"https://qiro.example/download\"}")
            << int(O::updateAvailable) << "1.10.0" << download;
        // A page address with a scheme other than http or https is dropped, but the update itself
        // is still reported. The next rows expect the same for a script address and for no address
        // at all.
        QTest::newRow("newer, page not on the web")
            << 200 << QByteArray("{\"latestAppVersion\":\"9.0.0\",\"downloadPageURL\":\"file:///etc/passwd\"}")
            << int(O::updateAvailable) << "9.0.0" << QUrl();
        QTest::newRow("newer, script page")
            << 200 << QByteArray("{\"latestAppVersion\":\"9.0.0\",\"downloadPageURL\":\"javascript:alert(1)\"}")
            << int(O::updateAvailable) << "9.0.0" << QUrl();
        QTest::newRow("newer, no page") << 200 << QByteArray("{\"latestAppVersion\":\"9.0.0\"}")
                                        << int(O::updateAvailable) << "9.0.0" << QUrl();
        // The body is built from the running version, so this row stays true when the version
        // changes. An up-to-date result still carries the version that the feed named.
        QTest::newRow("same") << 200 << ("{\"latestAppVersion\":\"" + AppVersion::comparableCurrent().toUtf8() + "\"}")
                              << int(O::upToDate) << AppVersion::comparableCurrent() << QUrl();
        QTest::newRow("older") << 200 << QByteArray("{\"latestAppVersion\":\"0.9.12\"}") << int(O::upToDate) << "0.9.12"
                               << QUrl();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(O::failed) << "" << QUrl();
        QTest::newRow("no version") << 200 << QByteArray("{\"downloadPageURL\":\"https://x.example\"}")
                                    << int(O::failed) << "" << QUrl();
        QTest::newRow("version not text")
            << 200 << QByteArray("{\"latestAppVersion\":2}") << int(O::failed) << "" << QUrl();
        // The body alone would announce an update; the status 503 has to turn the result into a
        // failure.
        QTest::newRow("server error") << 503 << QByteArray("{\"latestAppVersion\":\"9.0.0\"}") << int(O::failed) << ""
                                      << QUrl();
    }

    // Runs one whole check over HTTP, from the stored feed address to the result signal of the
    // controller, and then makes sure that another check is possible.
    void feedCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, latest);
        QFETCH(QUrl, page);
        TempHome home;
        LoopbackServer server;
        // The handler refers to the row's status and body by reference, so both must stay alive
        // while the server answers. The route is added before the server starts.
        server.server().Get("/feed.json", [&](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content(body.toStdString(), "application/json");
        });
        server.start();
        configureFeed(server.url("/feed.json"));

        QNetworkAccessManager network;
        // The network manager is declared before the controller and so is destroyed after it,
        // which keeps it valid for the updater's whole life.
        auto *updater = new FeedUpdater(Clock::system(), &network);
        UpdateController controller(std::unique_ptr<Updater>(updater), true);
        QTRY_VERIFY(controller.canCheckForUpdates());
        QSignalSpy finished(&controller, &UpdateController::updateCheckFinished);
        controller.checkForUpdates();
        // Asked of the updater directly, because the controller's copy of the flag changes later,
        // through the event loop.
        QVERIFY(!updater->canCheckForUpdates()); // one check at a time
        // The spy's wait() counts signals that arrive after it begins, so this also relies on the
        // result not being sent from inside checkForUpdates.
        QVERIFY(finished.wait(5000));
        const UpdateCheckResult result = resultOf(finished);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.latestVersion, latest);
        QCOMPARE(result.pageURL, page);
        QCOMPARE(result.currentVersion, AppVersion::comparableCurrent());
        // Both sides are booleans: an error text must be present for a failure and absent for any
        // other outcome.
        QCOMPARE(result.errorText.isEmpty(), outcome != int(UpdateCheckResult::Outcome::failed));
        if (status != 200)
            QVERIFY(result.errorText.contains(QString::number(status)));
        // The text is meant for the user and must not show the server's address.
        QVERIFY(!result.errorText.contains("127.0.0.1"));
        QTRY_VERIFY(controller.canCheckForUpdates());
        // Closes connections that the manager keeps open for reuse, so that the server is not left
        // holding them when it stops.
        network.clearConnectionCache();
        server.stop();
    }

    // An empty address, a file address and text that is no address all leave the updater started
    // but unable to check. A check asked for by hand or in the background then ends without a
    // result signal.
    void noFeedNoCheck()
    {
        TempHome home;
        for (const QString &feed : {QString(), QString("file:///tmp/feed.json"), QString("not a url")}) {
            Settings().setValue("config.updateFeedURL", feed);
            auto *updater = new FeedUpdater;
            UpdateController controller(std::unique_ptr<Updater>(updater), true);
            QVERIFY(updater->isStarted());
            // Lets a queued change of the flag arrive, so that the false below is the settled
            // state.
            QCoreApplication::processEvents();
            QVERIFY(!controller.canCheckForUpdates());
            QSignalSpy finished(&controller, &UpdateController::updateCheckFinished);
            controller.checkForUpdates();
            QVERIFY(!updater->checkInBackgroundIfDue());
            QCoreApplication::processEvents();
            QVERIFY(finished.isEmpty());
        }
    }

    // Mode holds a CannedReply mode as an int, and -1 stands for an address that refuses
    // connections, where no reply is needed.
    void feedLimits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("silent") << int(CannedReply::Mode::stall) << QByteArray()
                                << "The update server did not answer in time.";
        QTest::newRow("trickling") << int(CannedReply::Mode::trickle) << QByteArray()
                                   << "The update server did not answer in time.";
        // The padding alone is kMaxFeedBytes long, so the JSON around it takes the body past the
        // limit. The content is otherwise well formed and names a newer version, which leaves the
        // size as the reason for the failure.
        QTest::newRow("too large") << int(CannedReply::Mode::answer)
                                   << QByteArray("{\"latestAppVersion\":\"9.0.0\",\"pad\":\"")
                                          + QByteArray(FeedUpdater::kMaxFeedBytes, 'x') + "\"}"
                                   << "The update information is not valid.";
        QTest::newRow("refused") << -1 << QByteArray() << "Could not reach the update server.";
    }

    void feedLimits()
    {
        QFETCH(int, mode);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        TempHome home;
        // The expected errors are English sentences, so the language is fixed before the updater
        // runs.
        Settings().setValue("appLanguage", "en");
        CaptureServer server;
        if (mode >= 0) {
            CannedReply reply;
            reply.mode = CannedReply::Mode(mode);
            reply.body = body;
            server.setDefaultReply(reply);
        }
        configureFeed(mode >= 0 ? server.url("/feed.json") : CaptureServer::refusingUrl("/feed.json"));
        auto *updater = new FeedUpdater;
        // Short limits let the two time-out rows finish well inside the five seconds allowed
        // below.
        updater->setTimeLimits(300, 700);
        UpdateController controller(std::unique_ptr<Updater>(updater), true);
        QSignalSpy finished(&controller, &UpdateController::updateCheckFinished);
        // Called without waiting for the controller's flag, unlike in feedCheck; the call goes to
        // the updater, which is already started.
        controller.checkForUpdates();
        QVERIFY(finished.wait(5000));
        QCOMPARE(int(resultOf(finished).outcome), int(UpdateCheckResult::Outcome::failed));
        QCOMPARE(resultOf(finished).errorText, error);
    }

    // Destroys an updater in the middle of a request. There is nothing to compare at the end: the
    // test passes when neither the open request nor a running timer reaches the deleted object.
    void destroyedDuringACheck()
    {
        TempHome home;
        CaptureServer server;
        CannedReply silent;
        silent.mode = CannedReply::Mode::trickle;
        server.setDefaultReply(silent);
        configureFeed(server.url("/feed.json"));
        QNetworkAccessManager network; // outlives the updater
        auto updater = std::make_unique<FeedUpdater>(Clock::system(), &network);
        updater->setTimeLimits(100, 200);
        updater->start();
        updater->checkForUpdates();
        // Waits until the request has arrived at the server, so that the reset really falls inside
        // a check.
        QTRY_COMPARE(server.requests.size(), 1);
        updater.reset();
        // Longer than both limits set above, 100 and 200 ms, so a timer left behind would go off
        // during this wait.
        QTest::qWait(300); // the limits would have fired by now
    }

    // Uses the updater without a controller and a clock moved by hand, so the one-day rule can be
    // tested to the second.
    void backgroundChecksAtMostDaily()
    {
        TempHome home;
        CaptureServer server;
        server.setDefaultReply({200, "{\"latestAppVersion\":\"0.0.1\"}"});
        configureFeed(server.url("/feed.json"));
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        FeedUpdater updater(clock);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);

        QVERIFY(!updater.checkInBackgroundIfDue()); // not started
        updater.start();
        QCoreApplication::processEvents();
        QVERIFY(server.requests.isEmpty()); // starting touches no network

        // With the setting off nothing is due, even though no check has been made yet. It is
        // turned on again for the rest of the test.
        updater.setAutomaticallyChecksForUpdates(false);
        QVERIFY(!updater.checkInBackgroundIfDue());
        updater.setAutomaticallyChecksForUpdates(true);

        QVERIFY(updater.checkInBackgroundIfDue());
        // The end of this check has to be seen through the flag, because an up-to-date result of a
        // background check sends no checkFinished. The three changes come from the start, the
        // beginning of the check and its end.
        QTRY_COMPARE(canCheck.size(), 3); // true, false while checking, true
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(finished.isEmpty()); // up to date: nothing to tell

        QVERIFY(!updater.checkInBackgroundIfDue());
        // One second short of a day, 86399 seconds, is still too early; the next second makes it
        // due.
        clock.advance(24 * 3600 - 1);
        QVERIFY(!updater.checkInBackgroundIfDue());
        clock.advance(1);
        server.setDefaultReply(
            {200, "{\"latestAppVersion\":\"99.0.0\",\"downloadPageURL\":\"https://qiro.example/\"}"});
        QVERIFY(updater.checkInBackgroundIfDue());
        QVERIFY(finished.wait(5000));
        QCOMPARE(resultOf(finished).outcome, UpdateCheckResult::Outcome::updateAvailable);
        // The second argument of checkFinished is false for this background check.
        QCOMPARE(finished.last().at(1).toBool(), false);
        QCOMPARE(server.requests.size(), 2);

        // The day counts from the last check of any kind, across restarts.
        clock.advance(12 * 3600);
        // Twelve hours after the last check a fresh updater must also refuse. It shares the clock
        // and the temporary home with the first one, so it can know the time of that check from
        // the stored settings alone.
        FeedUpdater restarted(clock);
        restarted.start();
        QVERIFY(!restarted.checkInBackgroundIfDue());
    }

    // The first half checks texts built from hand-made results, with true for English and false
    // for Chinese; the second half checks which addresses openPage lets through.
    void dialogAndPage()
    {
        UpdateCheckResult newer;
        newer.outcome = UpdateCheckResult::Outcome::updateAvailable;
        newer.currentVersion = "1.0.0";
        newer.latestVersion = "1.2.0";
        newer.pageURL = QUrl("https://qiro.example/download");

        const UpdateDialogContent en = UpdateController::dialogContent(newer, true);
        QCOMPARE(en.message, QString("Qiro 1.2.0 is available. You have 1.0.0."));
        QCOMPARE(en.openPageLabel, QString("Open Download Page"));
        QCOMPARE(en.pageURL, newer.pageURL);
        const UpdateDialogContent zh = UpdateController::dialogContent(newer, false);
        QCOMPARE(zh.title, QString("有新版本可用"));
        QCOMPARE(zh.openPageLabel, QString("打开下载页面"));

        newer.pageURL = QUrl();
        // Without a page address the dialog still announces the update but offers no button to
        // open a page.
        QVERIFY(!UpdateController::dialogContent(newer, true).offersPage());

        UpdateCheckResult current;
        current.outcome = UpdateCheckResult::Outcome::upToDate;
        current.currentVersion = "1.0.0";
        QCOMPARE(UpdateController::dialogContent(current, false).message, QString("Qiro 1.0.0 是目前的最新版本。"));
        QVERIFY(!UpdateController::dialogContent(current, true).offersPage());

        UpdateCheckResult failed;
        // The outcome is not set here, and the title expected below shows that a fresh result
        // counts as failed.
        failed.errorText = "Could not reach the update server.";
        QCOMPARE(UpdateController::dialogContent(failed, true).message, failed.errorText);
        QCOMPARE(UpdateController::dialogContent(failed, true).title, QString("Update Check Failed"));

        auto opener = std::make_unique<FakeURLOpener>();
        // The reference is taken before the opener is moved into the controller. The move hands
        // over the pointer and leaves the object where it is, so the list can be read as long as
        // the controller lives.
        const QList<QUrl> &opened = opener->opened;
        UpdateController controller(std::make_unique<FakeUpdater>(), false, std::move(opener));
        QVERIFY(controller.openPage(QUrl("https://qiro.example/download")));
        QVERIFY(controller.openPage(QUrl("http://qiro.example/")));
        QVERIFY(!controller.openPage(QUrl("file:///etc/passwd")));
        QVERIFY(!controller.openPage(QUrl("javascript:alert(1)")));
        // The scheme is acceptable here, but an address without a host is refused too.
        QVERIFY(!controller.openPage(QUrl("https:///nohost")));
        QVERIFY(!controller.openPage(QUrl()));
        // Two of the six addresses reached the opener, so the refused ones were stopped in the
        // controller.
        QCOMPARE(opened.size(), 2);
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
