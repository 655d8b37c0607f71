// The platform layer: the XDG autostart login item, desktop-entry quoting,
// system events over a private D-Bus session bus (stand-ins for logind and
// KWin), the sibling build's claim and the appearance (a stand-in settings
// portal) over the same bus, the displays of the offscreen platform and the
// URL opener's filter.
#include "core/AppEnvironment.h"
#include "doubles/FakeDisplays.h"
#include "doubles/FakeURLOpener.h"
#include "platform/Appearance.h"
#include "platform/Displays.h"
#include "platform/LoginItem.h"
#include "platform/SiblingNotifications.h"
#include "platform/SystemEvents.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <unistd.h>

namespace {

// Returns an empty string when the file cannot be opened, so a missing file and an empty one look
// alike; callers compare against known text, and both cases then fail the comparison.
QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Makes the parent folder first, because a fresh temporary home need not have the autostart folder
// yet. A failed mkpath shows up as a failed open. QVERIFY returns from this helper only: the test
// is marked as failed, but the calling test function runs on. The file is closed when the helper
// returns, so the text is on disk before anyone reads the path again.
void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The value of the first "Exec=" line of a desktop entry, as written.
QString execLineOf(const QString &entry)
{
    for (const QString &line : entry.split(QLatin1Char('\n'))) {
        // The match is anchored at the start of the line, so "TryExec=" does not count, and the
        // first hit wins, so the Exec of a later action group is not reached. The prefix is five
        // characters long, hence mid(5).
        if (line.startsWith(QLatin1String("Exec=")))
            return line.mid(5);
    }
    // With no Exec line the result is empty, and parseExec() turns that into an empty argument
    // list, not into nullopt. Tests therefore compare the whole list and do not stop at checking
    // that parsing worked.
    return {};
}

// A desktop-entry reader for the Exec key, as launchers read it: first the
// string escapes (\s \n \t \r \\), then the quoting rules (inside double
// quotes a backslash escapes " ` $ \), then %% becomes %. Returns the
// arguments, or nothing when the value breaks the rules.
std::optional<QStringList> parseExec(const QString &value)
{
    // The first pass undoes only the string escapes, over the whole value and before any quote is
    // looked at. For a file holding "/opt/a\\"b/qiro" it turns the two backslashes into one; the
    // second pass then reads the remaining backslash and quote as a literal quote. Swapping the
    // passes would end the quoted part at the wrong character.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\')) {
            unescaped += c;
            continue;
        }
        // Steps onto the character after the backslash; a value that ends in a lone backslash has
        // no such character and is refused.
        if (++i >= value.size())
            return std::nullopt;
        switch (value.at(i).toLatin1()) {
        case 's':
            unescaped += QLatin1Char(' ');
            break;
        case 'n':
            unescaped += QLatin1Char('\n');
            break;
        case 't':
            unescaped += QLatin1Char('\t');
            break;
        case 'r':
            unescaped += QLatin1Char('\r');
            break;
        case '\\':
            unescaped += QLatin1Char('\\');
            break;
        // A backslash before any other character is refused, so a dollar sign or quote escaped
        // with just one backslash in the file fails here. The writer has to double that backslash
        // for it to survive this pass.
        default:
            return std::nullopt;
        }
    }
    // Characters that may stand only inside double quotes. The space and the double quote are
    // handled before this set is consulted, and the percent sign is left out because it needs
    // doubling, not quoting.
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    QString current;
    // Tells "no argument begun" from "an empty argument begun". A pair of quotes with nothing
    // between them yields one empty argument, while a run of several spaces yields none.
    bool inArg = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped.at(i);
        // An \s escape has already become a plain space by now, so outside quotes it separates
        // arguments just as a typed space does.
        if (c == QLatin1Char(' ')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            inArg = true;
            // The inner loop moves the same index as the outer one and stops on the closing quote,
            // which the outer loop then steps over. The text goes into the same current argument,
            // so a"b c"d gives the single argument ab cd.
            for (++i; i < unescaped.size() && unescaped.at(i) != QLatin1Char('"'); ++i) {
                QChar d = unescaped.at(i);
                if (d == QLatin1Char('\\')) {
                    if (++i >= unescaped.size())
                        return std::nullopt;
                    d = unescaped.at(i);
                    // Inside quotes a backslash may stand only before these four characters;
                    // anything else after it makes the value invalid.
                    if (!QStringLiteral("\"`$\\").contains(d))
                        return std::nullopt;
                } else if (d == QLatin1Char('`') || d == QLatin1Char('$')) {
                    return std::nullopt; // must be escaped inside quotes
                }
                current += d;
            }
            // The inner loop ends either on a closing quote or past the end of the text. The index
            // tells which of the two it was.
            if (i >= unescaped.size())
                return std::nullopt; // unterminated
        } else if (reserved.contains(c)) {
            return std::nullopt; // reserved outside quotes
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    // Percent signs are resolved last, argument by argument and whether or not the text was
    // quoted. "50%% off/%%f" becomes "50% off/%f", while a single percent sign, as in a bare %f,
    // makes the whole value invalid.
    for (QString &arg : args) {
        QString out;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg.at(i) == QLatin1Char('%')) {
                if (i + 1 >= arg.size() || arg.at(i + 1) != QLatin1Char('%'))
                    return std::nullopt; // a field code
                // Skips the first percent sign of the pair, so the append below adds just the
                // second one.
                ++i;
            }
            out += arg.at(i);
        }
        arg = out;
    }
    return args;
}

