// The application shell: the delegate's reopen, the launch event, the
// single-instance socket, and the application object's windows, tray command
// and QML views (offscreen).
#include "app/QiroApp.h"
#include "app/SceneGraphChoice.h"
#include "app/SingleInstance.h"
#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/Clock.h"
#include "core/Scheduler.h"
#include "core/Settings.h"
#include "engine/WallpaperManager.h"
#include "platform/SystemPlatform.h"
#include "platform/URLOpener.h"
#include "services/AnalyticsService.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"
#include "support/CaptureServer.h"
#include "support/TempHome.h"
#include "views/components/QiroAppDelegate.h"
#include "views/components/WallpaperTitle.h"
#include "views/gallery/GalleryViewModel.h"
#include "views/tray/PopoverModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Filled by collectWarnings while that handler is installed. applicationWindowsAndTray clears it
// first and reads it after putting the old handler back. It sits at file scope because a Qt
// message handler is a plain function pointer and cannot capture a local list.
QStringList warnings;

// Takes the place of the default handler without passing messages on, so nothing is printed while
// it is installed.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info messages are dropped; warnings and anything more severe are kept.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.append(message);
}

// Sets an environment variable for the object's lifetime.
class ScopedVariable
{
public:
    // A null `value` unsets the variable for the lifetime, while an empty but non-null one sets it
    // to empty text. The old state is read in the initialiser list, before the body changes
    // anything.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Scopes nest: an inner object puts back what the outer one had set, as the token loop in
    // secondLaunchAsksTheFirstToReopen relies on.
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char *m_name;
    // Tells a variable that was unset from one that was set to empty text, so that the destructor
    // restores the right one of the two.
    bool m_wasSet;
    QByteArray m_saved;
};

// A folder below `base` whose path is `length` characters long, with `mode`.
QString folderOfLength(const QString &base, int length, QFile::Permissions mode)
{
    // The slash and the run of 'r' fill up what `base` leaves: with a base of 20 characters and a
    // length of 120, 99 letters follow the slash and the path has exactly 120. `length` must
    // exceed the base by at least two. Characters equal bytes only while the base path is ASCII.
    const QString path = base + '/' + QString(length - base.size() - 1, 'r');
    QDir().mkpath(path);
    // Set explicitly because the mode of a folder made by mkpath depends on the process's umask.
    QFile::setPermissions(path, mode);
    return path;
}

// Mode 0700, the one the socket folder must have.
constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Mode 0755. It also serves as the mask that shows whether a folder has any read or enter right
// for others.
constexpr QFile::Permissions kShared =
    kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the one it is
