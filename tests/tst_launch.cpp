// Qiro as a desktop program: the command lines of qiro and qiro-tool, Ctrl+Q
// from every window, the window icon, and the gallery's one-time note where
// no tray host shows the tray icon (offscreen).
#include "app/QiroApp.h"
#include "app/QuitShortcut.h"
#include "app/SceneGraphChoice.h"
#include "app/StartupFeedback.h"
#include "app/TrayPresence.h"
#include "core/AppLocalization.h"
#include "doubles/FakeClock.h"
#include "doubles/FakeScheduler.h"
#include "engine/WallpaperManager.h"
#include "support/TempHome.h"
#include "support/TestTime.h"
#include "support/ToolRun.h"
#include "support/VirtualScreen.h"
#include "views/gallery/GalleryViewModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <memory>

// Exercises the start and the end of the programs at three depths. Some tests run the built qiro
// and qiro-tool through runToolAt and judge them by exit status and output; others build a QiroApp
// in this process and drive its windows; the rest call one helper class directly. A method ending
// in _data fills a table, and Qt Test runs the test of the same name once per row, with QFETCH
// reading the columns. Where a test uses TempHome, it comes before the app or program, which then
// finds that home when it starts. Tests that need an X server start Xvfb through VirtualScreen and
// skip without it.
class TestLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows come in two kinds: status 0 with the expected text on stdout and no usage on stderr, or
    // status 2 with the usage on stderr and none on stdout. The texts are fragments matched by
    // case, so qiro's "Usage:" and qiro-tool's "usage:" are not interchangeable.
    void commandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // What stdout, and stderr, must hold ("": no usage there; Qt may
        // still warn on stderr).
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        // These macros must expand to string literals, because QStringLiteral pastes a prefix onto
        // them.
        const QString qiro = QStringLiteral(QIRO_APP_PATH), tool = QStringLiteral(QIRO_TOOL_PATH);
        const QString version = QStringLiteral(QIRO_VERSION);
        QTest::newRow("qiro --help") << qiro << QStringList{"--help"} << 0 << "--screenshot"
                                     << "";
        QTest::newRow("qiro -h") << qiro << QStringList{"-h"} << 0 << "Usage:"
                                 << "";
        // The + binds tighter than <<, so name and version reach the column as one string.
        QTest::newRow("qiro --version") << qiro << QStringList{"--version"} << 0 << "Qiro " + version << "";
        QTest::newRow("qiro unknown option") << qiro << QStringList{"--no-such-option"} << 2 << ""
                                             << "Usage:";
        QTest::newRow("qiro stray argument") << qiro << QStringList{"gallery"} << 2 << ""
                                             << "Usage:";
        QTest::newRow("qiro bad value") << qiro << QStringList{"--window-size", "big"} << 2 << ""
                                        << "Usage:";
        QTest::newRow("qiro-tool --help") << tool << QStringList{"--help"} << 0 << "settings get"
                                          << "";
        QTest::newRow("qiro-tool -h") << tool << QStringList{"-h"} << 0 << "usage: qiro-tool"
                                      << "";
        QTest::newRow("qiro-tool help") << tool << QStringList{"help"} << 0 << "rotate-now"
                                        << "";
        QTest::newRow("qiro-tool help COMMAND")
            << tool << QStringList{"help", "settings", "get"} << 0 << "usage: qiro-tool settings get"
            << "";
        QTest::newRow("qiro-tool COMMAND --help")
            << tool << QStringList{"desktop", "set", "--help"} << 0 << "usage: qiro-tool desktop set"
            << "";
        QTest::newRow("qiro-tool --version") << tool << QStringList{"--version"} << 0 << "qiro-tool " + version << "";
        QTest::newRow("qiro-tool unknown command") << tool << QStringList{"frobnicate"} << 2 << ""
                                                   << "usage:";
        QTest::newRow("qiro-tool unknown option") << tool << QStringList{"--frobnicate"} << 2 << ""
                                                  << "usage:";
        QTest::newRow("qiro-tool help of nothing") << tool << QStringList{"help", "frobnicate"} << 2 << ""
                                                   << "usage:";
        // Naming no command counts as a mistake, not as a request for help: status 2, usage on
        // stderr.
        QTest::newRow("qiro-tool no command") << tool << QStringList{} << 2 << ""
                                              << "usage:";
    }

    void commandLine()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TempHome home;
        const ToolRun run = runToolAt(program, args);
        // The status is checked first and its failure prints stderr, which usually explains a
        // program that did not run as meant.
        QVERIFY2(run.status == status, qPrintable(QString("status %1\n%2").arg(run.status).arg(run.err)));
        // An empty expectation turns the check round: the stream may hold text, but no "usage:" in
        // any case. For qiro --no-such-option, stderr must contain "Usage:" while stdout must not,
        // so a usage text printed to both streams fails the row.
        auto holds = [](const QString &stream, const QString &expected) {
            return expected.isEmpty() ? !stream.contains(QLatin1String("usage:"), Qt::CaseInsensitive)
                                      : stream.contains(expected);
        };
        QVERIFY2(holds(run.out, out), qPrintable("stdout: " + run.out));
        QVERIFY2(holds(run.err, err), qPrintable("stderr: " + run.err));
        // Help for one command names that command only.
        if (QTest::currentDataTag() == QLatin1String("qiro-tool help COMMAND"))
            QVERIFY(!run.out.contains("settings set"));
    }

    // Each value is the window's ID, which the test uses both to pick the way to open it and to
    // look it up afterwards.
    void ctrlQQuitsFromEveryWindow_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("gallery") << WindowController::galleryID;
        QTest::newRow("settings") << WindowController::settingsID;
        QTest::newRow("social") << WindowController::socialID;
        QTest::newRow("rules") << WindowController::rulesID;
        QTest::newRow("popover") << WindowController::popoverID;
    }

    // Opens the row's window the way the app does, then sends the keys from inside a running event
    // loop and checks how that loop ends.
    void ctrlQQuitsFromEveryWindow()
    {
        QFETCH(QString, window);
        TempHome home;
        QiroApp app({});
        // Needed for more than the gallery row: the settings and social windows are opened by
        // setting flags on this view model.
        auto *gallery = qobject_cast<GalleryViewModel *>(app.windows().model(WindowController::galleryID));
        QVERIFY(gallery);
        // The gallery row has no branch here, because that window is expected to open with the
        // app.
        if (window == WindowController::settingsID)
            gallery->setShowSettings(true);
        else if (window == WindowController::socialID)
            gallery->setShowSocialSheet(true);
        else if (window == WindowController::rulesID)
            app.windows().requestRules();
        else if (window == WindowController::popoverID)
            app.togglePopover();
        // builtWindow may still be null here, so the pointer is tested before isVisible in the
        // same expression. QTRY_VERIFY repeats the whole expression while events run, until it
        // holds or times out.
        QTRY_VERIFY(app.windows().builtWindow(window) && app.windows().builtWindow(window)->isVisible());
        QQuickWindow *target = app.windows().builtWindow(window);
        // It carries the application's icon.
        QVERIFY(!target->icon().isNull());

        // Other keys with Control pass on; Ctrl+Q ends the event loop as the
        // popover's Quit does.
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        // exec() blocks, so the key presses must be queued before it. A zero timeout fires as soon
        // as the loop runs.
        QTimer keys;
        keys.setSingleShot(true);
        // With target as the context object, the connection goes away if the window is destroyed
        // first, so the lambda cannot use a dead pointer.
        connect(&keys, &QTimer::timeout, target, [target] {
            QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
        });
        // Without this limit a key that fails to quit would hang the test. Exit code 3 differs
        // from the 0 of a normal quit, so the comparison below fails instead.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        keys.start(0);
        giveUp.start(scaledMs(10000));
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(aboutToQuit.size(), 1);
    }

    // Control must be the only modifier: adding Shift, or using Alt in its place, does not quit.
    // Key and modifiers travel as plain ints and are turned back into Qt types in the test.
    void quitKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("quits");
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
        QTest::newRow("Q") << int(Qt::Key_Q) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Shift+Q") << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Alt+Q") << int(Qt::Key_Q) << int(Qt::AltModifier) << false;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
    }

    // Asks the key test directly with a hand-made event, so neither a window nor an event loop
    // takes part.
    void quitKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, quits);
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QuitShortcut::isQuitKey(event), quits);
    }

    void windowsCarryTheIcon()
    {
        TempHome home;
        QiroApp app({});
        const QIcon icon = QGuiApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // QIcon may return a pixmap smaller than asked for, so the size is settled first. The
        // pixel positions below rely on it: (24, 24) is the middle only of a 48 by 48 picture.
        QCOMPARE(icon.pixmap(48).size(), QSize(48, 48));
        // The mark: opaque in its middle, see-through in its corners.
        const QImage picture = icon.pixmap(48).toImage();
        QCOMPARE(qAlpha(picture.pixel(24, 24)), 255);
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    }

    // Offscreen there is no tray host: the gallery says so once, in the
    // interface language, and says it again in no later window.
    void galleryTellsOnceWhenThereIsNoTray_data()
    {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("en") << AppLanguage::en;
        QTest::newRow("zh") << AppLanguage::zh;
    }

    void galleryTellsOnceWhenThereIsNoTray()
    {
        QFETCH(AppLanguage, language);
        // The note depends on the tray being absent, so a session that has one cannot show this
        // behaviour.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this session has a tray host");
        TempHome home;
        // Set before the app is built, so that a note raised during launch is already in the row's
        // language.
        AppLocalization::shared().setLanguage(language);
        QiroApp app({});
        QVERIFY(app.galleryWindow() && app.galleryWindow()->isVisible());
        const QString message = QiroApp::trayMissingMessage(language == AppLanguage::en);
        QVERIFY(message.contains("Ctrl+Q"));
        // A missing toast reads as an empty string, which cannot pass for the message, since that
        // was just shown to contain "Ctrl+Q".
        QTRY_COMPARE(app.manager().statusToast().value_or(QString()), message);
        QVERIFY(!app.manager().statusToastIsError());
        // The manager holding the message is not enough; the gallery's own text item must show it
        // too. The item is found by its object name, so renaming it breaks this test.
        QObject *text = app.galleryWindow()->findChild<QObject *>("toastText");
        QVERIFY(text);
        QTRY_COMPARE(text->property("text").toString(), message);

        // A later gallery, or the tray host going again, says nothing more.
        app.manager().showToast(QString("other"));
        // The old window must be gone before the reopen, or the visible window found afterwards
        // could be the first one.
        app.galleryWindow()->close();
        QTRY_VERIFY(!app.galleryWindow());
        app.delegate().applicationShouldHandleReopen();
        QTRY_VERIFY(app.galleryWindow() && app.galleryWindow()->isVisible());
        // Emitted by hand to stand for the host disappearing, as there is none here to take away.
        Q_EMIT app.trayPresence().missing();
        // The toast "other" serves as a marker: had the second gallery or the signal repeated the
        // note, it would have been replaced.
        QCOMPARE(app.manager().statusToast().value_or(QString()), QString("other"));
    }

    // A plain id goes in unquoted. The second id, a b"c\d once C++ escapes are read, must be
    // wrapped in quotes with a backslash before its quote and its backslash: "a b\"c\\d".
    void startupFeedbackRemoveMessage_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("gnome-shell-1234-host-qiro-0_TIME98765")
                               << QByteArray("remove: ID=gnome-shell-1234-host-qiro-0_TIME98765");
        QTest::newRow("blank, quote and backslash")
            << QByteArray("a b\"c\\d") << QByteArray("remove: ID=\"a b\\\"c\\\\d\"");
    }

    void startupFeedbackRemoveMessage()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, message);
        QCOMPARE(StartupFeedback::removeMessage(id), message);
    }

    // A launch that hands over ends the launcher's feedback: the root
    // window hears the whole message, in 20-byte pieces.
    void startupFeedbackReachesTheRootWindow()
    {
        VirtualScreen screen;
        // The executable is looked for first, so start() is not tried on a machine without Xvfb.
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || !screen.start())
            QSKIP("no Xvfb");
        const QByteArray display = screen.display().toLatin1();
        using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
        // Two separate clients, so the message has to travel through the server to be heard. Both
        // are declared after the screen and therefore disconnect before it is destroyed.
        Connection listener(xcb_connect(display.constData(), nullptr), &xcb_disconnect);
        Connection launcher(xcb_connect(display.constData(), nullptr), &xcb_disconnect);
        // xcb_connect returns a non-null connection even when it fails, so only this call reveals
        // an error.
        QVERIFY(!xcb_connection_has_error(listener.get()) && !xcb_connection_has_error(launcher.get()));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(listener.get())).data->root;
        // Startup notification messages are sent to the root window under the property change
        // mask, so a client that has not selected it hears nothing.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Checking the request waits for the server to handle it, so the listener is registered
        // before the launcher sends anything.
        xcb_request_check(listener.get(),
                          xcb_change_window_attributes_checked(listener.get(), root, XCB_CW_EVENT_MASK, &mask));

        // This 45-byte id has blanks and so needs quotes: 11 bytes of "remove: ID=", 2 quotes and
        // the id make 58, or 59 with the closing zero. That takes three messages, carrying 20, 20
        // and 19 bytes.
        const QByteArray id("kde-launch-4242-qiro_TIME123456789 with blank");
        QVERIFY(StartupFeedback::end(launcher.get(), id));
        QByteArray heard;
        QElapsedTimer waited;
        waited.start();
        // The zero byte marks the end of the text; the time limit covers a message that never
        // completes.
        while (!heard.endsWith('\0') && waited.elapsed() < scaledMs(5000)) {
            // The poll returns at once, with null when nothing has arrived. Events are allocated
            // with malloc, hence free as the deleter.
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(listener.get()), &free);
            if (!event) {
                QTest::qWait(10);
                continue;
            }
            // The top bit is set on events that another client sent. A client message, type 33,
            // then arrives as 161, and the mask brings it back to 33.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
            const QByteArray piece(reinterpret_cast<const char *>(message->data.data8), 20);
            // Keeps the piece up to and including its zero and drops the padding. In the third
            // piece the zero is at index 18, so 19 bytes are kept; a piece without a zero is kept
            // whole.
            heard += piece.left(piece.indexOf('\0') < 0 ? 20 : piece.indexOf('\0') + 1);
        }
        QCOMPARE(heard, StartupFeedback::removeMessage(id) + '\0');
        // An empty id names no launch to end, so the call must report false.
        QVERIFY(!StartupFeedback::end(launcher.get(), QByteArray()));
    }

    // The scene graph's OpenGL probe runs in a child forked at start; its
    // answer stands only for the display the application drew on, else the
    // probe is made in the program; a forced choice probes nothing.
    void sceneGraphProbeAnswersForTheDisplayDrawnOn_data()
    {
        QTest::addColumn<bool>("otherDisplayInEnvironment"); // -display names the screen
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("probed");
        QTest::addColumn<QString>("platform");       // QT_QPA_PLATFORM
        QTest::addColumn<QString>("waylandDisplay"); // WAYLAND_DISPLAY
        QTest::newRow("DISPLAY") << false << ""
                                 << "probed in a child process"
                                 << "xcb"
                                 << "";
        // Here DISPLAY names a second server while the program draws on the one given by -display,
        // so the child's answer is for the wrong display.
        QTest::newRow("-display elsewhere") << true << ""
                                            << "probed in this process"
                                            << "xcb"
                                            << "";
        QTest::newRow("forced software") << false << "software"
                                         << "not probed"
                                         << "xcb"
                                         << "";
        // DISPLAY beside a Wayland display names Xwayland, which Qt may not
        // draw on: no child goes to wake it.
        QTest::newRow("Wayland beside") << false << ""
                                        << "probed in this process"
                                        << ""
                                        << "wayland-qiro-absent";
        // Forcing xcb settles that Qt draws on DISPLAY, so the child's answer counts although a
        // Wayland display is named.
        QTest::newRow("xcb forced beside Wayland") << false << ""
                                                   << "probed in a child process"
                                                   << "xcb"
                                                   << "wayland-qiro-absent";
    }

    // Runs the real program against a prepared home and environment, then reads its choice from
    // the one log line it writes about the scene graph.
    void sceneGraphProbeAnswersForTheDisplayDrawnOn()
    {
        QFETCH(bool, otherDisplayInEnvironment);
        QFETCH(QString, setting);
        QFETCH(QString, probed);
        QFETCH(QString, platform);
        QFETCH(QString, waylandDisplay);
        VirtualScreen screen;
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || !screen.start())
            QSKIP("no Xvfb");
        TempHome home;
        QDir(home.path()).mkpath(".config/qiro");
        QDir(home.path()).mkpath("runtime");
        // XDG_RUNTIME_DIR must belong to the user alone; Qt complains about a directory with wider
        // permissions.
        QFile::setPermissions(home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // An empty setting leaves the sceneGraph key out altogether, so the program chooses for
        // itself.
        const QString settings =
            setting.isEmpty()
                ? QStringLiteral(R"({"config.desktopBackend": "recording"})")
                : QStringLiteral(R"({"config.desktopBackend": "recording", "config.sceneGraph": "%1"})").arg(setting);
        // The same settings go under both names, so the run finds them whichever of the two ids it
        // uses.
        for (const char *id : {"com.qiro.wallpaper", "com.qiro.wallpaper.dev"}) {
            QFile file(home.filePath(".config/qiro/" + QString::fromLatin1(id) + ".json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings.toUtf8());
        }
        // Makes the program end by itself, which is what allows a status of 0 to be expected.
        QStringList args{"--quit-after", "1500"};
        if (otherDisplayInEnvironment)
            args << "-display" << screen.display();
        // The child asks the display DISPLAY names: another server's.
        VirtualScreen other;
        if (otherDisplayInEnvironment)
            QVERIFY(other.start());
        // The empty entries keep values from the surrounding session from steering the choice. The
        // logging rule turns on the info message that is matched below.
        const QHash<QString, QString> env{{"DISPLAY", otherDisplayInEnvironment ? other.display() : screen.display()},
                                          {"QT_QPA_PLATFORM", platform},
                                          {"QT_QUICK_BACKEND", ""},
                                          {"WAYLAND_DISPLAY", waylandDisplay},
                                          {"XDG_SESSION_TYPE", ""},
                                          {"XDG_RUNTIME_DIR", home.filePath("runtime")},
                                          {"QT_LOGGING_RULES", "qiro.app.info=true"}};
        const ToolRun run = runToolAt(QStringLiteral(QIRO_APP_PATH), args, env);
        QCOMPARE(run.status, 0);
        // Captures, in order, the chosen scene graph, the renderer's name between the quotes,
        // which may be empty, and where the probe was made.
        static const QRegularExpression line(QStringLiteral("scene graph: (\\S+) - OpenGL renderer \"([^\"]*)\" (.*)"));
        const QRegularExpressionMatch chosen = line.match(run.err);
        QVERIFY2(chosen.hasMatch(), qPrintable(run.err));
        QCOMPARE(chosen.captured(3).trimmed(), probed);
        if (setting.isEmpty()) {
            // Xvfb's OpenGL is Mesa's software rasteriser, where there is one.
            const QString renderer = chosen.captured(2);
            // No renderer means no usable OpenGL, and a software rasteriser gains nothing over
            // Qt's own, so both call for "software"; another renderer calls for "opengl". The
            // expected value follows the reported name, so the test suits machines with and
            // without Mesa.
            QCOMPARE(chosen.captured(1), renderer.isEmpty() || SceneGraphChoice::isSoftwareRasteriser(renderer)
                                             ? QStringLiteral("software")
                                             : QStringLiteral("opengl"));
        } else {
            // Nothing was probed, so no renderer is known and the setting itself must be the
            // choice.
            QCOMPARE(chosen.captured(2), QString());
            QCOMPARE(chosen.captured(1), setting);
        }
    }

    // A host that goes away is told each time; one that stays is not.
    void trayHostGoingAwayIsTold()
    {
        // Time moves only through advance(), so whole check intervals pass without waiting.
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        FakeScheduler scheduler(clock);
        bool host = true;
        // The lambda reads host by reference, so changing the variable changes what the next check
        // sees.
        TrayPresence presence(scheduler, [&host] { return host; });
        QSignalSpy missing(&presence, &TrayPresence::missing);
        presence.start();
        QCOMPARE(missing.size(), 0);
        scheduler.advance(TrayPresence::kCheckIntervalMs);
        QCOMPARE(missing.size(), 0);
        host = false;
        // The loss is noticed at the next check, not when it happens.
        scheduler.advance(TrayPresence::kCheckIntervalMs);
        QCOMPARE(missing.size(), 1);
        QVERIFY(!presence.isAvailable());
        // Three more checks with the host still away add no signal: it is the change from present
        // to absent that counts, not each failed check.
        scheduler.advance(3 * TrayPresence::kCheckIntervalMs);
        QCOMPARE(missing.size(), 1);
        // The host's return makes the next loss news again, which brings the count to 2.
        host = true;
        scheduler.advance(TrayPresence::kCheckIntervalMs);
        QVERIFY(presence.isAvailable());
        host = false;
        scheduler.advance(TrayPresence::kCheckIntervalMs);
        QCOMPARE(missing.size(), 2);

        // None at start: told at once.
        TrayPresence none(scheduler, [] { return false; });
        // The spy must be connected before start(), which emits the signal before it returns.
        QSignalSpy noneMissing(&none, &TrayPresence::missing);
        none.start();
        QCOMPARE(noneMissing.size(), 1);
    }
};

// With Qt Widgets this creates a QApplication, which QSystemTrayIcon needs. That one object serves
// the whole run, while each test builds and destroys its own QiroApp.
QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