// Built from the temporary home alone, so that loginItemOnOffStatus() can hold the path
// LinuxLoginItem works out for itself against it.
QString autostartFolder(const TempHome &home)
{
    return home.path() + QStringLiteral("/.config/autostart");
}

// A stand-in for the freedesktop settings portal: answers Read for the
// appearance's color-scheme (wrapped twice, as the portal's Read does).
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // The value Read hands out: 1 is expected to come out as "Dark" and 2 as light. Changing it
    // sends no signal, so only a Read made afterwards sees the new value; settingChanged() covers
    // the signal route.
    uint colorScheme = 1;

public Q_SLOTS:
    // The slot's name and parameter types are the D-Bus method's name and signature, because the
    // object is exported with all its slots. Renaming it would make the call fail for the caller.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group != PortalAppearance::appearanceNamespace || key != PortalAppearance::colorSchemeKey) {
            // Once an error reply has been sent, Qt D-Bus ignores the slot's return value, so the
            // empty variant returned next never reaches the caller.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        // The inner variant holds the uint and the outer one is the method's declared return type.
        // The SettingChanged signal wraps its value only once, so the code under test has to cope
        // with both depths.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

// Builds the portal's change signal without tying it to a sender: the bus fills that in from the
// connection that sends it. That is how the same message can come from the portal in one step and
// from an impostor in another.
QDBusMessage settingChanged(const QString &group, const QString &key, uint value)
{
    QDBusMessage m = QDBusMessage::createSignal(PortalAppearance::path, PortalAppearance::interface,
                                                QStringLiteral("SettingChanged"));
    // The QDBusVariant makes the third argument a D-Bus variant. A bare uint would change the
    // signal's signature from "ssv" to "ssu".
    m << group << key << QVariant::fromValue(QDBusVariant(value));
    return m;
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- login item ------------------------------------------------------

    void loginItemOnOffStatus()
    {
        // Made before the item, whose file path is expected to lie below this home.
        TempHome home;
        LinuxLoginItem item(QStringLiteral("/opt/qiro/bin/qiro"), QStringLiteral("com.qiro.test"));
        QCOMPARE(item.filePath(), autostartFolder(home) + QStringLiteral("/com.qiro.test.desktop"));
        QCOMPARE(item.status(), LoginItemStatus::notRegistered);

        // registerItem() and unregisterItem() return an optional error, so the negation reads as
        // success. loginItemFailuresAreReported() looks inside that error.
        QVERIFY(!item.registerItem());
        QCOMPARE(item.status(), LoginItemStatus::enabled);
        const QString entry = readText(item.filePath());
        QVERIFY(entry.startsWith(QLatin1String("[Desktop Entry]\n")));
        QVERIFY(entry.contains(QLatin1String("\nType=Application\n")));
        QCOMPARE(execLineOf(entry), QStringLiteral("/opt/qiro/bin/qiro"));
        // Written through a temporary file and a rename: nothing else is left.
        QCOMPARE(QDir(autostartFolder(home)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("com.qiro.test.desktop")});

        QVERIFY(!item.registerItem()); // again: still one entry, still enabled
        QCOMPARE(item.status(), LoginItemStatus::enabled);

        QVERIFY(!item.unregisterItem());
        QCOMPARE(item.status(), LoginItemStatus::notRegistered);
        QVERIFY(!QFile::exists(item.filePath()));
        QVERIFY(!item.unregisterItem()); // nothing to remove is no failure
        QCOMPARE(rawValue(item.status()), QStringLiteral("notRegistered"));
    }

    void loginItemDefaultsToThisProgram()
    {
        TempHome home;
        LinuxLoginItem item;
        QCOMPARE(QFileInfo(item.filePath()).fileName(), AppEnvironment::applicationId() + QStringLiteral(".desktop"));
        QVERIFY(!item.registerItem());
        // The program's path depends on where the tests were built and may hold characters that
        // need quoting, so the Exec value is parsed and not compared as raw text.
        const auto args = parseExec(execLineOf(readText(item.filePath())));
        QVERIFY(args);
        QCOMPARE(*args, QStringList{QCoreApplication::applicationFilePath()});
    }

    // Installed, the autostart entry is the launcher's entry (its names,
    // translations and icon), started by name when the search path finds
    // this very program, else by its absolute path.
    void loginItemCopiesTheInstalledEntry_data()
    {
        QTest::addColumn<bool>("onSearchPath");
        QTest::newRow("on the search path") << true;
        QTest::newRow("not on it") << false;
    }

    void loginItemCopiesTheInstalledEntry()
    {
        QFETCH(bool, onSearchPath);
        TempHome home;
        // The space in the folder name is deliberate: when the program has to be started by its
        // absolute path, that path must be quoted to come back from parseExec() as one argument.
        const QString prefix = home.filePath(QStringLiteral("my prefix"));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/bin")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/share/applications")));
        const QString program = prefix + QStringLiteral("/bin/qiro");
        writeText(program, "#!/bin/sh\n");
        // A lookup along PATH passes over files that are not executable, so the stub needs the
        // execute bit to be found by name.
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeText(prefix + QStringLiteral("/share/applications/com.qiro.test.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Qiro\nName[zh_CN]=Qiro\n"
                                 "Comment[zh_CN]=动态壁纸\nExec=qiro\nTryExec=qiro\nIcon=com.qiro.test\n"
                                 "Actions=new;\nStartupWMClass=Qiro\n\n[Desktop Action new]\nName=New\n"
                                 "Exec=qiro --new\n")
                      .toUtf8());
        const QByteArray savedPath = qgetenv("PATH");
        // Both rows keep the system folders; just the first puts the prefix's bin folder in front.
        // The program file exists in either case, so the rows differ only in whether a search
        // finds it.
        qputenv("PATH", (onSearchPath ? QFile::encodeName(prefix) + "/bin:" : QByteArray()) + "/usr/bin:/bin");
        // The environment belongs to the whole process, and a failing QVERIFY or QCOMPARE returns
        // early. The guard puts PATH back on those exits too, so later tests do not inherit this
        // one's value.
        const auto restorePath = qScopeGuard([savedPath] { qputenv("PATH", savedPath); });

        LinuxLoginItem item(program, QStringLiteral("com.qiro.test"));
        QCOMPARE(item.installedEntryPath(), prefix + QStringLiteral("/share/applications/com.qiro.test.desktop"));
        QVERIFY(!item.registerItem());
        QCOMPARE(item.status(), LoginItemStatus::enabled);
        const QString entry = readText(item.filePath());
        QVERIFY(entry.startsWith(QLatin1String("[Desktop Entry]\n")));
        // Each expected text is searched for with a newline on either side, so it must be a
        // complete line. The autostart key is not in the installed entry above, which means
        // registering has to add it; the others must be carried over unchanged.
        for (const char *line : {"Name[zh_CN]=Qiro", "Comment[zh_CN]=动态壁纸", "Icon=com.qiro.test",
                                 "StartupWMClass=Qiro", "X-GNOME-Autostart-enabled=true"})
            QVERIFY2(entry.contains(QLatin1Char('\n') + QString::fromUtf8(line) + QLatin1Char('\n')), line);
        // These all occur in the installed entry and must not be copied. "--new" stands for the
        // action group's Exec line, which would otherwise be a second command in the file.
        for (const char *gone : {"TryExec", "Actions", "Desktop Action", "--new"})
            QVERIFY2(!entry.contains(QLatin1String(gone)), gone);
        // The leading newline keeps TryExec from being counted.
        QCOMPARE(entry.count(QLatin1String("\nExec=")), 1);
        const auto args = parseExec(execLineOf(entry));
        QVERIFY(args);
        QCOMPARE(*args, QStringList{onSearchPath ? QStringLiteral("qiro") : program});
    }

    void loginItemReplacesTheFileAtomically()
    {
        TempHome home;
        LinuxLoginItem item(QStringLiteral("/usr/bin/qiro"), QStringLiteral("com.qiro.test"));
        // The old entry is switched off through Hidden=true, so the test also shows that
        // registering again turns a disabled item back to enabled.
        writeText(item.filePath(), "[Desktop Entry]\nExec=/old/qiro\nHidden=true\n");
        // A second name for the old file: an in-place rewrite would change
        // it, a rename over the path leaves it alone.
        const QString witness = home.filePath(QStringLiteral("witness"));
        QCOMPARE(::link(QFile::encodeName(item.filePath()).constData(), QFile::encodeName(witness).constData()), 0);
        QCOMPARE(item.status(), LoginItemStatus::requiresApproval);

        QVERIFY(!item.registerItem());
        QCOMPARE(item.status(), LoginItemStatus::enabled);
        // The witness shares the old file's inode. It still holds the old text after registering,
        // so the new entry must have been written to a different file that then took over the
        // path.
        QCOMPARE(readText(witness), QStringLiteral("[Desktop Entry]\nExec=/old/qiro\nHidden=true\n"));
    }

    void loginItemStatusOfExistingFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<LoginItemStatus>("status");
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nExec=qiro\n")
                               << LoginItemStatus::enabled;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=qiro\nHidden=true\n")
                                << LoginItemStatus::requiresApproval;
        QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nExec=qiro\nHidden=false\n")
                                      << LoginItemStatus::enabled;
        // The spaces around the equals sign are part of the case: the key must still be recognised
        // and the value still read as false.
        QTest::newRow("gnome off") << QByteArray("[Desktop Entry]\nExec=qiro\nX-GNOME-Autostart-enabled = false\n")
                                   << LoginItemStatus::requiresApproval;
        QTest::newRow("gnome on") << QByteArray("[Desktop Entry]\nExec=qiro\nX-GNOME-Autostart-enabled=true\n")
                                  << LoginItemStatus::enabled;
        // Only the [Desktop Entry] group decides the status; the same key in an action group has
        // no effect.
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=qiro\n[Desktop Action x]\nHidden=true\n") << LoginItemStatus::enabled;
        // A commented-out key must not switch the item off, and a comment ahead of the group
        // header must not stop the header from being found.
        QTest::newRow("comment") << QByteArray("# Hidden=true\n[Desktop Entry]\nExec=qiro\n")
                                 << LoginItemStatus::enabled;
        // A file without the group header, even one with an Exec line, counts as notFound, and so
        // does an empty file. notRegistered is kept for the case where no file exists at all.
        QTest::newRow("not an entry") << QByteArray("Exec=qiro\n") << LoginItemStatus::notFound;
        QTest::newRow("empty") << QByteArray() << LoginItemStatus::notFound;
    }

    void loginItemStatusOfExistingFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(LoginItemStatus, status);
        TempHome home;
        LinuxLoginItem item(QStringLiteral("/usr/bin/qiro"), QStringLiteral("com.qiro.test"));
        // Written after the item was constructed, so status() has to look at the file when it is
        // asked and cannot rely on what it saw at construction.
        writeText(item.filePath(), content);
        QCOMPARE(item.status(), status);
    }

    void loginItemFailuresAreReported()
    {
        TempHome home;
        // The autostart "folder" is a file: nothing can be written below it.
        writeText(autostartFolder(home), "not a folder");
        LinuxLoginItem item(QStringLiteral("/usr/bin/qiro"), QStringLiteral("com.qiro.test"));
        const auto error = item.registerItem();
        QVERIFY(error);
        QCOMPARE(error->domain, QStringLiteral("Qiro.LoginItem"));
        QCOMPARE(item.status(), LoginItemStatus::notRegistered);
        // The failed attempt must leave the obstacle as it was and not replace it with a folder.
        QCOMPARE(readText(autostartFolder(home)), QStringLiteral("not a folder"));

        // The entry's path is a folder: it cannot be removed as an entry.
        QFile::remove(autostartFolder(home));
        // This makes the entry's own path a folder with something in it. The plain file had to be
        // removed first, as no folder can be created below a file. The inner folder also serves as
        // proof afterwards that a failed removal deleted nothing.
        QDir().mkpath(item.filePath() + QStringLiteral("/inside"));
        QCOMPARE(item.status(), LoginItemStatus::notFound);
        QVERIFY(item.unregisterItem());
        QVERIFY(QFileInfo(item.filePath() + QStringLiteral("/inside")).isDir());

        // Without a known absolute program path nothing is registered.
        LinuxLoginItem relative(QStringLiteral("qiro"), QStringLiteral("com.qiro.other"));
        // The autostart folder exists by now, so a blocked folder is no longer the reason for
        // failing: the relative program path is. The different id gives this item a path of its
        // own, away from the folder made above.
        QVERIFY(relative.registerItem());
        QCOMPARE(relative.status(), LoginItemStatus::notRegistered);
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("execLine"); // as it stands in the file
        QTest::newRow("plain") << "/usr/bin/qiro"
                               << "/usr/bin/qiro";
        QTest::newRow("space") << "/opt/My Apps/qiro"
                               << "\"/opt/My Apps/qiro\"";
        QTest::newRow("double quote") << "/opt/a\"b/qiro"
                                      << "\"/opt/a\\\\\"b/qiro\"";
        QTest::newRow("single quote") << "/opt/it's/qiro"
                                      << "\"/opt/it's/qiro\"";
        // Two layers apply. Quoting puts one backslash before the dollar sign, and the string
        // escape then doubles that backslash, so the file holds two of them before $HOME.
        QTest::newRow("dollar") << "/opt/$HOME/qiro"
                                << "\"/opt/\\\\$HOME/qiro\"";
        QTest::newRow("backtick") << "/opt/`id`/qiro"
                                  << "\"/opt/\\\\`id\\\\`/qiro\"";
        // One backslash in the path becomes two through quoting and four through the string
        // escape. parseExec() goes back the same way, from four to two to one.
        QTest::newRow("backslash") << "/opt/back\\slash/qiro"
                                   << "\"/opt/back\\\\\\\\slash/qiro\"";
        // A percent sign is doubled but does not call for quotes. The next row has a space as well
        // and so needs both.
        QTest::newRow("percent") << "/opt/100%/qiro"
                                 << "/opt/100%%/qiro";
        QTest::newRow("percent and space") << "/opt/50% off/%f"
                                           << "\"/opt/50%% off/%%f\"";
        QTest::newRow("semicolon and hash") << "/opt/a;b#c/qiro"
                                            << "\"/opt/a;b#c/qiro\"";
        // The path holds a real tab, which is reserved and forces quotes. Only the string escape
        // applies to it, so the file has a single backslash and a t, unlike the doubled
        // backslashes of the quoting rows.
        QTest::newRow("tab") << "/opt/a\tb/qiro"
                             << "\"/opt/a\\tb/qiro\"";
        QTest::newRow("chinese") << "/opt/壁纸/qiro"
                                 << "/opt/壁纸/qiro";
    }

    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, execLine);
        TempHome home;
        LinuxLoginItem item(path, QStringLiteral("com.qiro.test"));
        QVERIFY(!item.registerItem());
        const QString entry = readText(item.filePath());
        QCOMPARE(execLineOf(entry), execLine);
        // Compares line counts with entryText(), so the written file can neither gain nor lose a
        // line on the way to disk.
        QCOMPARE(entry.count(QLatin1Char('\n')), QString::fromUtf8(item.entryText()).count(QLatin1Char('\n')));
        const auto args = parseExec(execLineOf(entry));
        QVERIFY2(args, qPrintable(execLineOf(entry)));
        // The round trip uses a reader that shares no code with the writer: whatever the path
        // contains, it must come back as exactly one argument, equal to the original.
        QCOMPARE(*args, QStringList{path});
    }

    // ---- system events over D-Bus ------------------------------------------

    void wakeFromLogindPrepareForSleep()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (run the tests inside dbus-run-session)");
        // A stand-in logind that owns the well-known name on the private bus.
        QDBusConnection logind =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        QDBusConnection impostor =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
        QVERIFY(impostor.isConnected());

        {
            LinuxSystemEvents events(bus, bus);
            QVERIFY(events.watchesSleep());
            // D-Bus does not keep signals for listeners that subscribe later, so the match rules
            // must be in place at the bus before the first message is sent.
            QVERIFY(rulesTaken(bus));
            QSignalSpy wake(&events, &SystemEvents::didWake);
            const auto prepare = [](bool starting) {
                QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                            QStringLiteral("org.freedesktop.login1.Manager"),
                                                            QStringLiteral("PrepareForSleep"));
                m << starting;
                return m;
            };
            // The same signal from a connection that is not logind is ignored.
            QVERIFY(impostor.send(prepare(false)));
            QVERIFY(logind.send(prepare(true))); // going to sleep: no event
            QVERIFY(logind.send(prepare(false)));
            QTRY_COMPARE(wake.count(), 1);
            // Leaves time for a wrong second event to arrive. QTRY_COMPARE stops as soon as the
            // count is one and would miss it.
            QTest::qWait(100);
            QCOMPARE(wake.count(), 1);
        }
        logind.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
        // appearanceFromTheSettingsPortal() opens a connection under this same name later on.
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    }

    void noSystemBusNeverWakes()
    {
        // No connection was ever opened under this name, so the object is a disconnected one. It
        // stands for a machine without a system bus: construction must still work, and only the
        // sleep watch is missing.
        LinuxSystemEvents events(QDBusConnection(QStringLiteral("not-connected")), QDBusConnection::sessionBus());
        QVERIFY(!events.watchesSleep());
    }

    void kwinDesktopSwitchIsOneEvent()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (run the tests inside dbus-run-session)");
        QDBusConnection kwin = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-kwin"));
        QVERIFY(kwin.registerService(QStringLiteral("org.kde.KWin")));
        {
            LinuxSystemEvents events(bus, bus);
            QVERIFY(rulesTaken(bus));
            QSignalSpy changed(&events, &SystemEvents::activeDesktopChanged);
            QDBusMessage current = QDBusMessage::createSignal(QStringLiteral("/VirtualDesktopManager"),
                                                              QStringLiteral("org.kde.KWin.VirtualDesktopManager"),
                                                              QStringLiteral("currentChanged"));
            current << QStringLiteral("desktop-2-uuid");
            QDBusMessage legacy = QDBusMessage::createSignal(QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
                                                             QStringLiteral("currentDesktopChanged"));
            legacy << 2;
            // KWin sends both for one switch: one event.
            QVERIFY(kwin.send(current));
            QVERIFY(kwin.send(legacy));
            QTRY_COMPARE(changed.count(), 1);
            // Waiting two coalescing periods shows that the second signal was merged and not
            // merely delayed. It also ends the merging period, so the legacy signal sent next
            // counts as a new switch and brings the total to two.
            QTest::qWait(LinuxSystemEvents::kDesktopCoalesceMs * 2);
            QCOMPARE(changed.count(), 1);
            // An older KWin with only the legacy signal.
            QVERIFY(kwin.send(legacy));
            QTRY_COMPARE(changed.count(), 2);
        }
        kwin.unregisterService(QStringLiteral("org.kde.KWin"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-kwin"));
    }

    void becomesActiveWhenAWindowIsActivated()
    {
        // Neither bus is connected, so the activation can only reach the watcher through the GUI
        // application itself.
        LinuxSystemEvents events(QDBusConnection(QStringLiteral("not-connected")),
                                 QDBusConnection(QStringLiteral("not-connected")));
        QSignalSpy active(&events, &SystemEvents::didBecomeActive);
        QWindow window;
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        // At least one is enough, since the number of activation reports is not what is tested
        // here.
        QTRY_VERIFY(active.count() >= 1);
    }

    // ---- the sibling build's claim and the appearance ---------------------

    void siblingClaimsBothWays()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (run the tests inside dbus-run-session)");
        // Each build on its own connection, as two programs would be.
        QDBusConnection releaseBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("release-build"));
        QDBusConnection devBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dev-build"));
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        {
            DBusSiblingNotifications release(releaseBus);
            DBusSiblingNotifications dev(devBus);
            QVERIFY(release.isConnected() && dev.isConnected());
            // Both directions are tested, so both connections need their match rules in place
            // before the first claim goes out.
            QVERIFY(rulesTaken(releaseBus) && rulesTaken(devBus));
            QSignalSpy toRelease(&release, &SiblingNotifications::claimReceived);
            QSignalSpy toDev(&dev, &SiblingNotifications::claimReceived);

            release.postClaim(QStringLiteral("com.qiro.wallpaper"));
            QTRY_COMPARE(toDev.count(), 1);
            QCOMPARE(toDev[0], (QVariantList{QStringLiteral("com.qiro.wallpaper"), true}));
            // The poster hears its own claim too.
            QTRY_COMPARE(toRelease.count(), 1);
            QCOMPARE(toRelease[0], (QVariantList{QStringLiteral("com.qiro.wallpaper"), true}));

            dev.postClaim(QStringLiteral("com.qiro.wallpaper.dev"));
            // The release side has already counted its own claim, so the other build's claim is
            // its second and sits at index 1.
            QTRY_COMPARE(toRelease.count(), 2);
            QCOMPARE(toRelease[1], (QVariantList{QStringLiteral("com.qiro.wallpaper.dev"), true}));

            // A claim with no text, or with something else, names no sender;
            // another member of the interface is no claim.
            QVERIFY(other.send(QDBusMessage::createSignal(DBusSiblingNotifications::path,
                                                          DBusSiblingNotifications::interface,
                                                          DBusSiblingNotifications::member)));
            // Each message is waited for before the next one is sent, which ties every index in
            // the spy to a known message.
            QTRY_COMPARE(toRelease.count(), 3);
            QCOMPARE(toRelease[2], (QVariantList{QString(), false}));
            QDBusMessage number = QDBusMessage::createSignal(
                DBusSiblingNotifications::path, DBusSiblingNotifications::interface, DBusSiblingNotifications::member);
            // An integer argument must give the same result as no argument: an empty sender and
            // false for "carries a text".
            number << 7;
            QVERIFY(other.send(number));
            QTRY_COMPARE(toRelease.count(), 4);
            QCOMPARE(toRelease[3], (QVariantList{QString(), false}));
            QVERIFY(other.send(QDBusMessage::createSignal(
                DBusSiblingNotifications::path, DBusSiblingNotifications::interface, QStringLiteral("somethingElse"))));
            // That nothing arrives can only be seen by waiting a while and finding the count
            // unchanged.
            QTest::qWait(100);
            QCOMPARE(toRelease.count(), 4);
        }
        for (const char *name : {"release-build", "dev-build", "other"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    void appearanceFromTheSettingsPortal()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (run the tests inside dbus-run-session)");

        // No portal: nothing, and no change.
        {
            PortalAppearance appearance(bus);
            QSignalSpy changed(&appearance, &Appearance::changed);
            QTest::qWait(200);
            QCOMPARE(appearance.interfaceStyle(), std::nullopt);
            QCOMPARE(changed.count(), 0);
        }

        FakeSettingsPortal portal;
        QDBusConnection portalBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
        // The object is put in place before the service name is claimed, so whoever sees the name
        // appear can already call Read.
        QVERIFY(portalBus.registerObject(PortalAppearance::path, &portal, QDBusConnection::ExportAllSlots));
        QVERIFY(portalBus.registerService(PortalAppearance::service));
        QDBusConnection impostor =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("impostor"));
        {
            PortalAppearance appearance(bus);
            QSignalSpy changed(&appearance, &Appearance::changed);
            // The portal object lives in this thread, so its Read slot can only run while the
            // event loop turns, which QTRY_COMPARE sees to. The first answer counts as a change,
            // from no style to "Dark".
            QTRY_COMPARE(appearance.interfaceStyle(), std::optional<QString>(QStringLiteral("Dark")));
            QCOMPARE(changed.count(), 1);

            const QString group = PortalAppearance::appearanceNamespace;
            const QString key = PortalAppearance::colorSchemeKey;
            QVERIFY(portalBus.send(settingChanged(group, key, 0)));
            QTRY_COMPARE(changed.count(), 2);
            QCOMPARE(appearance.interfaceStyle(), std::nullopt);
            // With the value 0 there is neither a style nor a light preference. A missing style
            // alone therefore does not mean light, and callers that need to know must ask
            // isLight().
            QVERIFY(!appearance.isLight());
            // Prefer light is known as light, still no style; other keys and
            // other senders do not count.
            QVERIFY(portalBus.send(settingChanged(group, key, 2)));
            // The style stays empty when the value goes from 0 to 2, yet the change is still
            // announced, because isLight() has a new answer.
            QTRY_COMPARE(changed.count(), 3);
            QVERIFY(appearance.isLight());
            QVERIFY(portalBus.send(settingChanged(group, QStringLiteral("accent-color"), 1)));
            // Both this message and the one before carry 1, the value for dark. Had either been
            // accepted, the count would rise and the style would no longer be empty.
            QVERIFY(impostor.send(settingChanged(group, key, 1)));
            QTest::qWait(100);
            QCOMPARE(changed.count(), 3);
            QCOMPARE(appearance.interfaceStyle(), std::nullopt);
            QVERIFY(portalBus.send(settingChanged(group, key, 1)));
            QTRY_COMPARE(changed.count(), 4);
            QCOMPARE(appearance.interfaceStyle(), std::optional<QString>(QStringLiteral("Dark")));
            QVERIFY(!appearance.isLight());
        }
        // Set while no PortalAppearance exists and without a signal, so the next one can learn of
        // the light preference only from its first Read.
        portal.colorScheme = 2;
        {
            PortalAppearance appearance(bus);
            QTRY_VERIFY(appearance.isLight());
            QCOMPARE(appearance.interfaceStyle(), std::nullopt);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    }

    // ---- displays --------------------------------------------------------

    void displaysOfTheSystem()
    {
        // main() configured the offscreen platform with two screens.
        LinuxDisplays displays;
        const QList<DisplayInfo> list = displays.displays();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].connector, QStringLiteral("DP-1"));
        QCOMPARE(list[0].name, QStringLiteral("DP-1")); // no model known: the connector
        QCOMPARE(list[0].logicalSize, QSize(1920, 1080));
        QVERIFY(list[0].isMain);
        QCOMPARE(list[1].connector, QStringLiteral("HDMI-A-2"));
        QCOMPARE(list[1].logicalSize, QSize(2560, 1440));
        QCOMPARE(list[1].devicePixelRatio, 2.0);
        // The configured 2560 by 1440 is already the logical size; the density of 2.0 does not
        // shrink it. The x of 1920 puts this screen directly to the right of the first.
        QCOMPARE(list[1].geometry(), QRect(1920, 0, 2560, 1440));
        QVERIFY(!list[1].isMain);
        // The number comes from the connector's name and not from the position in the list.
        QCOMPARE(list[1].screenNumber, Displays::screenNumberFor(QStringLiteral("HDMI-A-2")));
        QCOMPARE(displays.mainDisplay()->connector, QStringLiteral("DP-1"));
    }

    void screenNumbersAreStable()
    {
        // Fixed values: the numbers must not change between runs or versions.
        QCOMPARE(Displays::screenNumberFor(QStringLiteral("DP-1")), quint32(498784119));
        // Zero is kept for the empty name; the names checked below must all give something above
        // it.
        QCOMPARE(Displays::screenNumberFor(QString()), quint32(0));
        const QStringList names{"DP-1",    "DP-2",  "DP-3",   "HDMI-A-1", "HDMI-A-2",  "eDP-1",
                                "DVI-D-1", "VGA-1", "DP-1-1", "DP-1-2",   "Virtual-1", "XWAYLAND0"};
        QSet<quint32> numbers;
        for (const QString &name : names) {
            const quint32 n = Displays::screenNumberFor(name);
            // The upper limit is the largest positive signed 32-bit value, so the number survives
            // being stored in a signed int.
            QVERIFY(n > 0 && n <= 0x7fffffff);
            numbers.insert(n);
        }
        // A set drops duplicates, so equal sizes mean that no two of these names share a number.
        QCOMPARE(numbers.size(), names.size());
    }

    void fakeDisplaysReportAndChange()
    {
        FakeDisplays displays(3);
        QCOMPARE(displays.displays().size(), 3);
        QCOMPARE(displays.mainDisplay()->name, QStringLiteral("Display 1"));
        QSignalSpy changed(&displays, &Displays::changed);
        // Going from three displays to one is announced once, not once per display removed.
        displays.setCount(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(displays.displays().size(), 1);
        displays.setDisplays({});
        QVERIFY(!displays.mainDisplay());
    }

    // ---- URL opener ------------------------------------------------------

    void urlOpenerOnlyOpensWebPages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.com/page?x=1" << true;
        QTest::newRow("http") << "http://example.com" << true;
        // QUrl turns the scheme into lower case while parsing, so this row must be treated like
        // plain https.
        QTest::newRow("upper case scheme") << "HTTPS://EXAMPLE.COM/" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("custom scheme") << "qiro://open" << false;
        QTest::newRow("relative") << "example.com/page" << false;
        // The scheme alone is not enough: an https address without a host is refused too.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("empty") << "" << false;
    }

    void urlOpenerOnlyOpensWebPages()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        FakeURLOpener opener;
        QCOMPARE(opener.open(QUrl(url)), allowed);
        // Each call leaves its URL in exactly one of the two lists, so a refusal is recorded and
        // not silently dropped.
        QCOMPARE(opener.opened.size(), allowed ? 1 : 0);
        QCOMPARE(opener.refused.size(), allowed ? 0 : 1);
        opener.succeeds = false; // a browser that does not start
        // With the browser failing, even an allowed URL must report false; a refused one does so
        // in any case.
        QVERIFY(!opener.open(QUrl(url)));
    }

    // ---- last: quitting the event loop -------------------------------------

    void willTerminateRunsBeforeQuitReturns()
    {
        LinuxSystemEvents events(QDBusConnection(QStringLiteral("not-connected")),
                                 QDBusConnection(QStringLiteral("not-connected")));
        bool handled = false;
        connect(&events, &SystemEvents::willTerminate, this, [&handled] { handled = true; });
        // A zero timer fires only once the event loop is running. Calling quit directly here would
        // come before exec() and have no effect on it, and the test would hang.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec(); // emits aboutToQuit on the way out
        // The handler lives in the same thread and runs directly within the signal, so the flag is
        // already set when exec() returns.
        QVERIFY(handled);
    }
};

// Prepares the platform before any test runs: the screen file has to be written and the
// environment variable set before QGuiApplication is constructed, because that is when Qt loads
// its platform plugin. The exit code is the one from qExec(), zero when every test passed, or 1 if
// the screen file cannot be written.
int main(int argc, char **argv)
{
    // Two offscreen screens: DP-1 (main) and HDMI-A-2 at twice the density.
    QTemporaryDir dir;
    const QJsonObject config{
        {"screens",
         QJsonArray{
             QJsonObject{{"name", "DP-1"}, {"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}},
             QJsonObject{{"name", "HDMI-A-2"}, {"x", 1920}, {"y", 0}, {"width", 2560}, {"height", 1440}, {"dpr", 2.0}},
         }},
    };
    const QString configPath = dir.filePath(QStringLiteral("screens.json"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(config).toJson());
    // Closing writes out the buffered text; the platform plugin opens the file by its path while
    // this object still exists.
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(configPath));

    QGuiApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