// named after. Tests that touch settings, sockets or windows create a TempHome before anything
// else, so it is destroyed after the objects that use it. The application language is shared
// between tests, so those comparing texts choose it first. Second launches run on worker threads
// while this thread's event loop serves the first copy.
class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the delegate alone, then a minimised gallery, then a closed one. The stored action is
    // a plain callable that the test replaces with a counter, which shows both whether and when it
    // ran.
    void reopenRestoresTheGalleryThenRunsTheStoredAction()
    {
        {
            // No gallery and no stored action: harmless.
            QiroAppDelegate delegate;
            // This call makes the delegate the one that shared() returns. The block ends before
            // QiroApp is built, so this delegate is gone by the time the application's own takes
            // over.
            delegate.applicationWillFinishLaunching();
            QCOMPARE(QiroAppDelegate::shared(), &delegate);
            QVERIFY(delegate.applicationShouldHandleReopen());
        }

        TempHome home;
        QiroApp app({});
        // A QPointer turns null when the window is deleted, which is how the closing step below is
        // noticed.
        QPointer<QQuickWindow> gallery = app.galleryWindow();
        QVERIFY(gallery);
        gallery->setWindowStates(Qt::WindowMinimized);
        int opened = 0;
        // A QVERIFY that fails inside a lambda only leaves the lambda. The counter then stays at
        // 0, so the comparison after reopenGallery() fails in the test itself too.
        app.delegate().openGalleryWindow = [&] {
            // The window is restored before the stored action runs.
            QVERIFY(gallery && !(gallery->windowStates() & Qt::WindowMinimized));
            ++opened;
        };
        app.delegate().reopenGallery();
        QCOMPARE(opened, 1);

        // A closed gallery is gone; the delegate does not bring it back by
        // itself, the stored action still runs.
        app.delegate().openGalleryWindow = [&] { ++opened; };
        // Closing leads to deletion, which may happen in a later turn of the event loop;
        // QTRY_VERIFY keeps the loop running until the pointer is null.
        gallery->close();
        QTRY_VERIFY(!gallery);
        app.delegate().reopenGallery();
        QCOMPARE(opened, 2);
        QCOMPARE(app.galleryWindow(), nullptr);
    }

    // An invalid QVariant stands for "nothing stored". Any stored text passes unchanged, even an
    // unknown one, while a value of another type such as the number 3 falls back to the same
    // default as a missing one.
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
        // The static function reads the settings afresh, so no delegate has to exist here.
        QCOMPARE(QiroAppDelegate::launchEngineMode(), engine);
    }

    void launchEventIsSent()
    {
        if (AppEnvironment::isDev())
            QSKIP("the development build sends no usage events");
        TempHome home;
        CaptureServer collector;
        // The endpoint and the engine must be stored before applicationDidFinishLaunching(), since
        // the event is sent from there to a local server that records requests.
        Settings().setValue(AnalyticsService::endpointKey, collector.url("/api/send").toString());
        Settings().setValue("engineMode_v2", "app_clock");
        QiroAppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        // The request arrives through the event loop, so the count is polled rather than read
        // once.
        QTRY_COMPARE(collector.requests.size(), 1);
        // The event sits under "payload" in the posted JSON: its name directly there, its
        // properties one level deeper in "data". A body that is not JSON gives an empty object,
        // and the comparisons below then fail.
        const QJsonObject payload =
            QJsonDocument::fromJson(collector.requests[0].body).object().value("payload").toObject();
        QCOMPARE(payload.value("name").toString(), QString("app_launch"));
        QCOMPARE(payload.value("data").toObject().value("engine_mode").toString(), QString("app_clock"));
    }

    // The first copy lives in this thread and the later launches run on workers. The result of
    // notifyRunningInstance() tells whether a running copy was reached; the signal's argument
    // carries the activation token.
    void secondLaunchAsksTheFirstToReopen()
    {
        TempHome home;
        const QString path = home.filePath("qiro.sock");
        SingleInstance first(path);
        QVERIFY(!first.notifyRunningInstance()); // nobody runs yet
        QVERIFY(first.listen());
        QVERIFY(QFileInfo(path).permissions() & QFile::ReadOwner);
        QVERIFY(!(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther)));

        // A null value unsets the variable. Both must be absent, or a token from the desktop
        // session running the test would reach the first copy and the empty-token check would
        // fail.
        ScopedVariable noToken("XDG_ACTIVATION_TOKEN", QByteArray());
        ScopedVariable noStartupId("DESKTOP_STARTUP_ID", QByteArray());
        QSignalSpy reopen(&first, &SingleInstance::reopenRequested);
        // Run on a worker because the first copy handles connections in this thread's event loop,
        // which reopen.wait() keeps turning. waitForFinished() blocks this thread, so it comes
        // only after the signal has arrived.
        QFuture<bool> second = QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); });
        QVERIFY(reopen.wait(5000));
        second.waitForFinished();
        QVERIFY(second.result());
        QCOMPARE(reopen.last().at(0).toString(), QString());

        // A launcher's activation token goes with the launch (a malformed
        // one does not).
        for (const QByteArray &token : {QByteArray("gnome-shell/Qiro/2145-0-host_TIME7731"), QByteArray("a b")}) {
            // The environment belongs to the whole process, so the worker sees this value. The
            // worker is waited for before the end of the loop body, where the variable is unset
            // again.
            ScopedVariable launcher("XDG_ACTIVATION_TOKEN", token);
            second = QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); });
            QVERIFY(reopen.wait(5000));
            second.waitForFinished();
            // The first token must arrive character for character. "a b" contains a space, so the
            // launch still gets through but with an empty token.
            QCOMPARE(reopen.last().at(0).toString(), token.contains(' ') ? QString() : QString::fromLatin1(token));
        }
    }

    void lateStarterLeavesTheRunningCopyAlone()
    {
        // Two launches at once: both find nobody, then one listens first. The
        // other must not take over its address.
        TempHome home;
        const QString path = home.filePath("qiro.sock");
        SingleInstance first(path);
        SingleInstance second(path);
        // Both ask before either listens, which reproduces the overlap of two launches without
        // depending on thread timing.
        QVERIFY(!first.notifyRunningInstance());
        QVERIFY(!second.notifyRunningInstance());
        QVERIFY(first.listen());
        QVERIFY(!second.listen());
        // Tells a refusal because another copy holds the place from a listen that failed for some
        // other reason.
        QVERIFY(second.isHeldElsewhere());

        // A later launch still reaches the first copy.
        QSignalSpy firstReopen(&first, &SingleInstance::reopenRequested);
        // The second object is watched too: a request delivered there would mean that it had taken
        // over the path.
        QSignalSpy secondReopen(&second, &SingleInstance::reopenRequested);
        QFuture<bool> third = QtConcurrent::run([path] { return SingleInstance(path).notifyRunningInstance(); });
        QVERIFY(firstReopen.wait(5000));
        third.waitForFinished();
        QVERIFY(third.result());
        QCOMPARE(secondReopen.size(), 0);
    }

    // An ordinary file stands in for a socket left behind by a copy that ended. Nobody answers at
    // the path, yet something occupies it, so listen() has to replace it.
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

    // The socket and its lock live only in a folder of this user with mode
    // 0700: the runtime folder when it is one, else our own in the caches
    // folder; a name too long for a socket address gives way to a short one,
    // then to the next folder.
    void instanceLocation_data()
    {
        QTest::addColumn<QString>("runtime"); // private, shared, unset, relative, missing, other user, medium,
                                              // a byte too long, long
        QTest::addColumn<QString>("cache");   // fresh, loose, link, long
        QTest::addColumn<QString>("socket");  // runtime, runtime short, cache, none
        QTest::addColumn<QString>("lock");    // runtime, cache, none
        QTest::newRow("private runtime folder") << "private"
                                                << "fresh"
                                                << "runtime"
                                                << "runtime";
        QTest::newRow("runtime folder open to others") << "shared"
                                                       << "fresh"
                                                       << "cache"
                                                       << "cache";
        QTest::newRow("no runtime folder") << "unset"
                                           << "fresh"
                                           << "cache"
                                           << "cache";
        QTest::newRow("relative runtime folder") << "relative"
                                                 << "fresh"
                                                 << "cache"
                                                 << "cache";
        QTest::newRow("missing runtime folder") << "missing"
                                                << "fresh"
                                                << "cache"
                                                << "cache";
        // Added only for the superuser, because the chown in the test body would fail for other
        // users.
        if (geteuid() == 0) // only the superuser can give a folder away
            QTest::newRow("runtime folder of another user") << "other user"
                                                            << "fresh"
                                                            << "cache"
                                                            << "cache";
        QTest::newRow("our folder open to others is closed") << "unset"
                                                             << "loose"
                                                             << "cache"
                                                             << "cache";
        // With the runtime folder unset and a link in place of our own folder, no folder is left
        // to use, so even the lock path is expected to be empty.
        QTest::newRow("our folder replaced by a link") << "unset"
                                                       << "link"
                                                       << "none"
                                                       << "none";
        QTest::newRow("only the short name fits") << "medium"
                                                  << "fresh"
                                                  << "runtime short"
                                                  << "runtime short";
        QTest::newRow("short name a byte too long") << "a byte too long"
                                                    << "fresh"
                                                    << "cache"
                                                    << "cache";
        QTest::newRow("runtime path too long") << "long"
                                               << "fresh"
                                               << "cache"
                                               << "cache";
        // The lock is an ordinary file and not bound by the length of a socket address, so it can
        // stay in the private runtime folder although no socket fits there.
        QTest::newRow("no socket path fits") << "long"
                                             << "long"
                                             << "none"
                                             << "runtime";
        QTest::newRow("no socket path fits, no runtime folder") << "unset"
                                                                << "long"
                                                                << "none"
                                                                << "cache";
    }
    // Builds the folders a row describes, sets the two environment variables, asks
    // defaultLocation() and compares both paths. Where a socket path is returned, it is tried out
    // with a real listener.
    void instanceLocation()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, socket);
        QFETCH(QString, lock);
        TempHome home;
        // This path is only created in the branch below. For "missing" it goes into the variable
        // without existing, and for "unset" it is not used.
        QString runtimeDir = home.filePath("run");
        if (runtime == "private" || runtime == "shared" || runtime == "other user") {
            QDir().mkpath(runtimeDir);
            QFile::setPermissions(runtimeDir, runtime == "shared" ? kShared : kPrivate);
            // Ownership must really change, or the row would test an ordinary private folder; the
            // result of chown is therefore checked.
            if (runtime == "other user")
                QCOMPARE(::chown(QFile::encodeName(runtimeDir).constData(), 65534, 65534), 0);
        } else if (runtime == "medium" || runtime == "a byte too long") {
            // The short name just fits (the longest path a copy can listen
            // at), or misses by one byte.
            const int longest = int(sizeof(sockaddr_un::sun_path)) - 2;
            // The lengths of "qiro-dev.sock" and "qiro.sock". They must follow any change to the
            // `shortName` text further down.
            const int shortName = AppEnvironment::isDev() ? 13 : 9;
            // With a limit of 106 and a name of 9, "medium" gives a folder of 106 - 1 - 9 = 96
            // characters; the slash and the name bring it to exactly 106. "a byte too long" gives
            // 97 and so 107, and the cache folder is expected instead.
            runtimeDir = folderOfLength(home.path(), longest - 1 - shortName + (runtime == "medium" ? 0 : 1), kPrivate);
        } else if (runtime == "long") {
            // A folder of 120 characters is already longer than the whole address field, so
            // neither the full nor the short name can fit.
            runtimeDir = folderOfLength(home.path(), 120, kPrivate);
        } else if (runtime == "relative") {
            // Put into the variable as it is, without an absolute path, and expected to be
            // ignored.
            runtimeDir = "run";
        }
        // The null array is what makes ScopedVariable unset the variable instead of setting it to
        // empty text.
        const ScopedVariable runtimeVariable("XDG_RUNTIME_DIR",
                                             runtime == "unset" ? QByteArray() : QFile::encodeName(runtimeDir));
        QString caches = home.path() + "/.cache";
        if (cache == "long") {
            // 121 characters rather than 120 keep this folder distinct from the "long" runtime
            // folder below the same home, which the row using both depends on. It is open to
            // others on purpose: only the folder inside it has to be private.
            caches = folderOfLength(home.path(), 121, kShared);
            qputenv("XDG_CACHE_HOME", QFile::encodeName(caches)); // TempHome restores it
        }
        // The private folder of the application itself. "loose" creates it beforehand with mode
        // 0755 and "link" puts a symbolic link in its place; the other rows leave it to be
        // created.
        const QString own = caches + "/" + AppEnvironment::applicationId() + "/instance";
        if (cache == "loose") {
            QDir().mkpath(own);
            QFile::setPermissions(own, kShared);
        } else if (cache == "link") {
            QDir().mkpath(home.filePath("elsewhere"));
            // Only the parent is created, because the link itself must take the name "instance".
            QDir().mkpath(QFileInfo(own).path());
            QVERIFY(QFile::link(home.filePath("elsewhere"), own));
        }

        const SingleInstance::Location location = SingleInstance::defaultLocation();
        const QString id = AppEnvironment::applicationId();
        const QString shortName = AppEnvironment::isDev() ? "qiro-dev.sock" : "qiro.sock";
        // A label absent from this table yields an empty string, the same as "none", so each label
        // used in the socket column needs an entry here.
        const QHash<QString, QString> socketPaths{{"runtime", runtimeDir + "/" + id + ".sock"},
                                                  {"runtime short", runtimeDir + "/" + shortName},
                                                  {"cache", own + "/" + id + ".sock"},
                                                  {"none", QString()}};
        QCOMPARE(location.socketPath, socketPaths.value(socket));
        const QHash<QString, QString> lockPaths{{"runtime", runtimeDir + "/" + id + ".sock.lock"},
                                                {"runtime short", runtimeDir + "/" + shortName + ".lock"},
                                                {"cache", own + "/" + id + ".sock.lock"},
                                                {"none", QString()}};
        // The lock is normally named after the socket with ".lock" added. Without a socket there
        // is no such name, and the lock is then called by the application id alone: "<id>.lock"
        // instead of "<id>.sock.lock".
        QString expectedLock = lockPaths.value(lock);
        if (socket == "none" && lock == "runtime")
            expectedLock = runtimeDir + "/" + id + ".lock";
        if (socket == "none" && lock == "cache")
            expectedLock = own + "/" + id + ".lock";
        QCOMPARE(location.lockPath, expectedLock);
        // Comparing strings would not show that the path is short enough for the system, so a
        // listener is really opened at it.
        if (!location.socketPath.isEmpty()) {
            // A copy can listen there.
            SingleInstance probe(location.socketPath, location.lockPath);
            QVERIFY(probe.listen());
            QVERIFY(QFileInfo(location.socketPath).exists());
        }
        // Masking with 0755 leaves 0700 only if group and others can neither read nor enter. For
        // the "loose" row this shows that the folder was tightened before use. An empty lock path
        // does not start with `own` and skips the check.
        if (location.lockPath.startsWith(own))
            QCOMPARE(QFileInfo(own).permissions() & kShared, kPrivate);
    }

    // A launch hands over only to a listener that runs as the same user.
    void launchIsHandedOverOnlyToTheSameUser()
    {
        TempHome home;
        const QString path = home.filePath("qiro.sock");
        SingleInstance first(path);
        QVERIFY(first.listen());
        QSignalSpy reopen(&first, &SingleInstance::reopenRequested);

        // Two cases: a user id that differs from ours, and one that could not be determined. The
        // unknown one must be refused just like the wrong one.
        for (const std::optional<uid_t> peer : {std::optional<uid_t>(geteuid() + 1), std::optional<uid_t>()}) {
            QFuture<bool> stranger = QtConcurrent::run([path, peer] {
                SingleInstance second(path);
                second.setPeerUser([peer](qintptr) { return peer; });
                return second.claimOrHandOver(0);
            });
            // Polling keeps this thread's event loop turning, so the first copy can respond while
            // the worker runs.
            QTRY_VERIFY(stranger.isFinished());
            // Not handed over; the lock, held by the first copy, still keeps
            // the second from listening in its place.
            QVERIFY(stranger.result());
        }
        // Leaves time for a request that arrives late; checking at once could miss a signal still
        // on its way.
        QTest::qWait(100);
        QCOMPARE(reopen.size(), 0);

        // The counterpart with the real user lookup: the same path and the same first copy now do
        // take the launch over, so the refusals above come from the user check alone.
        QFuture<bool> same = QtConcurrent::run([path] { return SingleInstance(path).claimOrHandOver(0); });
        QVERIFY(reopen.wait(5000));
        QTRY_VERIFY(same.isFinished());
        QVERIFY(!same.result());
        QCOMPARE(reopen.size(), 1);
    }

    // A runtime folder too long for a socket address still gives exactly one
    // running copy: through a socket elsewhere, or, when none fits anywhere,
    // through the lock alone.
    void overLongRuntimePathGivesOneRunningCopy()
    {
        // Each pass gets its own TempHome, so the lock and socket of one pass cannot affect the
        // other.
        for (const bool cacheFits : {true, false}) {
            TempHome home;
            const ScopedVariable runtime("XDG_RUNTIME_DIR",
                                         QFile::encodeName(folderOfLength(home.path(), 120, kPrivate)));
            if (!cacheFits)
                qputenv("XDG_CACHE_HOME", QFile::encodeName(folderOfLength(home.path(), 121, kShared)));
            const SingleInstance::Location location = SingleInstance::defaultLocation();
            // With a cache folder that fits there must be a socket path; with one of 121
            // characters there must be none, and only the lock path remains to tell the copies
            // apart.
            QCOMPARE(location.socketPath.isEmpty(), !cacheFits);

            SingleInstance first(location.socketPath, location.lockPath);
            QVERIFY(first.claimOrHandOver(0));
            QSignalSpy reopen(&first, &SingleInstance::reopenRequested);
            // Both copies get the same location. The second must give way in either pass, even
            // with an empty socket path.
            QFuture<bool> second = QtConcurrent::run(
                [location] { return SingleInstance(location.socketPath, location.lockPath).claimOrHandOver(0); });
            QTRY_VERIFY(second.isFinished());
            QVERIFY(!second.result());
            // A reopen request needs a socket to travel through. With the lock alone the second
            // copy just ends, so no signal is expected.
            if (cacheFits)
                QTRY_COMPARE(reopen.size(), 1);
        }
    }

    // One application object goes through the whole life of its windows: gallery opened, closed
    // and reopened, then the popover. The steps build on each other, so their order matters.
    void applicationWindowsAndTray()
    {
        TempHome home;
        AppLocalization::shared().setLanguage(AppLanguage::en);
        warnings.clear();
        // Installed before the application is built, and removed only after the inner block has
        // destroyed it, so QML warnings from loading and from teardown are both collected.
        const auto previous = qInstallMessageHandler(collectWarnings);
        {
            QiroApp app({});
            QPointer<QQuickWindow> gallery = app.galleryWindow();
            QVERIFY(gallery);
            QCOMPARE(gallery->objectName(), QString("gallery"));
            QCOMPARE(gallery->title(), QString("Qiro"));
            // Its usual sizes, within the screen's free area (less a title
            // bar's room).
            const QSize free = gallery->screen()->availableVirtualSize() - QSize(0, 40);
            QCOMPARE(gallery->minimumSize(), QSize(960, 680).boundedTo(free));
            QCOMPARE(gallery->size(), QSize(1140, 760).boundedTo(free));
            QVERIFY(gallery->isVisible());
            // Held as a QPointer like the window, so that the later check can show that the model
            // is deleted along with it.
            QPointer<QObject> galleryModel = app.windows().model(WindowController::galleryID);
            QVERIFY(qobject_cast<GalleryViewModel *>(galleryModel));

            // Showing the gallery registered the action that opens it.
            QVERIFY(QiroAppDelegate::shared());
            // Polled, so the registration may also come in a later turn of the event loop. The
            // reopening below depends on this action.
            QTRY_VERIFY(bool(QiroAppDelegate::shared()->openGalleryWindow));
            // Closed, the window goes with its model; reopened, both are new.
            gallery->close();
            QTRY_VERIFY(!gallery && !galleryModel);
            QiroAppDelegate::shared()->reopenGallery();
            gallery = app.galleryWindow();
            QVERIFY(gallery && gallery->isVisible());
            QVERIFY(qobject_cast<GalleryViewModel *>(app.windows().model(WindowController::galleryID)));

            // The update command: disabled while no check is possible, and
            // re-titled when the language changes.
            QAction *check = app.checkForUpdatesAction();
            QCOMPARE(check->text(), QString("Check for Updates…"));
            QVERIFY(!check->isEnabled());
            AppLocalization::shared().setLanguage(AppLanguage::zh);
            QCOMPARE(check->text(), QString("检查更新…"));

            // The tray click shows the popover, a second one hides it.
            app.togglePopover();
            // A plain pointer is enough here: unlike the gallery, the popover is hidden and shown
            // again as the same window, and the checks below use it after it was hidden.
            QQuickWindow *popover = app.popoverWindow();
            QVERIFY(popover);
            QVERIFY(popover->isVisible());
            QVERIFY(popover->title() != "Qiro" && !popover->objectName().contains("gallery"));

            // Its texts follow the language.
            auto text = [popover](const char *name) {
                // A missing button gives an empty text, so the comparison fails with a readable
                // message instead of dereferencing null.
                QObject *button = popover->findChild<QObject *>(name);
                return button ? button->property("text").toString() : QString();
            };
            QCOMPARE(text("openGallery"), QString("打开画廊"));
            QCOMPARE(text("quit"), QString("退出 Qiro"));
            AppLocalization::shared().setLanguage(AppLanguage::en);
            QCOMPARE(text("openGallery"), QString("Open Gallery"));
            QCOMPARE(text("quit"), QString("Quit"));

            // Its Open Gallery brings a closed gallery back.
            gallery->close();
            QTRY_VERIFY(!gallery);
            // Calls the model directly, without simulating a click on the button; the gallery must
            // be there and visible as soon as the call returns.
            auto *model = qobject_cast<PopoverModel *>(app.windows().model(WindowController::popoverID));
            QVERIFY(model);
            model->openGallery();
            QVERIFY(app.galleryWindow() && app.galleryWindow()->isVisible());

            app.togglePopover();
            QVERIFY(!popover->isVisible());

            // A click on the tray icon first takes the focus from an open
            // popover, which closes itself; that click must not reopen it.
            QTest::qWait(350);
            app.togglePopover();
            QVERIFY(popover->isVisible());
            popover->hide(); // as when it loses the focus
            // Follows the hide without a pause, so this toggle has to count as part of the same
            // click and leave the popover hidden.
            app.togglePopover();
            QVERIFY(!popover->isVisible());
        }
        qInstallMessageHandler(previous);
        // Only messages that mention a .qml file count; warnings from other sources, such as the
        // offscreen platform, do not fail the test.
        const QStringList qmlWarnings = warnings.filter(".qml");
        QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
    }

    // The store knows the visible catalog from the start and follows every
    // change of it, whether a gallery window is open or not.
    void catalogReachesTheStoreWithoutAWindow()
    {
        TempHome home;
        QiroApp::Options options;
        options.windowSize = QSize(1300, 820);
        QiroApp app(options);
        // Compared without boundedTo: a size given in the options is used as it is, while the
        // default is limited to the screen.
        QCOMPARE(app.galleryWindow()->size(), QSize(1300, 820));
        // With an empty catalog the comparisons below would hold even if nothing had been passed
        // on, so the test is skipped.
        if (app.catalogService().visibleWallpapers().isEmpty())
            QSKIP("the built-in catalog is not built");
        QCOMPARE(app.manager().currentCatalog(), app.catalogService().visibleWallpapers());
        app.galleryWindow()->close();
        QTRY_COMPARE(app.galleryWindow(), nullptr);

        // Emptying the store's copy makes the next comparison meaningful: it can only match again
        // if the signal really causes the catalog to be copied anew.
        app.manager().setCurrentCatalog({});
        // Created after the store was emptied, so it counts only what the catalog signal sets off:
        // exactly one update of the inventory.
        QSignalSpy inventory(&app.manager(), &WallpaperManager::cachedIDsChanged);
        Q_EMIT app.catalogService().visibleWallpapersChanged();
        QCOMPARE(app.manager().currentCatalog(), app.catalogService().visibleWallpapers());
        QCOMPARE(inventory.size(), 1);
    }

    // A damaged settings file found at start is told once, as a status
    // message naming where it was moved.
    void damagedSettingsAreToldAsAStatusMessage()
    {
        TempHome home;
        // The message is compared with English text while the damaged file names "zh". Fixing the
        // preferred language makes the result independent of the machine, and the guard resets the
        // provider even when a check returns early.
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-US"}; });
        const auto restore = qScopeGuard([] { AppLocalization::setPreferredLanguagesProvider({}); });
        // Asked for only after TempHome exists, so that the path lies in the temporary home.
        const QFileInfo settings(Settings::filePath());
        QDir().mkpath(settings.path());
        QFile file(settings.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The object breaks off after the comma and is never closed, so it does not parse as JSON.
        // The file is closed before the application starts, which writes out the buffered text.
        file.write("{\"appLanguage\": \"zh\",");
        file.close();

        QiroApp app({});
        // The moved file keeps its name and gains a ".bad-" suffix with a varying ending, so it is
        // found by pattern. Exactly one match shows that the damage was handled a single time.
        const QStringList aside = QDir(settings.path()).entryList({settings.fileName() + ".bad-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QTRY_VERIFY(app.manager().statusToast().has_value());
        QCOMPARE(*app.manager().statusToast(), Settings::movedAsideMessage(settings.path() + "/" + aside[0]));
        QVERIFY(app.manager().statusToastIsError());
        QVERIFY(app.manager().statusToast()->startsWith("The settings file was damaged"));
    }

    // A settings file that cannot be read (here a pipe in its place) is told
    // once, the same way, and left as it is.
    void unreadableSettingsAreToldAsAStatusMessage()
    {
        TempHome home;
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-US"}; });
        const auto restore = qScopeGuard([] { AppLocalization::setPreferredLanguagesProvider({}); });
        const QFileInfo settings(Settings::filePath());
        QDir().mkpath(settings.path());
        // Opening a pipe for reading normally blocks until somebody writes. That the constructor
        // below returns at all therefore also shows that starting does not wait on the pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(settings.filePath()).constData(), 0600), 0);

        QiroApp app({});
        QTRY_VERIFY(app.manager().statusToast().has_value());
        QCOMPARE(*app.manager().statusToast(), Settings::unreadableMessage(settings.filePath()));
        QVERIFY(app.manager().statusToastIsError());
        QVERIFY(app.manager().statusToast()->startsWith("The settings file"));
        // Later changes that cannot be stored are not told again.
        QSignalSpy toasts(&app.manager(), &WallpaperManager::statusToastChanged);
        Settings().setValue("k", 1);
        QVERIFY(!Settings().sync());
        // Lets queued notifications arrive before the count is taken; without it a second message
        // could go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(toasts.size(), 0);
        const QFileInfo pipe(settings.filePath());
        // The path must still exist and still not be an ordinary file, so neither the start nor
        // the failed sync replaced the pipe.
        QVERIFY(pipe.exists() && !pipe.isFile());
    }

    // Assembles the popover's model from its parts without a QiroApp. The model is declared last
    // among them, so it is destroyed before the services and the delegate that it is given.
    void popoverOpensTheGalleryThroughTheDelegate()
    {
        TempHome home;
        AppLocalization::shared().setLanguage(AppLanguage::en);
        SystemPlatform platform;
        CatalogService catalog(CatalogServiceOptions::loadedAtOnce());
        WallpaperManager manager(WallpaperManager::Dependencies::of(platform));
        UpdateController updates;
        AnalyticsService analytics(Clock::system(), nullptr, false);
        LinuxURLOpener urls;
        QiroAppDelegate delegate;
        delegate.applicationWillFinishLaunching();
        PopoverModel popover({catalog, manager, updates, AppLocalization::shared(), analytics, urls,
                              Scheduler::system(), nullptr, &delegate, false});
        // An active wallpaper the list lacks: the card shows the first one
        // listed (none for an empty list).
        manager.setActiveWallpaperID(QString("lake"));
        const QList<WallpaperItem> listed = catalog.visibleWallpapers() + manager.importedWallpapers();
        QCOMPARE(popover.cardTitle(), listed.isEmpty() ? QString() : cardTitle(listed.first(), true));

        // Counts calls of the action stored beforehand. It must stay at 0, while a callable action
        // is still stored afterwards.
        int stale = 0;
        delegate.openGalleryWindow = [&] { ++stale; };
        popover.openGallery();
        // The popover replaced the stored action with its own before reopening.
        QCOMPARE(stale, 0);
        QVERIFY(bool(delegate.openGalleryWindow));
    }

    // Inputs are the environment variable, the stored setting and the renderer's name, in falling
    // priority. The expected backend is carried as an int, so the column needs no registered type
    // of its own.
    void sceneGraphFollowsTheRendererUnlessForced_data()
    {
        using Backend = SceneGraphChoice::Backend;
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<int>("expected");
        // Automatic: a CPU rasteriser or no context at all gets the software
        // renderer, a GPU keeps OpenGL.
        QTest::newRow("llvmpipe") << ""
                                  << ""
                                  << "llvmpipe (LLVM 15.0.6, 256 bits)" << int(Backend::software);
        QTest::newRow("softpipe") << ""
                                  << "auto"
                                  << "softpipe" << int(Backend::software);
        QTest::newRow("swrast") << ""
                                << ""
                                << "Mesa DRI swrast" << int(Backend::software);
        QTest::newRow("software rasterizer") << ""
                                             << ""
                                             << "Software Rasterizer" << int(Backend::software);
        QTest::newRow("no context") << ""
                                    << ""
                                    << "" << int(Backend::software);
        QTest::newRow("intel") << ""
                               << ""
                               << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << int(Backend::openGL);
        // The name contains "LLVM" although it is a real GPU, so looking for that word alone would
        // choose the software renderer wrongly; "llvmpipe" is what marks the rasteriser.
        QTest::newRow("amd") << ""
                             << ""
                             << "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)" << int(Backend::openGL);
        QTest::newRow("virgl") << ""
                               << ""
                               << "virgl (Mesa 22.3)" << int(Backend::openGL);
        QTest::newRow("nvidia") << ""
                                << ""
                                << "NVIDIA GeForce GTX 1650/PCIe/SSE2" << int(Backend::openGL);
        // The setting forces either way; the environment variable wins.
        QTest::newRow("setting opengl on llvmpipe") << ""
                                                    << "OpenGL"
                                                    << "llvmpipe" << int(Backend::openGL);
        QTest::newRow("setting software on a GPU") << ""
                                                   << "software"
                                                   << "AMD Radeon" << int(Backend::software);
        // An unknown setting counts as automatic, so the renderer's name decides: llvmpipe gives
        // software.
        QTest::newRow("unknown setting") << ""
                                         << "vulkan"
                                         << "llvmpipe" << int(Backend::software);
        // Whatever the variable holds, the choice is left to Qt, even where setting and renderer
        // point the other way.
        QTest::newRow("environment software") << "software"
                                              << "opengl"
                                              << "AMD Radeon" << int(Backend::leftToQt);
        QTest::newRow("environment rhi") << "rhi"
                                         << "software"
                                         << "llvmpipe" << int(Backend::leftToQt);
    }

    void sceneGraphFollowsTheRendererUnlessForced()
    {
        QFETCH(QString, environment);
        QFETCH(QString, setting);
        QFETCH(QString, renderer);
        QFETCH(int, expected);
        QCOMPARE(int(SceneGraphChoice::choose(environment, setting, renderer)), expected);
    }
};

// Supplies main() and runs the slots in the order of their declaration. The moc file is included
// below because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
