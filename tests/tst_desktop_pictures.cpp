// Desktop pictures: the choice of back-end, the texts handed to each desktop,
// the picture that spans several displays, and each back-end against the
// real thing where this machine has it: GNOME's settings through dconf on a
// private session bus (dbus-run-session), X11 through xwallpaper on an Xvfb
// of the test's own; Plasma through a stand-in shell on the session bus that
// runs the scripts it receives, sway through a recording swaymsg.
#include "doubles/FakeDisplays.h"
#include "imaging/HeicWriter.h"
#include "imaging/JpegWriter.h"
#include "platform/DesktopRules.h"
#include "platform/LinuxDesktopPictures.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"
#include "support/VirtualScreen.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJSEngine>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <qcoro/qcorotask.h>

#include <numeric>

namespace {

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

#define VERIFY_COLOUR(actual, expected)                                                                                \
    QVERIFY2(near((actual), (expected)),                                                                               \
             qPrintable(QStringLiteral("%1 is not near %2").arg((actual).name(), QColor(expected).name())))

// A picture of vertical bands of equal width.
QImage bands(QSize size, const QList<QColor> &colours)
{
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x) {
        const QColor colour = colours.at(x * colours.size() / size.width());
        for (int y = 0; y < size.height(); ++y)
            image.setPixelColor(x, y, colour);
    }
    return image;
}

QString writePicture(const QString &path, const QImage &image)
{
    QDir().mkpath(QFileInfo(path).path());
    const bool ok = path.endsWith(QLatin1String(".jpg")) ? writeJpeg(image, path, 95) : image.save(path);
    return ok ? path : QString();
}

QString solid(const QString &path, const QColor &colour, QSize size = QSize(64, 36))
{
    return writePicture(path, bands(size, {colour}));
}

QList<DisplayInfo> smallDisplays(int count)
{
    QList<DisplayInfo> list;
    for (int i = 1; i <= count; ++i) {
        DisplayInfo display = FakeDisplays::makeDisplay(i);
        display.logicalSize = QSize(320, 180);
        display.position = QPoint((i - 1) * 320, 0);
        list.append(display);
    }
    return list;
}

QString errorText(const std::optional<QiroError> &error)
{
    return error ? QStringLiteral("%1 %2: %3").arg(error->domain).arg(error->code).arg(error->description)
                 : QStringLiteral("no error");
}

ProgramResult runIn(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments)
{
    return QCoro::waitFor(ProgramRunner(environment).run(program, arguments));
}

// A session bus of the test's own, started with dbus-run-session, with its own
// configuration and runtime folders: GNOME's settings store (dconf) is started
// on it and keeps its database in that configuration folder.
class PrivateSession
{
public:
    explicit PrivateSession(const QString &root) : m_root(root) {}
    ~PrivateSession()
    {
        m_process.closeWriteChannel(); // `cat` ends, and with it the session
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }

    bool start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
            return false;
        QDir().mkpath(m_root + QStringLiteral("/config"));
        QDir().mkpath(m_root + QStringLiteral("/run"));
        QFile::setPermissions(m_root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root + QStringLiteral("/run"));
        m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(m_environment);
        m_process.start(QStringLiteral("dbus-run-session"),
                        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("echo \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat")});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(5000))
            line += m_process.readAllStandardOutput();
        const QString address = QString::fromUtf8(line).trimmed();
        if (address.isEmpty())
            return false;
        m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        return true;
    }

    QProcessEnvironment environment() const { return m_environment; }

    // `gsettings get` of a background key, as the desktop would read it.
    QString get(const QString &key) const
    {
        const ProgramResult result =
            runIn(m_environment, QStringLiteral("gsettings"),
                  {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
        return DesktopRules::parseGVariantString(QString::fromUtf8(result.out))
            .value_or(QStringLiteral("<unreadable>"));
    }
    bool set(const QString &key, const QString &value) const
    {
        return runIn(m_environment, QStringLiteral("gsettings"),
                     {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.background"), key,
                      DesktopRules::gvariantString(value)})
            .succeeded();
    }

private:
    QString m_root;
    QProcess m_process;
    QProcessEnvironment m_environment;
};

bool gnomeSettingsAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()
           && QFileInfo::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.background.gschema.xml"));
}

// The scripting interface of Plasma's shell, in JavaScript, as far as the
// wallpaper scripts use it: two screens side by side, two desktops (two
// activities) on the first, one on the second and one without a screen.
const char *const kPlasmaPrelude = R"js(
var __out = "";
function print(text) { __out += text; }
var __screens = [{x: 0, y: 0, width: 320, height: 180}, {x: 320, y: 0, width: 320, height: 180}];
function screenGeometry(i) { return __screens[i]; }
function makeDesktop(screen) {
    return {
        screen: screen, wallpaperPlugin: "org.kde.color", currentConfigGroup: [], config: {},
        writeConfig: function (key, value) { this.config[this.currentConfigGroup.join("/") + "/" + key] = value; },
        readConfig: function (key, fallback) {
            var full = this.currentConfigGroup.join("/") + "/" + key;
            return full in this.config ? this.config[full] : fallback;
        }
    };
}
var __desktops = [makeDesktop(0), makeDesktop(0), makeDesktop(1), makeDesktop(-1)];
function desktops() { return __desktops; }
function imageOf(i) { return __desktops[i].config["Wallpaper/org.kde.image/General/Image"]; }
function fillModeOf(i) { return __desktops[i].config["Wallpaper/org.kde.image/General/FillMode"]; }
)js";

// A stand-in for Plasma's shell on the session bus: runs each script it
// receives in the scripting interface above.
class FakePlasmaShell : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    FakePlasmaShell() { engine.evaluate(QString::fromUtf8(kPlasmaPrelude)); }

    QString eval(const QString &js) { return engine.evaluate(js).toString(); }

    QJSEngine engine;
    QStringList scripts;

public Q_SLOTS:
    QString evaluateScript(const QString &script)
    {
        scripts.append(script);
        engine.evaluate(QStringLiteral("__out = \"\";"));
        const QJSValue result = engine.evaluate(script);
        if (result.isError()) {
            sendErrorReply(QDBusError::Failed, result.toString());
            return {};
        }
        return engine.globalObject().property(QStringLiteral("__out")).toString();
    }
};

// A swaymsg that writes each call's arguments to a log (one per line, "--"
// after each call) and answers like sway: two outputs FAKE-1 and FAKE-2;
// commands for the output named in $SWAYFAIL are refused.
const char *const kSwaymsg = R"sh(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a" >> "$SWAYLOG"; done
printf '%s\n' "--" >> "$SWAYLOG"
case "$*" in
    *get_outputs*) printf '%s' '[{"name":"FAKE-1","active":true},{"name":"FAKE-2","active":true}]'; exit 0 ;;
esac
if [ -n "$SWAYFAIL" ] && [ "$3" = "$SWAYFAIL" ]; then
    printf '%s' '[{"success":false,"error":"Unable to set the background"}]'
    exit 2
fi
printf '%s' '[{"success":true}]'
)sh";

QList<QStringList> loggedCalls(const QString &log)
{
    QFile file(log);
    QList<QStringList> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    QStringList current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("--")) {
            calls.append(current);
            current.clear();
        } else if (!line.isEmpty()) {
            current.append(line);
        }
    }
    return calls;
}

} // namespace

class TestDesktopPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- decisions and formats ---------------------------------------------

    void backendChoice_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("swaySock");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("GNOME on Wayland") << ""
                                          << "GNOME"
                                          << "wayland-0"
                                          << ""
                                          << ":0"
                                          << "gnome";
        QTest::newRow("Ubuntu's GNOME") << ""
                                        << "ubuntu:GNOME"
                                        << "wayland-0"
                                        << ""
                                        << ""
                                        << "gnome";
        QTest::newRow("Budgie") << ""
                                << "Budgie:GNOME"
                                << ""
                                << ""
                                << ":0"
                                << "gnome";
        QTest::newRow("Cinnamon") << ""
                                  << "X-Cinnamon"
                                  << ""
                                  << ""
                                  << ":0"
                                  << "gnome";
        QTest::newRow("Unity, lower case") << ""
                                           << "unity"
                                           << ""
                                           << ""
                                           << ":0"
                                           << "gnome";
        QTest::newRow("Plasma") << ""
                                << "KDE"
                                << "wayland-0"
                                << ""
                                << ":1"
                                << "plasma";
        QTest::newRow("sway by name") << ""
                                      << "sway"
                                      << "wayland-1"
                                      << ""
                                      << ""
                                      << "sway";
        QTest::newRow("sway by socket") << ""
                                        << ""
                                        << "wayland-1"
                                        << "/run/user/1/sway-ipc.sock"
                                        << ""
                                        << "sway";
        QTest::newRow("plain X11") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << ":0"
                                   << "x11";
        QTest::newRow("i3 on X11") << ""
                                   << "i3"
                                   << ""
                                   << ""
                                   << ":0"
                                   << "x11";
        QTest::newRow("XFCE draws its own") << ""
                                            << "XFCE"
                                            << ""
                                            << ""
                                            << ":0"
                                            << "none";
        QTest::newRow("another Wayland desktop") << ""
                                                 << "Hyprland"
                                                 << "wayland-1"
                                                 << ""
                                                 << ":1"
                                                 << "none";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "none";
        QTest::newRow("configured") << "recording"
                                    << "GNOME"
                                    << "wayland-0"
                                    << ""
                                    << ""
                                    << "recording";
        QTest::newRow("configured, any case") << " X11 "
                                              << "KDE"
                                              << ""
                                              << ""
                                              << ""
                                              << "x11";
        QTest::newRow("auto") << "auto"
                              << "KDE"
                              << ""
                              << ""
                              << ""
                              << "plasma";
        QTest::newRow("unknown configured") << "windows"
                                            << "sway"
                                            << ""
                                            << ""
                                            << ""
                                            << "sway";
    }

    void backendChoice()
    {
        QFETCH(QString, configured);
        QFETCH(QString, desktop);
        QFETCH(QString, wayland);
        QFETCH(QString, swaySock);
        QFETCH(QString, display);
        QFETCH(QString, chosen);
        const auto kind = DesktopRules::chooseBackend(configured, {desktop, wayland, swaySock, display});
        QCOMPARE(kind ? rawValue(*kind) : QStringLiteral("none"), chosen);
    }

    void gvariantStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("address") << "file:///home/me/Pictures/a%20b.jpg";
        QTest::newRow("quote") << "file:///tmp/it's.jpg";
        QTest::newRow("backslash and both quotes") << "a\\b'c\"d";
        QTest::newRow("chinese") << "file:///home/我/壁纸.jpg";
        QTest::newRow("empty") << "";
    }

    void gvariantStrings()
    {
        QFETCH(QString, text);
        QCOMPARE(DesktopRules::parseGVariantString(DesktopRules::gvariantString(text)), std::optional<QString>(text));
    }

    void gvariantAsGsettingsPrints()
    {
        using DesktopRules::parseGVariantString;
        QCOMPARE(parseGVariantString("'zoom'\n"), std::optional<QString>("zoom"));
        QCOMPARE(parseGVariantString("\"file:///tmp/it's.jpg\""), std::optional<QString>("file:///tmp/it's.jpg"));
        QCOMPARE(parseGVariantString("'a\\u00e9\\tb'"), std::optional<QString>(QString::fromUtf8("aé\tb")));
        QCOMPARE(parseGVariantString("zoom"), std::nullopt);
        QCOMPARE(parseGVariantString("'open"), std::nullopt);
        QCOMPARE(parseGVariantString("'a'b'"), std::nullopt);
    }

    void timedDay_data()
    {
        QTest::addColumn<QList<double>>("hours");
        QTest::addColumn<QList<int>>("stills");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("seconds");
        QTest::newRow("four stages, catalog order")
            << QList<double>{6.5, 12, 18, 20.5} << QList<int>{0, 1, 2, 3} << QList<int>{23400, 43200, 64800, 73800}
            << QList<int>{19800, 21600, 9000, 36000};
        QTest::newRow("four stages, shuffled")
            << QList<double>{18, 6.5, 20.5, 12} << QList<int>{1, 3, 0, 2} << QList<int>{23400, 43200, 64800, 73800}
            << QList<int>{19800, 21600, 9000, 36000};
        QTest::newRow("same hour: the later one")
            << QList<double>{8, 8, 20} << QList<int>{1, 2} << QList<int>{28800, 72000} << QList<int>{43200, 43200};
        QTest::newRow("one stage") << QList<double>{9.25} << QList<int>{0} << QList<int>{33300} << QList<int>{86400};
        QTest::newRow("24 is midnight") << QList<double>{24, 12} << QList<int>{0, 1} << QList<int>{0, 43200}
                                        << QList<int>{43200, 43200};
    }

    void timedDay()
    {
        QFETCH(QList<double>, hours);
        QFETCH(QList<int>, stills);
        QFETCH(QList<int>, starts);
        QFETCH(QList<int>, seconds);
        const QList<DesktopRules::TimedSlide> slides = DesktopRules::timedSlides(hours);
        QList<int> gotStills, gotStarts, gotSeconds;
        int day = 0;
        for (const DesktopRules::TimedSlide &slide : slides) {
            gotStills.append(slide.still);
            gotStarts.append(slide.start);
            gotSeconds.append(slide.seconds);
            day += slide.seconds;
        }
        QCOMPARE(gotStills, stills);
        QCOMPARE(gotStarts, starts);
        QCOMPARE(gotSeconds, seconds);
        QCOMPARE(day, 86400);
    }

    void stillOfTheHour()
    {
        const QList<double> hours{6.5, 12, 18, 20.5};
        QCOMPARE(DesktopRules::stillForHour(hours, 5.0), 3);
        QCOMPARE(DesktopRules::stillForHour(hours, 6.5), 0);
        QCOMPARE(DesktopRules::stillForHour(hours, 11.99), 0);
        QCOMPARE(DesktopRules::stillForHour(hours, 12.0), 1);
        QCOMPARE(DesktopRules::stillForHour(hours, 23.99), 3);
        QCOMPARE(DesktopRules::stillForHour({}, 12.0), -1);
    }

    void spannedPicture()
    {
        // A wide display and a smaller one beside it, lower down. The wide
        // one's picture has green ends that the crop must cut off.
        const QList<DesktopRules::SpanPart> parts{
            {QRect(0, 0, 200, 100), bands(QSize(400, 100), {Qt::green, Qt::red, Qt::red, Qt::green})},
            {QRect(200, 50, 100, 100), bands(QSize(50, 200), {Qt::blue})},
        };
        QCOMPARE(DesktopRules::spanBounds(parts), QRect(0, 0, 300, 150));
        const QImage span = DesktopRules::composeSpannedPicture(parts, 1.0);
        QCOMPARE(span.size(), QSize(300, 150));
        for (const QPoint p : {QPoint(1, 1), QPoint(198, 1), QPoint(1, 98), QPoint(100, 50)})
            VERIFY_COLOUR(span.pixelColor(p), QColor(Qt::red));
        for (const QPoint p : {QPoint(201, 51), QPoint(298, 148)})
            VERIFY_COLOUR(span.pixelColor(p), QColor(Qt::blue));
        // Where no display is, the picture is black.
        VERIFY_COLOUR(span.pixelColor(250, 20), QColor(Qt::black));
        VERIFY_COLOUR(span.pixelColor(100, 130), QColor(Qt::black));

        // At twice the pixels, and a display without a picture stays black.
        const QImage doubled =
            DesktopRules::composeSpannedPicture({parts[0], {QRect(200, 50, 100, 100), QImage()}}, 2.0);
        QCOMPARE(doubled.size(), QSize(600, 300));
        VERIFY_COLOUR(doubled.pixelColor(500, 200), QColor(Qt::black));

        DisplayInfo hiDpi = FakeDisplays::makeDisplay(1);
        hiDpi.devicePixelRatio = 2;
        QCOMPARE(DesktopRules::spanScale({hiDpi, FakeDisplays::makeDisplay(2)}), 2.0);
        QVERIFY(DesktopRules::spanScale({hiDpi}, 1920 * 1080) < 1.001);
    }

    void plasmaScriptQuoting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("quotes and backslashes") << "file:///tmp/we\"ird\\name's.jpg";
        QTest::newRow("script end and line breaks") << "file:///x/\");print(\"injected\");//\n\r.jpg";
        QTest::newRow("line and paragraph separators") << QString::fromUtf8("file:///x/a\u2028b\u2029c.jpg");
        QTest::newRow("chinese") << QString::fromUtf8("file:///home/我/壁纸.jpg");
    }

    void plasmaScriptQuoting()
    {
        QFETCH(QString, address);
        QJSEngine engine;
        engine.evaluate(QString::fromUtf8(kPlasmaPrelude));
        const QJSValue result = engine.evaluate(DesktopRules::plasmaSetScript(smallDisplays(2)[1], 1, address));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        QCOMPARE(engine.evaluate(QStringLiteral("imageOf(2)")).toString(), address);
        QCOMPARE(engine.evaluate(QStringLiteral("fillModeOf(2)")).toInt(), 2);
        QCOMPARE(engine.evaluate(QStringLiteral("__out")).toString(), QStringLiteral("{\"set\":1}\n"));
    }

    // ---- GNOME -------------------------------------------------------------

    void gnomeSetsReadsAndRestores()
    {
        if (!gnomeSettingsAvailable())
            QSKIP("gsettings or the GNOME background schema is not installed");
        TempHome home;
        PrivateSession session(home.filePath(QStringLiteral("session")));
        QVERIFY(session.start());

        // The user's own settings before Qiro.
        const QString own = solid(home.filePath(QStringLiteral("own/own.png")), Qt::green);
        const QString ownDark = solid(home.filePath(QStringLiteral("own/own-dark.png")), Qt::darkGreen);
        QVERIFY(session.set(QStringLiteral("picture-uri"), DesktopRules::fileUri(own)));
        QVERIFY(session.set(QStringLiteral("picture-uri-dark"), DesktopRules::fileUri(ownDark)));
        QVERIFY(session.set(QStringLiteral("picture-options"), QStringLiteral("centered")));

        FakeDisplays displays;
        displays.setDisplays(smallDisplays(2));
        const DisplayInfo left = displays.displays()[0];
        const DisplayInfo right = displays.displays()[1];
        LinuxDesktopPictures::Environment environment;
        environment.processes = session.environment();
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::gnome, environment);
        const QString made = home.filePath(QStringLiteral("extracted"));
        pictures.setDerivedFilesFolder(made);
        QCOMPARE(pictures.backendName(), QStringLiteral("gnome"));
        QVERIFY(pictures.capabilities().followsAppearance);

        QCOMPARE(QCoro::waitFor(pictures.currentPicture(left)), std::optional<QString>(own));

        // One HEIC on both displays: a JPEG of the frame asked for, zoomed.
        const QString heic = home.filePath(QStringLiteral("walls/dune.heic"));
        QDir().mkpath(QFileInfo(heic).path());
        QVERIFY(writeTestHeic(heic, 4, QSize(64, 36)));
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({left, right}, heic, 2));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString uri = session.get(QStringLiteral("picture-uri"));
        const QString jpeg = DesktopRules::localPathOf(uri).value_or(QString());
        QVERIFY2(jpeg.startsWith(made + QStringLiteral("/desktop-")) && jpeg.endsWith(QLatin1String("-2.jpg")),
                 qPrintable(uri));
        VERIFY_COLOUR(QImage(jpeg).pixelColor(10, 10), testFrameColor(2));
        QCOMPARE(session.get(QStringLiteral("picture-uri-dark")), uri);
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("zoom"));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(left)), std::optional<QString>(heic));

        // Another picture on the right display only: one picture spanning
        // both, the left half still the HEIC's frame.
        const QString red = solid(home.filePath(QStringLiteral("walls/red.png")), Qt::red);
        error = QCoro::waitFor(pictures.setPicture({right}, red));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("spanned"));
        const QString span = DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))).value_or(QString());
        QVERIFY2(QFileInfo(span).fileName().startsWith(QLatin1String("desktop-span-")), qPrintable(span));
        const QImage spanned(span);
        QCOMPARE(spanned.size(), QSize(640, 180));
        VERIFY_COLOUR(spanned.pixelColor(160, 90), testFrameColor(2));
        VERIFY_COLOUR(spanned.pixelColor(480, 90), QColor(Qt::red));
        QCOMPARE(session.get(QStringLiteral("picture-uri-dark")), DesktopRules::fileUri(span));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(left)), std::optional<QString>(heic));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(right)), std::optional<QString>(red));

        // Putting the user's own picture back restores their settings as
        // they were, and the spanned picture goes.
        error = QCoro::waitFor(pictures.setPicture({left, right}, own));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(session.get(QStringLiteral("picture-uri")), DesktopRules::fileUri(own));
        QCOMPARE(session.get(QStringLiteral("picture-uri-dark")), DesktopRules::fileUri(ownDark));
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("centered"));
        QVERIFY(!QFileInfo::exists(span));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(right)), std::optional<QString>(own));

        // A name with quotes, a backslash and an ampersand reaches the
        // settings unchanged.
        const QString odd = solid(home.filePath(QStringLiteral("walls/it's a \"pic\" \\ & co.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({left, right}, odd));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))), std::optional<QString>(odd));
    }

    void gnomeFollowsTheDayAndTheAppearance()
    {
        if (!gnomeSettingsAvailable())
            QSKIP("gsettings or the GNOME background schema is not installed");
        TempHome home;
        PrivateSession session(home.filePath(QStringLiteral("session")));
        QVERIFY(session.start());
        FakeDisplays displays;
        displays.setDisplays(smallDisplays(2));
        const QList<DisplayInfo> both = displays.displays();
        LinuxDesktopPictures::Environment environment;
        environment.processes = session.environment();
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::gnome, environment);
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));

        // Stills in catalog order with their hours; one name needs escaping.
        const QList<double> hours{12, 20.5, 6.5, 18};
        const QList<QColor> colours{Qt::yellow, Qt::darkBlue, Qt::magenta, Qt::red};
        DynamicDesktopPicture solar;
        solar.source = home.filePath(QStringLiteral("walls/day.heic"));
        QDir().mkpath(QFileInfo(solar.source).path());
        QVERIFY(writeTestHeic(solar.source, 4, QSize(32, 18)));
        for (int i = 0; i < 4; ++i) {
            const QString name =
                i == 1 ? QStringLiteral("stills/night & <stars>.jpg") : QStringLiteral("stills/%1.jpg").arg(i);
            solar.stills.append({solid(home.filePath(name), colours[i]), 0, hours[i]});
        }

        // Not for one display of two: the desktop has one picture.
        QVERIFY(!pictures.followsByItself(DynamicDesktopPicture::Kind::solar, {both[0]}));
        std::optional<QiroError> error = QCoro::waitFor(pictures.setDynamicPicture({both[0]}, solar));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::cannotFollow));

        QVERIFY(pictures.followsByItself(DynamicDesktopPicture::Kind::solar, both));
        error = QCoro::waitFor(pictures.setDynamicPicture(both, solar));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString timed = DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))).value_or(QString());
        QVERIFY2(timed.endsWith(QLatin1String(".xml")), qPrintable(timed));
        QCOMPARE(session.get(QStringLiteral("picture-uri-dark")), DesktopRules::fileUri(timed));
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("zoom"));

        // The slideshow: from 06:30, each still until the next one's hour.
        QFile file(timed);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList files;
        QList<int> durations;
        QMap<QString, int> start;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString element = xml.name().toString();
            if (element == QLatin1String("background") || element == QLatin1String("starttime")
                || element == QLatin1String("static"))
                continue;
            const QString text = xml.readElementText();
            if (element == QLatin1String("file"))
                files.append(text);
            else if (element == QLatin1String("duration"))
                durations.append(qRound(text.toDouble()));
            else
                start.insert(element, text.toInt());
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(start.value(QStringLiteral("hour")), 6);
        QCOMPARE(start.value(QStringLiteral("minute")), 30);
        QCOMPARE(start.value(QStringLiteral("second")), 0);
        QCOMPARE(files,
                 (QStringList{solar.stills[2].file, solar.stills[0].file, solar.stills[3].file, solar.stills[1].file}));
        QCOMPARE(durations, (QList<int>{19800, 21600, 9000, 36000}));
        QCOMPARE(std::accumulate(durations.begin(), durations.end(), 0), 86400);
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(both[1])), std::optional<QString>(solar.source));

        // Light and dark: the desktop switches between the two by itself.
        DynamicDesktopPicture appearance;
        appearance.kind = DynamicDesktopPicture::Kind::appearance;
        appearance.source = solar.source;
        appearance.stills = {{solar.source, 0, 0}, {solar.source, 1, 0}};
        error = QCoro::waitFor(pictures.setDynamicPicture(both, appearance));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString light = DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))).value_or(QString());
        const QString dark =
            DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri-dark"))).value_or(QString());
        VERIFY_COLOUR(QImage(light).pixelColor(5, 5), testFrameColor(0));
        VERIFY_COLOUR(QImage(dark).pixelColor(5, 5), testFrameColor(1));
        QVERIFY(!QFileInfo::exists(timed));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(both[0])), std::optional<QString>(solar.source));
    }

    void gnomeWithoutItsStoreFails()
    {
        if (!gnomeSettingsAvailable())
            QSKIP("gsettings or the GNOME background schema is not installed");
        // gsettings succeeds even when the settings store cannot be reached
        // and nothing is kept; the back-end reads the value back.
        TempHome home;
        FakeDisplays displays;
        LinuxDesktopPictures::Environment environment;
        environment.processes.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.processes.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        environment.processes.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                     QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::gnome, environment);
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));
        const QString picture = solid(home.filePath(QStringLiteral("a.png")), Qt::red);
        const std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture(displays.displays(), picture));
        QVERIFY(error);
        QCOMPARE(error->domain, QStringLiteral("Qiro.Desktop"));
        QCOMPARE(error->code, int(DesktopError::notKept));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(displays.displays()[0])) == picture, false);
    }

    // ---- Plasma ------------------------------------------------------------

    void plasmaThroughItsShell()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            QSKIP("no session bus (run the tests inside dbus-run-session)");
        TempHome home;
        FakePlasmaShell shell;
        QDBusConnection shellBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-plasma"));
        QVERIFY(shellBus.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportAllSlots));
        QVERIFY(shellBus.registerService(QStringLiteral("org.kde.plasmashell")));

        FakeDisplays displays;
        QList<DisplayInfo> three = smallDisplays(3);
        displays.setDisplays(three);
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::plasma, LinuxDesktopPictures::Environment{});
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));

        // The right display's desktop alone gets the picture, scaled and
        // cropped; the address is quoted into the script.
        const QString odd = solid(home.filePath(QStringLiteral("we\"ird\\name's.jpg")), Qt::red);
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({three[1]}, odd));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(shell.scripts.size(), 1);
        const QString quoted = DesktopRules::scriptLiteral({{QStringLiteral("image"), DesktopRules::fileUri(odd)}});
        QVERIFY2(shell.scripts[0].contains(quoted.mid(1).chopped(1)), qPrintable(shell.scripts[0]));
        QCOMPARE(shell.eval(QStringLiteral("imageOf(2)")), DesktopRules::fileUri(odd));
        QCOMPARE(shell.eval(QStringLiteral("fillModeOf(2)")), QStringLiteral("2"));
        QCOMPARE(shell.eval(QStringLiteral("__desktops[2].wallpaperPlugin")), QStringLiteral("org.kde.image"));
        QCOMPARE(shell.eval(QStringLiteral("__desktops[0].wallpaperPlugin")), QStringLiteral("org.kde.color"));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[1])), std::optional<QString>(odd));

        // A HEIC reaches both desktops (activities) of the left display as a
        // JPEG of its frame; reading back names the HEIC.
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 2, QSize(32, 18)));
        error = QCoro::waitFor(pictures.setPicture({three[0]}, heic, 1));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString shown = DesktopRules::localPathOf(shell.eval(QStringLiteral("imageOf(0)"))).value_or(QString());
        QVERIFY2(shown.endsWith(QLatin1String(".jpg")), qPrintable(shown));
        QCOMPARE(shell.eval(QStringLiteral("imageOf(1)")), shell.eval(QStringLiteral("imageOf(0)")));
        VERIFY_COLOUR(QImage(shown).pixelColor(5, 5), testFrameColor(1));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[0])), std::optional<QString>(heic));

        // What the user set in Plasma is read back; another kind of
        // wallpaper is no file.
        const QString theirs = solid(home.filePath(QStringLiteral("theirs.png")), Qt::blue);
        shell.eval(QStringLiteral("__desktops[2].config['Wallpaper/org.kde.image/General/Image'] = '%1'")
                       .arg(DesktopRules::fileUri(theirs)));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[1])), std::optional<QString>(theirs));
        shell.eval(QStringLiteral("__desktops[2].wallpaperPlugin = 'org.kde.slideshow'"));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[1])), std::nullopt);

        // A screen the shell places elsewhere is found by its position.
        shell.eval(QStringLiteral("__screens[1] = {x: 5000, y: 0, width: 320, height: 180}"));
        error = QCoro::waitFor(pictures.setPicture({three[1]}, odd));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(shell.eval(QStringLiteral("__desktops[2].wallpaperPlugin")), QStringLiteral("org.kde.image"));

        // A display without a desktop, and no shell at all.
        error = QCoro::waitFor(pictures.setPicture({three[2]}, odd));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::displayMissing));
        QVERIFY(shellBus.unregisterService(QStringLiteral("org.kde.plasmashell")));
        error = QCoro::waitFor(pictures.setPicture({three[0]}, odd));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::toolMissing));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-plasma"));
    }

    // ---- sway --------------------------------------------------------------

    void swayThroughSwaymsg()
    {
        TempHome home;
        const QString bin = home.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile script(bin + QStringLiteral("/swaymsg"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kSwaymsg);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString log = home.filePath(QStringLiteral("swaymsg.log"));

        LinuxDesktopPictures::Environment environment;
        environment.processes.insert(QStringLiteral("PATH"),
                                     bin + QLatin1Char(':') + environment.processes.value(QStringLiteral("PATH")));
        environment.processes.insert(QStringLiteral("SWAYLOG"), log);
        environment.processes.insert(QStringLiteral("SWAYSOCK"), QStringLiteral("/run/user/0/sway-ipc.0.1.sock"));
        FakeDisplays displays(3);
        const QList<DisplayInfo> three = displays.displays();
        const QString made = home.filePath(QStringLiteral("extracted"));
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::sway, environment);
        pictures.setDerivedFilesFolder(made);

        // A HEIC is shown as a JPEG of its frame, made once.
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 3, QSize(32, 18)));
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({three[0], three[1]}, heic, 2));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QList<QStringList> calls = loggedCalls(log);
        QCOMPARE(calls.size(), 4); // outputs, set, outputs, set
        const QString jpeg = calls[1].value(4);
        QCOMPARE(calls[1], (QStringList{"-r", "output", "FAKE-1", "bg", jpeg, "fill"}));
        QCOMPARE(calls[3], (QStringList{"-r", "output", "FAKE-2", "bg", jpeg, "fill"}));
        QVERIFY2(jpeg.startsWith(made + QLatin1Char('/')), qPrintable(jpeg));
        VERIFY_COLOUR(QImage(jpeg).pixelColor(5, 5), testFrameColor(2));
        const QDateTime madeAt = QFileInfo(jpeg).lastModified();
        QTest::qWait(20);
        QVERIFY(!QCoro::waitFor(pictures.setPicture({three[0]}, heic, 2)));
        QCOMPARE(QFileInfo(jpeg).lastModified(), madeAt);
        QCOMPARE(QDir(made).entryList(QDir::Files).size(), 1);

        // sway re-reads its command line: a name with blanks, quotes and
        // a $ reaches it through a plain link to the file.
        QFile::remove(log);
        const QString odd = solid(home.filePath(QStringLiteral("my pic's \"$HOME\";exec x.png")), Qt::red);
        error = QCoro::waitFor(pictures.setPicture({three[0]}, odd));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString link = loggedCalls(log).value(1).value(4);
        QVERIFY2(DesktopRules::isPlainSwayArgument(link), qPrintable(link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), odd);
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[0])), std::optional<QString>(odd));

        // A display sway does not have is refused before anything is set;
        // a refusal on the second display keeps the first one's picture.
        QFile::remove(log);
        const QString blue = solid(home.filePath(QStringLiteral("blue.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({three[2]}, blue));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::displayMissing));
        QCOMPARE(loggedCalls(log).size(), 1);
        environment.processes.insert(QStringLiteral("SWAYFAIL"), QStringLiteral("FAKE-2"));
        LinuxDesktopPictures failing(displays, DesktopBackendKind::sway, environment);
        error = QCoro::waitFor(failing.setPicture({three[0], three[1]}, blue));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::toolFailed));
        QVERIFY2(error->description.contains(QLatin1String("Unable to set the background")),
                 qPrintable(error->description));
        QCOMPARE(QCoro::waitFor(failing.currentPicture(three[0])), std::optional<QString>(blue));
        QCOMPARE(QCoro::waitFor(failing.currentPicture(three[1])), std::optional<QString>(heic));

        // Operations run one at a time, in the order asked for.
        QFile::remove(log);
        QCoro::Task<std::optional<QiroError>> first = pictures.setPicture({three[0]}, odd);
        QCoro::Task<std::optional<QiroError>> second = pictures.setPicture({three[0]}, blue);
        QVERIFY(!QCoro::waitFor(first));
        QVERIFY(!QCoro::waitFor(second));
        calls = loggedCalls(log);
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls[1].value(4), link);
        QCOMPARE(calls[3].value(4), blue);

        // Another sway session knows nothing of these pictures.
        environment.processes.insert(QStringLiteral("SWAYSOCK"), QStringLiteral("/run/user/0/sway-ipc.0.2.sock"));
        LinuxDesktopPictures later(displays, DesktopBackendKind::sway, environment);
        QCOMPARE(QCoro::waitFor(later.currentPicture(three[0])), std::nullopt);
    }

    // ---- X11 ---------------------------------------------------------------

    void x11RootWindow()
    {
        for (const char *program : {"Xvfb", "xwallpaper", "xrandr", "import"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program))));
        }
        TempHome home;
        VirtualScreen screen;
        QVERIFY(screen.start());
        LinuxDesktopPictures::Environment environment;
        environment.processes.insert(QStringLiteral("DISPLAY"), screen.display());
        DisplayInfo output = FakeDisplays::makeDisplay(1, QStringLiteral("screen"));
        output.connector = QStringLiteral("screen");
        output.logicalSize = QSize(640, 480);
        FakeDisplays displays;
        displays.setDisplays({output});
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::x11, environment);
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));

        // A wide picture fills the screen: its green ends are cut off.
        const QString wide = writePicture(home.filePath(QStringLiteral("wide.jpg")),
                                          bands(QSize(400, 100), {Qt::green, Qt::red, Qt::red, Qt::green}));
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({output}, wide));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QImage root = screen.grab();
        QCOMPARE(root.size(), QSize(640, 480));
        for (const QPoint p : {QPoint(2, 2), QPoint(637, 2), QPoint(320, 240), QPoint(2, 477), QPoint(637, 477)})
            VERIFY_COLOUR(root.pixelColor(p), QColor(Qt::red));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(output)), std::optional<QString>(wide));

        // An output the server does not have: nothing changes.
        DisplayInfo gone = output;
        gone.connector = QStringLiteral("HDMI-9");
        const QString blue = solid(home.filePath(QStringLiteral("blue.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({gone}, blue));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::displayMissing));
        VERIFY_COLOUR(screen.grab().pixelColor(320, 240), QColor(Qt::red));

        // The program's own path: qiro-tool on the X display chooses the X11
        // back-end from the session, sets a HEIC's frame and reads it back.
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 4, QSize(64, 48)));
        const QHash<QString, QString> session{{"DISPLAY", screen.display()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"XDG_CURRENT_DESKTOP", ""},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"SWAYSOCK", ""}};
        const ToolRun backend = runTool({"desktop", "backend"}, session);
        QCOMPARE(backend.out.section(QLatin1Char('\n'), 0, 0), QStringLiteral("backend x11"));
        const ToolRun set = runTool({"desktop", "set", heic, "--frame", "3"}, session);
        QVERIFY2(set.status == 0, qPrintable(set.err));
        VERIFY_COLOUR(screen.grab().pixelColor(320, 240), testFrameColor(3));
        const ToolRun get = runTool({"desktop", "get"}, session);
        QCOMPARE(get.out, QStringLiteral("screen\t%1\n").arg(heic));
    }

    // ---- recording and the tool --------------------------------------------

    void recordingThroughTheTool()
    {
        TempHome home;
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 2, QSize(32, 18)));
        QCOMPARE(runTool({"desktop", "get", "--backend", "recording"}).out, QStringLiteral("\tnone\n"));
        QCOMPARE(runTool({"desktop", "set", heic, "--backend", "recording"}).status, 0);
        QCOMPARE(runTool({"desktop", "get", "--backend", "recording"}).out, QStringLiteral("\t%1\n").arg(heic));

        // The setting chooses the back-end.
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"recording\""}).status, 0);
        const ToolRun backend = runTool({"desktop", "backend"});
        QCOMPARE(backend.out, QStringLiteral("backend recording\nperDisplay yes\nreadsBack no\nshowsHeic yes\n"
                                             "followsDay yes\nfollowsAppearance yes\n"));
        QCOMPARE(runTool({"desktop", "get"}).out, QStringLiteral("\t%1\n").arg(heic));

        const ToolRun missing = runTool({"desktop", "set", home.filePath(QStringLiteral("none.jpg"))});
        QCOMPARE(missing.status, 1);
        QVERIFY(!missing.err.isEmpty());
        QCOMPARE(runTool({"desktop", "set", heic, "--screen", "HDMI-7"}).status, 1);
        QCOMPARE(runTool({"desktop", "get", "--backend", "windows"}).status, 1);
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestDesktopPictures test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_pictures.moc"
