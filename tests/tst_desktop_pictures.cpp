// Desktop pictures: the choice of back-end, the texts handed to each desktop,
// the picture that spans several displays, and each back-end against the
// real thing where this machine has it: GNOME's settings through dconf on a
// private session bus (dbus-run-session), X11 through xwallpaper on an Xvfb
// of the test's own; Plasma through a stand-in shell on the session bus that
// runs the scripts it receives, sway through a recording swaymsg.
#include "core/AppLocalization.h"
#include "doubles/FakeDisplays.h"
#include "imaging/HeicWriter.h"
#include "imaging/JpegWriter.h"
#include "platform/DesktopRecord.h"
#include "platform/DesktopRules.h"
#include "platform/LinuxDesktopPictures.h"
#include "support/GnomeSession.h"
#include "support/PrivateBus.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <qcoro/qcorotask.h>

#include <numeric>

#include <sys/stat.h>

namespace {

// Compares red, green and blue one by one, each within `tolerance` steps of 255, and leaves alpha
// out. The pictures here pass through JPEG, HEIC and scaling, which shift colours a little, so
// exact equality would fail. With the default of 40, (230, 12, 8) still counts as Qt::red, while
// Qt::green and Qt::darkGreen differ by 127 in one channel and stay distinct.
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// A macro, not a function, because QVERIFY2 leaves the function it stands in: inside a helper it
// would end only the helper and the test would run on. Both arguments are written twice in the
// expansion, so pass expressions without side effects.
#define VERIFY_COLOUR(actual, expected)                                                                                \
    QVERIFY2(near((actual), (expected)),                                                                               \
             qPrintable(QStringLiteral("%1 is not near %2").arg((actual).name(), QColor(expected).name())))

// A picture of vertical bands of equal width.
QImage bands(QSize size, const QList<QColor> &colours)
{
    // RGB32 has no transparency, so what the back-ends scale and compose from it is opaque
    // throughout.
    QImage image(size, QImage::Format_RGB32);
    for (int x = 0; x < size.width(); ++x) {
        // Integer division maps a column to its band: at a width of 400 with four colours, x = 99
        // gives 396 / 400 = 0, x = 100 gives 1 and x = 399 gives 3. As x stays below the width,
        // the index stays below the number of colours. The list must not be empty.
        const QColor colour = colours.at(x * colours.size() / size.width());
        for (int y = 0; y < size.height(); ++y)
            image.setPixelColor(x, y, colour);
    }
    return image;
}

// Creates the folder if needed, writes the picture in the format its suffix names and returns the
// same path, so that a call can stand where a path is expected. On failure it returns an empty
// string, and the test then fails at its next use of the path.
QString writePicture(const QString &path, const QImage &image)
{
    QDir().mkpath(QFileInfo(path).path());
    // Only the exact ending ".jpg" goes to the project's own JPEG writer; QImage::save picks the
    // format for other names from their suffix.
    const bool ok = path.endsWith(QLatin1String(".jpg")) ? writeJpeg(image, path, 95) : image.save(path);
    return ok ? path : QString();
}

// A picture of a single band. The default of 64x36 has the same 16:9 shape as the displays of
// smallDisplays(), so filling one of them crops nothing.
QString solid(const QString &path, const QColor &colour, QSize size = QSize(64, 36))
{
    return writePicture(path, bands(size, {colour}));
}

// Makes `count` displays of 320x180 in one row, touching each other: their left edges are at 0,
// 320 and 640. The first two lie exactly where kPlasmaPrelude puts its screens, while a third has
// no counterpart there. Two of them side by side span 640x180, the size the GNOME test expects of
// a composed picture.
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

// Turns the result of a set into text for QVERIFY2. The message argument may be evaluated although
// the check passes, so the case without an error needs a text too: reading through an empty
// optional would be undefined.
QString errorText(const std::optional<QiroError> &error)
{
    return error ? QStringLiteral("%1 %2: %3").arg(error->domain).arg(error->code).arg(error->description)
                 : QStringLiteral("no error");
}

// Runs a program and blocks until it has ended, with an event loop turning meanwhile. The runner
// is a temporary, but it lives to the end of the whole return expression and so outlasts the
// coroutine that waitFor() waits for.
ProgramResult runIn(const QProcessEnvironment &environment, const QString &program, const QStringList &arguments)
{
    return QCoro::waitFor(ProgramRunner(environment).run(program, arguments));
}

// Splits the X screen's only output ("screen", 640x480) into two monitors of
// 320x480, LEFT on the output and RIGHT beside it, as `xrandr --setmonitor`
// makes them for a wide screen.
bool splitIntoMonitors(const QProcessEnvironment &environment)
{
    // A monitor's geometry is written as pixels/millimetres for width and height, then the offset:
    // "320/100x480/100+320+0" is 320x480 pixels at x = 320. The last argument names the outputs
    // that belong to the monitor. LEFT takes the only one, so RIGHT has to say "none". If the
    // first call fails the second is not made, and the callers skip their test on false.
    return runIn(environment, QStringLiteral("xrandr"),
                 {QStringLiteral("--setmonitor"), QStringLiteral("LEFT"), QStringLiteral("320/100x480/100+0+0"),
                  QStringLiteral("screen")})
               .succeeded()
           && runIn(environment, QStringLiteral("xrandr"),
                    {QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"), QStringLiteral("320/100x480/100+320+0"),
                     QStringLiteral("none")})
                  .succeeded();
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
    // The prelude is evaluated once, so the desktops and their configuration live as long as this
    // object. A script sees what earlier ones wrote, as in a running shell.
    FakePlasmaShell() { engine.evaluate(QString::fromUtf8(kPlasmaPrelude)); }

    // The test's own way into the shell's state, to look at it or to change it as a user would.
    // Unlike evaluateScript() it records nothing in `scripts` and does not reset the printed
    // output. Results come back as text, so a fill mode of 2 reads as "2".
    QString eval(const QString &js) { return engine.evaluate(js).toString(); }

    QJSEngine engine;
    // The scripts that arrived over the bus, in order of arrival. Their number shows how many
    // calls one operation made.
    QStringList scripts;

public Q_SLOTS:
    // The slot that callers reach over D-Bus. It runs the script against the lasting desktops and
    // replies with what the script printed, which is how the back-end learns the outcome.
    QString evaluateScript(const QString &script)
    {
        scripts.append(script);
        // Printed text gathers in one global variable, so it is emptied first. Otherwise a reply
        // would begin with the output of the scripts before it.
        engine.evaluate(QStringLiteral("__out = \"\";"));
        const QJSValue result = engine.evaluate(script);
        if (result.isError()) {
            // Makes the script's exception the reply to the caller. Once an error reply is sent
            // this way, Qt ignores the slot's return value, so the empty string below does not
            // reach the bus. This works only during a call that came over D-Bus, which is why
            // tests use eval() for direct access.
            sendErrorReply(QDBusError::Failed, result.toString());
            return {};
        }
        return engine.globalObject().property(QStringLiteral("__out")).toString();
    }
};

// A swaymsg that writes each call's arguments to a log (one per line, "--"
// after each call) and answers like sway: two outputs FAKE-1 and FAKE-2 where
// FakeDisplays puts its first two displays, and one switched off;
// commands for the output named in $SWAYFAIL are refused.
const char *const kSwaymsg = R"sh(#!/bin/sh
for a in "$@"; do printf '%s\n' "$a" >> "$SWAYLOG"; done
printf '%s\n' "--" >> "$SWAYLOG"
case "$*" in
    *get_outputs*)
        printf '%s' '[{"name":"FAKE-1","active":true,"rect":{"x":0,"y":0,"width":1920,"height":1080}},'
        printf '%s' '{"name":"FAKE-2","active":true,"rect":{"x":1920,"y":0,"width":1920,"height":1080}},'
        printf '%s' '{"name":"HDMI-A-9","active":false,"rect":{"x":0,"y":0,"width":0,"height":0}}]'
        exit 0 ;;
esac
if [ -n "$SWAYFAIL" ] && [ "$3" = "$SWAYFAIL" ]; then
    printf '%s' '[{"success":false,"error":"Unable to set the background"}]'
    exit 2
fi
printf '%s' '[{"success":true}]'
)sh";

// The environment of a session whose swaymsg is the stand-in above, logging
// to `log`.
LinuxDesktopPictures::Environment swayStandIn(const TempHome &home, const QString &log)
{
    const QString bin = home.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile script(bin + QStringLiteral("/swaymsg"));
    if (script.open(QIODevice::WriteOnly)) {
        script.write(kSwaymsg);
        // The script has to be closed before it is run: the contents must be on disk, and Linux
        // refuses to execute a file that is still open for writing.
        script.close();
        // Without the execute permission the search through PATH would pass this file over.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LinuxDesktopPictures::Environment environment;
    environment.processes.insert(QStringLiteral("PATH"),
                                 bin + QLatin1Char(':') + environment.processes.value(QStringLiteral("PATH")));
    environment.processes.insert(QStringLiteral("SWAYLOG"), log);
    environment.processes.insert(QStringLiteral("SWAYSOCK"), QStringLiteral("/run/user/0/sway-ipc.0.1.sock"));
    return environment;
}

QList<QStringList> loggedCalls(const QString &log)
{
    QFile file(log);
    QList<QStringList> calls;
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    QStringList current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // The separator closes a call, so arguments after the last one are not returned. Empty
        // lines are skipped, which also drops the empty piece that split() leaves after the final
        // newline.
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

// Qt Test runs the private slots one after another, and a slot named with _data supplies the rows
// for the slot of the same name. The first group calls the functions of DesktopRules with fixed
// input. The later groups drive LinuxDesktopPictures, or the tool, and look at what reached the
// desktop. These make their own TempHome, so the record and the made files of one test do not
// reach the next.
class TestDesktopPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ---- decisions and formats ---------------------------------------------

    void backendChoice_data()
    {
        // The first column is the user's setting, the next four are what the session says about
        // itself, and the last is the expected back-end, or "none" where no back-end fits.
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
        // The desktop's name is a list separated by colons, and one known entry in it is enough.
        // The Budgie row below relies on the same rule.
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
        // The socket alone identifies sway, for sessions that do not name their desktop.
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
        // Compare with the i3 row: both have an X display, yet this one must give "none". A
        // desktop that paints its own background would cover whatever is drawn on the root window,
        // so its name outweighs the presence of an X server.
        QTest::newRow("XFCE draws its own") << ""
                                            << "XFCE"
                                            << ""
                                            << ""
                                            << ":0"
                                            << "none";
        // The X display here belongs to a Wayland session, so it is Xwayland's. Its root window is
        // not the desktop the user sees, and therefore the X11 back-end must not be chosen.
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
        // A valid setting wins over a session that would clearly give another answer, here GNOME.
        QTest::newRow("configured") << "recording"
                                    << "GNOME"
                                    << "wayland-0"
                                    << ""
                                    << ""
                                    << "recording";
        // The setting is compared without its surrounding blanks and without regard to case. No X
        // display is needed for it to be accepted.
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
        // An unknown name in the setting is no error: the choice falls back to the session, here
        // sway. The tool's --backend option is stricter, as recordingThroughTheTool() shows with
        // the same word.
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
        // An empty result means that no back-end fits. It is shown as "none", so that one text
        // column can describe both outcomes.
        const auto kind = DesktopRules::chooseBackend(configured, {desktop, wayland, swaySock, display});
        QCOMPARE(kind ? rawValue(*kind) : QStringLiteral("none"), chosen);
    }

    void gvariantStrings_data()
    {
        // These texts hold the characters that matter when a string is quoted: a percent sign,
        // both kinds of quote, a backslash, letters outside ASCII, and nothing at all.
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
        // Checks the pair of functions against each other: what gvariantString() quotes,
        // parseGVariantString() must give back unchanged. The exact quoted form is left open here.
        // The next test fixes the forms that gsettings itself prints.
        QCOMPARE(DesktopRules::parseGVariantString(DesktopRules::gvariantString(text)), std::optional<QString>(text));
    }

    void gvariantAsGsettingsPrints()
    {
        using DesktopRules::parseGVariantString;
        // gsettings ends its output with a newline, which the parser has to accept. It also
        // switches to double quotes when the text contains a single one, and writes some
        // characters as escapes, as in the next two lines.
        QCOMPARE(parseGVariantString("'zoom'\n"), std::optional<QString>("zoom"));
        QCOMPARE(parseGVariantString("\"file:///tmp/it's.jpg\""), std::optional<QString>("file:///tmp/it's.jpg"));
        QCOMPARE(parseGVariantString("'a\\u00e9\\tb'"), std::optional<QString>(QString::fromUtf8("aé\tb")));
        // Text that is not exactly one quoted string gives no value instead of a guess: a bare
        // word, a string that is never closed, and a string with more text after its closing
        // quote.
        QCOMPARE(parseGVariantString("zoom"), std::nullopt);
        QCOMPARE(parseGVariantString("'open"), std::nullopt);
        QCOMPARE(parseGVariantString("'a'b'"), std::nullopt);
    }

    void timedDay_data()
    {
        // `hours` holds the hour of each still in the order given. The other three columns run in
        // parallel, one entry for each slide: the index of its still, the second of the day at
        // which it starts, and how long it lasts.
        QTest::addColumn<QList<double>>("hours");
        QTest::addColumn<QList<int>>("stills");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("seconds");
        // 6.5 hours are 23400 seconds, and the next still starts at 43200, so the first lasts
        // 19800. The last one runs over midnight until the first begins again: 86400 - 73800 +
        // 23400 = 36000.
        QTest::newRow("four stages, catalog order")
            << QList<double>{6.5, 12, 18, 20.5} << QList<int>{0, 1, 2, 3} << QList<int>{23400, 43200, 64800, 73800}
            << QList<int>{19800, 21600, 9000, 36000};
        // The same day as above with the hours out of order. The slides come sorted by time, but
        // each keeps the index of its still in the input: 6.5 stands at index 1, 12 at index 3.
        QTest::newRow("four stages, shuffled")
            << QList<double>{18, 6.5, 20.5, 12} << QList<int>{1, 3, 0, 2} << QList<int>{23400, 43200, 64800, 73800}
            << QList<int>{19800, 21600, 9000, 36000};
        // Two stills at 8 o'clock would leave the first one zero seconds, so only the one later in
        // the list is kept: index 1, from 28800 for 43200 seconds.
        QTest::newRow("same hour: the later one")
            << QList<double>{8, 8, 20} << QList<int>{1, 2} << QList<int>{28800, 72000} << QList<int>{43200, 43200};
        // The time until the next start would be zero for a lone still, since the next start is
        // its own. It has to come out as the whole day.
        QTest::newRow("one stage") << QList<double>{9.25} << QList<int>{0} << QList<int>{33300} << QList<int>{86400};
        // Hour 24 is the same moment as hour 0 and must be brought to 0 before sorting. Otherwise
        // it would come after noon with a start outside the day.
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
        // The durations must fill the day exactly. GNOME repeats a slideshow when their sum has
        // passed, so a day that came out short or long would shift the pictures further with each
        // repetition.
        QCOMPARE(day, 86400);
    }

    void stillOfTheHour()
    {
        const QList<double> hours{6.5, 12, 18, 20.5};
        // 5 o'clock is before the first start, so the still of the evening before is on show, the
        // one from 20.5 at index 3.
        QCOMPARE(DesktopRules::stillForHour(hours, 5.0), 3);
        // A still begins at its own hour, bound included: 6.5 and 12.0 give the new still, 11.99
        // still the old one.
        QCOMPARE(DesktopRules::stillForHour(hours, 6.5), 0);
        QCOMPARE(DesktopRules::stillForHour(hours, 11.99), 0);
        QCOMPARE(DesktopRules::stillForHour(hours, 12.0), 1);
        QCOMPARE(DesktopRules::stillForHour(hours, 23.99), 3);
        // Without stills there is no valid index. Callers have to check for -1 before they use the
        // result.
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
        // The bounds are the smallest rectangle around the displays: the first reaches x = 200 and
        // y = 100, the second x = 300 and y = 150. Two corners of it belong to no display, above
        // the second and below the first.
        QCOMPARE(DesktopRules::spanBounds(parts), QRect(0, 0, 300, 150));
        const QImage span = DesktopRules::composeSpannedPicture(parts, 1.0);
        QCOMPARE(span.size(), QSize(300, 150));
        // The wide picture is 400x100 for a display of 200x100. It fills the height unscaled, so
        // 100 columns go on each side, which are exactly the green bands. The points lie a pixel
        // or two inside the edges, and green showing there would mean a wrong crop.
        for (const QPoint p : {QPoint(1, 1), QPoint(198, 1), QPoint(1, 98), QPoint(100, 50)})
            VERIFY_COLOUR(span.pixelColor(p), QColor(Qt::red));
        // The blue picture is 50x200 for a display of 100x100. It is doubled to fill the width and
        // cut in height, so both corners are covered.
        for (const QPoint p : {QPoint(201, 51), QPoint(298, 148)})
            VERIFY_COLOUR(span.pixelColor(p), QColor(Qt::blue));
        // Where no display is, the picture is black.
        VERIFY_COLOUR(span.pixelColor(250, 20), QColor(Qt::black));
        // This point lies below the first display, which ends at y = 100, and left of the second,
        // which begins at x = 200.
        VERIFY_COLOUR(span.pixelColor(100, 130), QColor(Qt::black));

        // At twice the pixels, and a display without a picture stays black.
        const QImage doubled =
            DesktopRules::composeSpannedPicture({parts[0], {QRect(200, 50, 100, 100), QImage()}}, 2.0);
        // Scale 2 doubles the canvas of 300x150. The point checked next, (500, 200), is (250, 100)
        // in display coordinates and so lies inside the second display, whose picture is a null
        // image. It must stay black and not fail.
        QCOMPARE(doubled.size(), QSize(600, 300));
        VERIFY_COLOUR(doubled.pixelColor(500, 200), QColor(Qt::black));

        DisplayInfo hiDpi = FakeDisplays::makeDisplay(1);
        hiDpi.devicePixelRatio = 2;
        // The display with the most pixels for each logical one decides, so the sharper display
        // loses nothing and the other's part is drawn larger than it needs.
        QCOMPARE(DesktopRules::spanScale({hiDpi, FakeDisplays::makeDisplay(2)}), 2.0);
        // The second argument limits the number of pixels. The display has 1920x1080 logical
        // pixels and would take four times the limit at its ratio of 2, so the scale must fall to
        // 1. The comparison leaves room for rounding.
        QVERIFY(DesktopRules::spanScale({hiDpi}, 1920 * 1080) < 1.001);

        // A part of a picture cut at the canvas: a display that spans two
        // outputs gives each its half.
        const QImage half = DesktopRules::composePicture(
            QRect(100, 0, 100, 100), {{QRect(0, 0, 200, 100), bands(QSize(200, 100), {Qt::green, Qt::blue})}}, 1.0);
        // The canvas begins at x = 100 of a picture 200 wide, green on the left half and blue on
        // the right. Column 2 of the result is column 102 of the display, so no green may show.
        // Here the canvas, not the display, sets the size.
        QCOMPARE(half.size(), QSize(100, 100));
        VERIFY_COLOUR(half.pixelColor(2, 50), QColor(Qt::blue));
        VERIFY_COLOUR(half.pixelColor(97, 50), QColor(Qt::blue));
    }

    // Which of the desktop's outputs a display is: the one of Qt's name for
    // it, else the one where it is (Qt under Xwayland says XWAYLAND0...; a
    // scaled display is smaller in Qt's logical pixels).
    void displayToSwayOutput_data()
    {
        // The rows are matched against the three outputs in the test below: DP-1 of 2560x1440 at
        // the origin, HDMI-A-1 of 1920x1080 to its right, and eDP-1, which is switched off.
        QTest::addColumn<QString>("connector");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QString>("output"); // empty: none
        // The name decides alone: a geometry of 10x10 at the origin fits none of the outputs.
        QTest::newRow("by name") << "HDMI-A-1" << QRect(0, 0, 10, 10) << 1.0 << "HDMI-A-1";
        // An output that is off is still found by its name, although it has no place to compare.
        QTest::newRow("switched off, by name") << "eDP-1" << QRect(0, 0, 10, 10) << 1.0 << "eDP-1";
        QTest::newRow("Xwayland, by place") << "XWAYLAND1" << QRect(2560, 0, 1920, 1080) << 1.0 << "HDMI-A-1";
        // The size is multiplied by the ratio before it is compared: 1280x720 at 2 gives the
        // 2560x1440 of DP-1.
        QTest::newRow("scaled, corner kept") << "XWAYLAND0" << QRect(0, 0, 1280, 720) << 2.0 << "DP-1";
        // Here the corner needs the ratio as well: 1280 * 2 = 2560 is the left edge of HDMI-A-1,
        // and 960x540 doubled is its size.
        QTest::newRow("scaled, corner scaled") << "XWAYLAND1" << QRect(1280, 0, 960, 540) << 2.0 << "HDMI-A-1";
        QTest::newRow("no connector, by place") << "" << QRect(0, 0, 2560, 1440) << 1.0 << "DP-1";
        // The corner fits DP-1, but the size does not. The row below has it the other way round,
        // so both have to agree.
        QTest::newRow("nowhere") << "XWAYLAND2" << QRect(0, 0, 800, 600) << 1.0 << "";
        QTest::newRow("size alone is not enough") << "XWAYLAND2" << QRect(100, 0, 1920, 1080) << 1.0 << "";
    }

    void displayToSwayOutput()
    {
        QFETCH(QString, connector);
        QFETCH(QRect, geometry);
        QFETCH(qreal, ratio);
        QFETCH(QString, output);
        const auto outputs = DesktopRules::swayOutputs(
            R"([{"name":"DP-1","active":true,"rect":{"x":0,"y":0,"width":2560,"height":1440}},
                {"name":"HDMI-A-1","active":true,"rect":{"x":2560,"y":0,"width":1920,"height":1080}},
                {"name":"eDP-1","active":false,"rect":{"x":0,"y":0,"width":0,"height":0}}])");
        QVERIFY(outputs);
        QCOMPARE(outputs->size(), 3);
        // The inactive output stays in the list, so it can be found by name, and its rectangle of
        // zero size equals a default QRect.
        QCOMPARE(outputs->at(2).geometry, QRect());
        DisplayInfo display;
        display.connector = connector;
        display.position = geometry.topLeft();
        display.logicalSize = geometry.size();
        display.devicePixelRatio = ratio;
        const std::optional<DesktopRules::DesktopOutput> found = DesktopRules::outputFor(display, *outputs);
        QCOMPARE(found ? found->name : QString(), output);
        // An answer that cannot be read gives no list, which differs from a list without outputs:
        // the one is a failed query, the other a session with nothing switched on.
        QCOMPARE(DesktopRules::swayOutputs("not json"), std::nullopt);
    }

    // X11: a display that is a whole output is set through it; a monitor
    // made with `xrandr --setmonitor` (one output shown as two) is composed.
    void x11Targets_data()
    {
        // The rows are matched against the xrandr texts in the test below, where DP-1 is one
        // output of 3440x1440 that two monitors, LEFT and RIGHT, share.
        QTest::addColumn<QString>("connector");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("monitors");  // false: a server without RandR 1.5 monitors
        QTest::addColumn<QString>("target"); // "output NAME", "monitor NAME" or "none"
        QTest::newRow("left half") << "LEFT" << QRect(0, 0, 1720, 1440) << true << "monitor LEFT";
        // RIGHT covers a part of DP-1, but the listing names no output for it. The monitor must be
        // found all the same, by its own name.
        QTest::newRow("right half, no output of its own")
            << "RIGHT" << QRect(1720, 0, 1720, 1440) << true << "monitor RIGHT";
        QTest::newRow("a monitor by place") << "XWAYLAND0" << QRect(1720, 0, 1720, 1440) << true << "monitor RIGHT";
        // HDMI-1 is in the monitor listing too, but there it covers its whole output. Nothing has
        // to be composed, so the output itself is the target.
        QTest::newRow("whole output") << "HDMI-1" << QRect(3440, 0, 1920, 1080) << true << "output HDMI-1";
        QTest::newRow("whole output by place") << "XWAYLAND1" << QRect(3440, 0, 1920, 1080) << true << "output HDMI-1";
        QTest::newRow("left of the first") << "VGA-1" << QRect(-1024, 0, 1024, 768) << true << "output VGA-1";
        // Named by the output, with the output's full size, the display is the output, although
        // the listing divides it into two monitors.
        QTest::newRow("the split output itself") << "DP-1" << QRect(0, 0, 3440, 1440) << true << "output DP-1";
        // DP-3 is connected but shows no picture, so it has no geometry in the query and is not
        // among the outputs. Neither its name nor this place leads to a target.
        QTest::newRow("gone") << "DP-3" << QRect(0, 0, 640, 480) << true << "none";
        // Without a list of monitors the name of the output is enough, even with an empty
        // geometry.
        QTest::newRow("no monitors: by name") << "HDMI-1" << QRect() << false << "output HDMI-1";
        QTest::newRow("no monitors: by place") << "XWAYLAND0" << QRect(0, 0, 3440, 1440) << false << "output DP-1";
    }

    void x11Targets()
    {
        QFETCH(QString, connector);
        QFETCH(QRect, geometry);
        QFETCH(bool, monitors);
        QFETCH(QString, target);
        // The form of `xrandr --query`. Of its five outputs only three have a geometry: DP-2 is
        // disconnected, and DP-3 is connected without a mode.
        const QString query = QStringLiteral(
            "Screen 0: minimum 8 x 8, current 6384 x 1440, maximum 32767 x 32767\n"
            "DP-1 connected primary 3440x1440+0+0 (normal left inverted right x axis y axis) 800mm x 335mm\n"
            "   3440x1440     59.97*+\n"
            "HDMI-1 connected 1920x1080+3440+0 (normal left inverted right x axis y axis) 530mm x 300mm\n"
            "   1920x1080     60.00*+\n"
            "VGA-1 connected 1024x768+-1024+0 (normal left inverted right x axis y axis) 0mm x 0mm\n"
            "DP-2 disconnected (normal left inverted right x axis y axis)\n"
            "DP-3 connected (normal left inverted right x axis y axis)\n");
        // The form of `xrandr --listmonitors`. The marks "+" and "*" before a name are not part of
        // it, and the names after the geometry are the monitor's outputs, of which RIGHT has none.
        const QString listing = QStringLiteral("Monitors: 4\n"
                                               " 0: LEFT 1720/400x1440/335+0+0  DP-1\n"
                                               " 1: RIGHT 1720/400x1440/335+1720+0 \n"
                                               " 2: +HDMI-1 1920/530x1080/300+3440+0  HDMI-1\n"
                                               " 3: +*VGA-1 1024/0x768/0-1024+0  VGA-1\n");
        const QList<DesktopRules::DesktopOutput> outputs = DesktopRules::xrandrOutputs(query);
        QCOMPARE(outputs.size(), 3);
        // The query writes the position left of the origin as "+-1024+0", a plus sign and then a
        // negative number. The monitor listing writes the same place as "-1024+0". Both forms have
        // to give x = -1024.
        QCOMPARE(outputs[2].geometry, QRect(-1024, 0, 1024, 768));
        const QList<DesktopRules::DesktopOutput> parsed = DesktopRules::xrandrMonitors(listing);
        QCOMPARE(parsed.size(), 4);
        QCOMPARE(parsed[0].outputs, QStringList{"DP-1"});
        // A monitor without an output must give an empty list, not a list that holds an empty
        // name.
        QCOMPARE(parsed[1].outputs, QStringList{});
        QCOMPARE(parsed[3].name, QStringLiteral("VGA-1"));
        QCOMPARE(parsed[3].geometry, QRect(-1024, 0, 1024, 768));

        DisplayInfo display;
        display.connector = connector;
        display.position = geometry.topLeft();
        display.logicalSize = geometry.size();
        // An empty list stands in for a server that cannot list monitors, so that the choice rests
        // on the outputs alone.
        const auto found =
            DesktopRules::x11Target(display, outputs, monitors ? parsed : QList<DesktopRules::DesktopOutput>());
        // A target with a monitor means composing for the output it lies on. Without one the
        // output takes the picture directly. The result is put into one text, so that a row can
        // state both the kind and the name.
        QString got = QStringLiteral("none");
        if (found && found->monitor)
            got = QStringLiteral("monitor ") + found->monitor->name;
        else if (found)
            got = QStringLiteral("output ") + found->output;
        QCOMPARE(got, target);
    }

    void plasmaScriptQuoting_data()
    {
        // Addresses that would break a script if they were pasted in without quoting. The second
        // closes the string and the call and then adds a statement of its own. The third holds
        // U+2028 and U+2029, which JSON allows inside a string but older JavaScript engines read
        // as line ends.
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
        // The second small display starts at x = 320 like screen 1 of the prelude, and the only
        // desktop on that screen is number 2. The address must arrive there character for
        // character.
        const QJSValue result = engine.evaluate(DesktopRules::plasmaSetScript(smallDisplays(2)[1], 1, address));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        QCOMPARE(engine.evaluate(QStringLiteral("imageOf(2)")).toString(), address);
        // Fill mode 2 scales the picture until it covers the screen and crops what is left over.
        QCOMPARE(engine.evaluate(QStringLiteral("fillModeOf(2)")).toInt(), 2);
        // The whole output is compared, not just its beginning. Had the address ended its string
        // early, the extra print() would show up here.
        QCOMPARE(engine.evaluate(QStringLiteral("__out")).toString(), QStringLiteral("{\"set\":1}\n"));
    }

    // ---- GNOME -------------------------------------------------------------

    void gnomeSetsReadsAndRestores()
    {
        if (!gnomeSettingsAvailable())
            QSKIP("gsettings or the GNOME background schema is not installed");
        TempHome home;
        // The session keeps its settings in the temporary home, so the settings of whoever runs
        // the tests are neither read nor changed. It has to be started before its environment is
        // taken below.
        GnomeSession session(home.filePath(QStringLiteral("session")));
        QVERIFY(session.start());

        // The user's own settings before Qiro.
        const QString own = solid(home.filePath(QStringLiteral("own/own.png")), Qt::green);
        const QString ownDark = solid(home.filePath(QStringLiteral("own/own-dark.png")), Qt::darkGreen);
        QVERIFY(session.set(QStringLiteral("picture-uri"), DesktopRules::fileUri(own)));
        QVERIFY(session.set(QStringLiteral("picture-uri-dark"), DesktopRules::fileUri(ownDark)));
        // "centered" is neither of the two modes the back-end sets in this test, zoom and spanned.
        // That is how the later check can tell restored settings from leftover ones.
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

        // Nothing has been set through Qiro yet, so the answer comes from the desktop's own
        // settings.
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(left)), std::optional<QString>(own));

        // One HEIC on both displays: a JPEG of the frame asked for, zoomed.
        const QString heic = home.filePath(QStringLiteral("walls/dune.heic"));
        QDir().mkpath(QFileInfo(heic).path());
        QVERIFY(writeTestHeic(heic, 4, QSize(64, 36)));
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({left, right}, heic, 2));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString uri = session.get(QStringLiteral("picture-uri"));
        // An address that is no local file becomes an empty path, so the check below fails with
        // the address in its message.
        const QString jpeg = DesktopRules::localPathOf(uri).value_or(QString());
        // The made file ends in the number of the frame, so two frames of one HEIC do not share a
        // file.
        QVERIFY2(jpeg.startsWith(made + QStringLiteral("/desktop-")) && jpeg.endsWith(QLatin1String("-2.jpg")),
                 qPrintable(uri));
        VERIFY_COLOUR(QImage(jpeg).pixelColor(10, 10), testFrameColor(2));
        // GNOME takes this second key while the dark style is on. Left alone, it would show the
        // user's earlier dark picture there.
        QCOMPARE(session.get(QStringLiteral("picture-uri-dark")), uri);
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("zoom"));
        // The desktop's setting names the JPEG, yet the answer is the HEIC the user chose. The
        // JPEG is a made file that may be replaced or removed.
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(left)), std::optional<QString>(heic));

        // Another picture on the right display only: one picture spanning
        // both, the left half still the HEIC's frame.
        const QString red = solid(home.filePath(QStringLiteral("walls/red.png")), Qt::red);
        error = QCoro::waitFor(pictures.setPicture({right}, red));
        QVERIFY2(!error, qPrintable(errorText(error)));
        // GNOME has one picture for the whole desktop. Different pictures on two displays are
        // possible only as one composed picture, laid over all displays with this option.
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("spanned"));
        const QString span = DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))).value_or(QString());
        QVERIFY2(QFileInfo(span).fileName().startsWith(QLatin1String("desktop-span-")), qPrintable(span));
        const QImage spanned(span);
        QCOMPARE(spanned.size(), QSize(640, 180));
        // The centres of the two halves: 160 is the middle of the left display, 480 of the right
        // one. The left half has to come from what was set before, since this call named only the
        // right display.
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
        // The call gave only the light picture's path. The dark picture and the option can come
        // back only if they were kept when Qiro first changed the settings.
        QCOMPARE(session.get(QStringLiteral("picture-uri-dark")), DesktopRules::fileUri(ownDark));
        QCOMPARE(session.get(QStringLiteral("picture-options")), QStringLiteral("centered"));
        QVERIFY(!QFileInfo::exists(span));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(right)), std::optional<QString>(own));

        // A name with quotes, a backslash and an ampersand reaches the
        // settings unchanged.
        const QString odd = solid(home.filePath(QStringLiteral("walls/it's a \"pic\" \\ & co.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({left, right}, odd));
        QVERIFY2(!error, qPrintable(errorText(error)));
        // The path crosses two layers of quoting, the percent signs of the file address and the
        // quotes of the settings tool. Only if both are undone correctly does the same path come
        // back.
        QCOMPARE(DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))), std::optional<QString>(odd));
    }

    void gnomeFollowsTheDayAndTheAppearance()
    {
        if (!gnomeSettingsAvailable())
            QSKIP("gsettings or the GNOME background schema is not installed");
        TempHome home;
        GnomeSession session(home.filePath(QStringLiteral("session")));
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
            // Each still has a file, the number of a frame in it and its hour. These files hold
            // one picture each, so the frame is 0. The light and dark pair further down uses two
            // frames of one file.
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
        // The setting names a slideshow file, not a picture. GNOME then changes the still by
        // itself, without Qiro running.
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
        // Walks through the slideshow file and gathers the files, the durations and the parts of
        // the start time, each in document order.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QString element = xml.name().toString();
            // These elements only hold others. They have to be skipped before readElementText(),
            // which reports an error when it meets a child element.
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
        // The slideshow starts with the earliest still, the one at 6.5, which is 06:30.
        QCOMPARE(start.value(QStringLiteral("hour")), 6);
        QCOMPARE(start.value(QStringLiteral("minute")), 30);
        QCOMPARE(start.value(QStringLiteral("second")), 0);
        // The second still's name has an ampersand and angle brackets. It arrives intact only if
        // it was escaped in the XML, and the parser undoes that while reading.
        QCOMPARE(files,
                 (QStringList{solar.stills[2].file, solar.stills[0].file, solar.stills[3].file, solar.stills[1].file}));
        // The distances between 6.5, 12, 18, 20.5 and 6.5 on the next day, in seconds. The first
        // is 5.5 * 3600 = 19800.
        QCOMPARE(durations, (QList<int>{19800, 21600, 9000, 36000}));
        QCOMPARE(std::accumulate(durations.begin(), durations.end(), 0), 86400);
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(both[1])), std::optional<QString>(solar.source));

        // Light and dark: the desktop switches between the two by itself.
        DynamicDesktopPicture appearance;
        appearance.kind = DynamicDesktopPicture::Kind::appearance;
        appearance.source = solar.source;
        // Both stills are frames of the same HEIC: frame 0 is for the light style, frame 1 for the
        // dark one.
        appearance.stills = {{solar.source, 0, 0}, {solar.source, 1, 0}};
        error = QCoro::waitFor(pictures.setDynamicPicture(both, appearance));
        QVERIFY2(!error, qPrintable(errorText(error)));
        const QString light = DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri"))).value_or(QString());
        const QString dark =
            DesktopRules::localPathOf(session.get(QStringLiteral("picture-uri-dark"))).value_or(QString());
        // Now the two keys name different pictures, in contrast to the earlier sets, where both
        // held the same address.
        VERIFY_COLOUR(QImage(light).pixelColor(5, 5), testFrameColor(0));
        VERIFY_COLOUR(QImage(dark).pixelColor(5, 5), testFrameColor(1));
        // The slideshow file was made for the solar wallpaper. Once the settings no longer name
        // it, it must not stay behind.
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
        // An empty configuration folder, so that no value is read from the settings of whoever
        // runs the test.
        environment.processes.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.processes.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
        // There is no bus at this path. dconf writes through a service on the session bus, so a
        // write cannot arrive.
        environment.processes.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                     QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::gnome, environment);
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));
        const QString picture = solid(home.filePath(QStringLiteral("a.png")), Qt::red);
        const std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture(displays.displays(), picture));
        QVERIFY(error);
        QCOMPARE(error->domain, QStringLiteral("Qiro.Desktop"));
        // The error must say that the value was not kept, and not that the tool failed, since the
        // tool itself reports success here.
        QCOMPARE(error->code, int(DesktopError::notKept));
        // The refused picture must not be reported as current. What is reported instead is left
        // open, as the schema may supply a default of its own.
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
        // The shell gets a connection of its own, apart from the shared session connection. The
        // calls therefore cross the bus as they would to another process, and the event loop that
        // waitFor() runs serves both ends.
        QDBusConnection shellBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-plasma"));
        // The object is registered before the name, so whoever sees the service appear finds the
        // object there.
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
        // The literal of an object with one entry is taken without its braces, so that it is found
        // in the script even if further entries stand around it.
        const QString quoted = DesktopRules::scriptLiteral({{QStringLiteral("image"), DesktopRules::fileUri(odd)}});
        QVERIFY2(shell.scripts[0].contains(quoted.mid(1).chopped(1)), qPrintable(shell.scripts[0]));
        QCOMPARE(shell.eval(QStringLiteral("imageOf(2)")), DesktopRules::fileUri(odd));
        QCOMPARE(shell.eval(QStringLiteral("fillModeOf(2)")), QStringLiteral("2"));
        QCOMPARE(shell.eval(QStringLiteral("__desktops[2].wallpaperPlugin")), QStringLiteral("org.kde.image"));
        // The desktop of the left display keeps its first kind of wallpaper: only the display
        // asked for was changed.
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
        // Both desktops on screen 0 must get the picture. Otherwise it would vanish when the user
        // switches to the other activity.
        QCOMPARE(shell.eval(QStringLiteral("imageOf(1)")), shell.eval(QStringLiteral("imageOf(0)")));
        VERIFY_COLOUR(QImage(shown).pixelColor(5, 5), testFrameColor(1));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[0])), std::optional<QString>(heic));

        // What the user set in Plasma is read back; another kind of
        // wallpaper is no file.
        const QString theirs = solid(home.filePath(QStringLiteral("theirs.png")), Qt::blue);
        // Changes the shell's configuration without Qiro's knowledge. The answer has to come from
        // the shell, not from the record of what Qiro set.
        shell.eval(QStringLiteral("__desktops[2].config['Wallpaper/org.kde.image/General/Image'] = '%1'")
                       .arg(DesktopRules::fileUri(theirs)));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[1])), std::optional<QString>(theirs));
        // The image address is still in the configuration, but it is not what the desktop shows
        // while another plugin is active.
        shell.eval(QStringLiteral("__desktops[2].wallpaperPlugin = 'org.kde.slideshow'"));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[1])), std::nullopt);

        // A screen the shell places elsewhere is found by its position.
        shell.eval(QStringLiteral("__screens[1] = {x: 5000, y: 0, width: 320, height: 180}"));
        // After this move no screen of the shell has its corner at the display's x = 320. The set
        // must reach desktop 2 all the same, and the plugin checked below changes back from the
        // slideshow to the image.
        error = QCoro::waitFor(pictures.setPicture({three[1]}, odd));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QCOMPARE(shell.eval(QStringLiteral("__desktops[2].wallpaperPlugin")), QStringLiteral("org.kde.image"));

        // A display without a desktop, and no shell at all.
        error = QCoro::waitFor(pictures.setPicture({three[2]}, odd));
        QVERIFY(error);
        // The third display begins at x = 640, and the shell has only two screens.
        QCOMPARE(error->code, int(DesktopError::displayMissing));
        // Gives up the name while the connection stays open, so the bus is there but nobody
        // answers as Plasma's shell.
        QVERIFY(shellBus.unregisterService(QStringLiteral("org.kde.plasmashell")));
        error = QCoro::waitFor(pictures.setPicture({three[0]}, odd));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::toolMissing));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-plasma"));
    }

    // ---- the record of what was set ------------------------------------------

    // A record that exists but cannot be used is never written over in
    // silence: a damaged one (cut short, not JSON, far too large) is moved
    // aside byte for byte and told, naming where it went; one that is not a
    // regular file stays as it is and the set says why, setting nothing.
    void unusableRecordIsMovedAsideOrLeftAlone_data()
    {
        // `damaged` separates the two outcomes: true means that the file is moved aside and the
        // set succeeds, false that the file stays and the set fails.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("cut short") << "truncated" << true;
        QTest::newRow("not JSON") << "garbage" << true;
        QTest::newRow("far too large") << "large" << true;
        QTest::newRow("a pipe") << "fifo" << false;
        QTest::newRow("a folder") << "folder" << false;
    }
    void unusableRecordIsMovedAsideOrLeftAlone()
    {
        QFETCH(QString, form);
        QFETCH(bool, damaged);
        TempHome home;
        // The error's text is compared further down with its English beginning, so the language
        // must not depend on the machine.
        AppLocalization::shared().setLanguage(AppLanguage::en);
        const QString record = DesktopRecord::filePath();
        QVERIFY(QDir().mkpath(QFileInfo(record).path()));
        QByteArray bytes;
        // Each damaged form fails in its own way. The cut one ends inside its objects. The garbage
        // begins with a zero byte, so its length of 15 has to be given, or the array would end at
        // once. The large one is valid JSON of over 5 MiB, so only its size can rule it out.
        if (form == "truncated")
            bytes = "{\"session\": \"recording|\", \"displays\": {\"FAKE-1\": {\"file\": \"/a.png\"";
        else if (form == "garbage")
            bytes = QByteArray("\x00\xff not a record", 15);
        else if (form == "large")
            bytes = "{\"notes\": \"" + QByteArray(5 * 1024 * 1024, 'x') + "\"}";
        // Opening a pipe for reading waits until somebody writes to it. A program that opened the
        // record without first looking at its type could hang here.
        if (form == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        else if (form == "folder")
            QVERIFY(QDir().mkpath(record));
        else {
            QFile file(record);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        FakeDisplays displays(1);
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::recording, LinuxDesktopPictures::Environment{});
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));
        QStringList notices;
        // Connected before the first operation, since the notice is given while the damaged record
        // is dealt with.
        connect(&pictures, &DesktopPictures::noticed, this, [&notices](const QString &m) { notices.append(m); });
        const QString picture = solid(home.filePath(QStringLiteral("p.png")), Qt::red);
        const std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture(displays.displays(), picture));
        // Delivers what may still be queued, so that a notice sent late is counted as well.
        QCoreApplication::processEvents();

        // The System filter also lists pipes and other special files. Without it a pipe that was
        // wrongly moved aside would go unnoticed.
        const QStringList aside = QFileInfo(record).dir().entryList(
            {QFileInfo(record).fileName() + QStringLiteral(".bad-*")}, QDir::AllEntries | QDir::System);
        if (damaged) {
            QVERIFY2(!error, qPrintable(errorText(error)));
            QCOMPARE(aside.size(), 1);
            const QString movedTo = QFileInfo(record).dir().filePath(aside[0]);
            QFile kept(movedTo);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QVERIFY(kept.readAll() == bytes);
            QCOMPARE(notices, QStringList{DesktopRecord::movedAsideMessage(movedTo)});
            QVERIFY(notices[0].contains(movedTo));
            // A new record has taken the place of the old one and serves at once: the picture just
            // set is read back.
            QCOMPARE(QCoro::waitFor(pictures.currentPicture(displays.displays()[0])), std::optional<QString>(picture));
        } else {
            QVERIFY(error);
            QVERIFY2(error->description.startsWith(QLatin1String("The record of the desktop pictures")),
                     qPrintable(error->description));
            QVERIFY(aside.isEmpty());
            QVERIFY(notices.isEmpty());
            struct stat st
            {};
            // lstat() looks at the entry itself and opens nothing, so the check neither blocks on
            // the pipe nor follows a link.
            QCOMPARE(::lstat(QFile::encodeName(record).constData(), &st), 0);
            QVERIFY(form == "fifo" ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        }
    }

    // ---- sway --------------------------------------------------------------

    void swayThroughSwaymsg()
    {
        TempHome home;
        const QString log = home.filePath(QStringLiteral("swaymsg.log"));
        LinuxDesktopPictures::Environment environment = swayStandIn(home, log);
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
        // The second display gets the very same JPEG: the frame is extracted once and shared.
        QCOMPARE(calls[3], (QStringList{"-r", "output", "FAKE-2", "bg", jpeg, "fill"}));
        QVERIFY2(jpeg.startsWith(made + QLatin1Char('/')), qPrintable(jpeg));
        VERIFY_COLOUR(QImage(jpeg).pixelColor(5, 5), testFrameColor(2));
        const QDateTime madeAt = QFileInfo(jpeg).lastModified();
        // The wait lets the clock move on, so that a file written anew would show another time. An
        // equal time then proves that the JPEG was reused.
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
        // The second call in the log is the set, the first being the query for outputs. The
        // value() calls give an empty string if the log is shorter, which the checks below then
        // report.
        const QString link = loggedCalls(log).value(1).value(4);
        QVERIFY2(DesktopRules::isPlainSwayArgument(link), qPrintable(link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), odd);
        // The link is only the way to sway. What is read back is the user's own file.
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(three[0])), std::optional<QString>(odd));

        // A display sway does not have is refused before anything is set;
        // a refusal on the second display keeps the first one's picture.
        QFile::remove(log);
        const QString blue = solid(home.filePath(QStringLiteral("blue.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({three[2]}, blue));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::displayMissing));
        // Only the query was made. The missing display is noticed before any command goes out.
        QCOMPARE(loggedCalls(log).size(), 1);
        environment.processes.insert(QStringLiteral("SWAYFAIL"), QStringLiteral("FAKE-2"));
        // A new object, because the variable goes in with the environment at construction. It has
        // the same socket and the same record on disk, so it knows what `pictures` has set.
        LinuxDesktopPictures failing(displays, DesktopBackendKind::sway, environment);
        error = QCoro::waitFor(failing.setPicture({three[0], three[1]}, blue));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::toolFailed));
        QVERIFY2(error->description.contains(QLatin1String("Unable to set the background")),
                 qPrintable(error->description));
        // The first display was already changed when the second was refused, so the record has to
        // say so. The second still has the HEIC that the other object set at the start.
        QCOMPARE(QCoro::waitFor(failing.currentPicture(three[0])), std::optional<QString>(blue));
        QCOMPARE(QCoro::waitFor(failing.currentPicture(three[1])), std::optional<QString>(heic));

        // Under Xwayland Qt names the displays XWAYLAND0...: the output is
        // the one where the display is.
        QFile::remove(log);
        DisplayInfo xwayland = three[1];
        xwayland.connector = QStringLiteral("XWAYLAND1");
        error = QCoro::waitFor(pictures.setPicture({xwayland}, blue));
        QVERIFY2(!error, qPrintable(errorText(error)));
        // This path has nothing that sway would read anew, so it is passed directly and not
        // through a link.
        QCOMPARE(loggedCalls(log).value(1), (QStringList{"-r", "output", "FAKE-2", "bg", blue, "fill"}));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(xwayland)), std::optional<QString>(blue));

        // Operations run one at a time, in the order asked for.
        QFile::remove(log);
        // The tasks start when they are called, so the second is asked for while the first is
        // still waiting for its program.
        QCoro::Task<std::optional<QiroError>> first = pictures.setPicture({three[0]}, odd);
        QCoro::Task<std::optional<QiroError>> second = pictures.setPicture({three[0]}, blue);
        QVERIFY(!QCoro::waitFor(first));
        QVERIFY(!QCoro::waitFor(second));
        calls = loggedCalls(log);
        // Each operation makes a query and then a set. If they overlapped, the two queries would
        // stand first and index 1 would not be a set.
        QCOMPARE(calls.size(), 4);
        // The same file gets the same link as before, so repeated sets do not pile up links.
        QCOMPARE(calls[1].value(4), link);
        QCOMPARE(calls[3].value(4), blue);

        // Another sway session knows nothing of these pictures.
        environment.processes.insert(QStringLiteral("SWAYSOCK"), QStringLiteral("/run/user/0/sway-ipc.0.2.sock"));
        LinuxDesktopPictures later(displays, DesktopBackendKind::sway, environment);
        QCOMPARE(QCoro::waitFor(later.currentPicture(three[0])), std::nullopt);
    }

    // Links for names sway would re-read go in the runtime folder when the
    // made-files folder has no plain name itself; a link goes once no
    // display shows it, also one left from an earlier session.
    void swayLinksGoWhenNoDisplayShowsThem()
    {
        TempHome home;
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = home.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime + QStringLiteral("/qiro"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // A failed QVERIFY returns from the middle of the function. The guard puts the variable
        // back on that path too, so that later tests do not see a folder that is gone.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtimeBefore); });
        // The link's target does not exist, as after the deletion of a picture. It has the form of
        // a link of Qiro's, so it counts as a leftover and not as a stranger's file.
        const QString stale = runtime + QStringLiteral("/qiro/desktop-link-0123456789abcdef.png");
        QVERIFY(QFile::link(home.filePath(QStringLiteral("gone.png")), stale));

        FakeDisplays displays(2);
        const QList<DisplayInfo> two = displays.displays();
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::sway,
                                      swayStandIn(home, home.filePath(QStringLiteral("swaymsg.log"))));
        // The blank in the folder's name is the point: a link placed in there would itself have a
        // path that sway splits, so links have to go elsewhere.
        const QString made = home.filePath(QStringLiteral("made files"));
        pictures.setDerivedFilesFolder(made);

        const QString odd = solid(home.filePath(QStringLiteral("my pic.png")), Qt::red);
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 2, QSize(32, 18)));
        QVERIFY(!QCoro::waitFor(pictures.setPicture({two[0]}, odd)));
        // The HEIC's own name is plain, but its JPEG lies in the folder with the blank. It
        // therefore needs a link as well, which makes two.
        QVERIFY(!QCoro::waitFor(pictures.setPicture({two[1]}, heic, 1)));
        const QStringList links = QDir(runtime + QStringLiteral("/qiro")).entryList(QDir::System | QDir::Files);
        QCOMPARE(links.size(), 2);
        // exists() follows a link and says false for one whose target is missing, whether the link
        // is there or not. Only isSymLink() shows that the link itself is gone.
        QVERIFY(!QFileInfo::exists(stale) && !QFileInfo(stale).isSymLink());
        const QString jpeg = QDir(made).filePath(QDir(made).entryList(QDir::Files).value(0));
        QVERIFY2(jpeg.endsWith(QLatin1String("-1.jpg")), qPrintable(jpeg));

        // What the desktop uses: each file, the JPEG of the frame and the links.
        QStringList inUse = pictures.filesInUse();
        for (const QString &file : {odd, heic, jpeg})
            QVERIFY2(inUse.contains(file), qPrintable(file));
        for (const QString &link : links)
            QVERIFY2(inUse.contains(runtime + QStringLiteral("/qiro/") + link), qPrintable(link));

        // A plain picture on the first display: its link is no longer shown.
        const QString plain = solid(home.filePath(QStringLiteral("blue.png")), Qt::blue);
        QVERIFY(!QCoro::waitFor(pictures.setPicture({two[0]}, plain)));
        const QStringList left = QDir(runtime + QStringLiteral("/qiro")).entryList(QDir::System | QDir::Files);
        QCOMPARE(left.size(), 1);
        // Of the two links the right one stayed: the one to the JPEG that the second display still
        // shows.
        QCOMPARE(QFileInfo(runtime + QStringLiteral("/qiro/") + left.first()).symLinkTarget(), jpeg);
        inUse = pictures.filesInUse();
        QVERIFY(inUse.contains(plain));
        QVERIFY(!inUse.contains(odd));
    }

    // ---- X11 ---------------------------------------------------------------

    void x11RootWindow()
    {
        if (const QString missing = VirtualScreen::missingProgram(); !missing.isEmpty())
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        TempHome home;
        VirtualScreen screen;
        QVERIFY(screen.start());
        LinuxDesktopPictures::Environment environment;
        environment.processes.insert(QStringLiteral("DISPLAY"), screen.display());
        DisplayInfo output = FakeDisplays::makeDisplay(1, QStringLiteral("screen"));
        // The virtual server calls its only output "screen", and the display is found by that
        // name.
        output.connector = QStringLiteral("screen");
        output.logicalSize = QSize(640, 480);
        FakeDisplays displays;
        displays.setDisplays({output});
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::x11, environment);
        pictures.setDerivedFilesFolder(home.filePath(QStringLiteral("extracted")));

        // A wide picture fills the screen: its green ends are cut off.
        const QString wide = writePicture(home.filePath(QStringLiteral("wide.jpg")),
                                          bands(QSize(400, 100), {Qt::green, Qt::red, Qt::red, Qt::green}));
        // To cover 640x480 the picture of 400x100 is enlarged 4.8 times to 1920x480, and 640
        // columns are cut on each side. The green bands are 480 columns wide after that, so only
        // red is left, right up to the corners.
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({output}, wide));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QImage root = screen.grab();
        QCOMPARE(root.size(), QSize(640, 480));
        for (const QPoint p : {QPoint(2, 2), QPoint(637, 2), QPoint(320, 240), QPoint(2, 477), QPoint(637, 477)})
            VERIFY_COLOUR(root.pixelColor(p), QColor(Qt::red));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(output)), std::optional<QString>(wide));

        // A display the server has neither by name nor by place: nothing
        // changes.
        DisplayInfo gone = output;
        // Both ways to find the output are closed: no output has this name, and none begins at x =
        // 640 on a screen 640 wide.
        gone.connector = QStringLiteral("HDMI-9");
        gone.position = QPoint(640, 0);
        const QString blue = solid(home.filePath(QStringLiteral("blue.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({gone}, blue));
        QVERIFY(error);
        QCOMPARE(error->code, int(DesktopError::displayMissing));
        // The screen itself is looked at again, since an error alone would not show that nothing
        // was drawn.
        VERIFY_COLOUR(screen.grab().pixelColor(320, 240), QColor(Qt::red));

        // Another name at the output's place (Qt on Xwayland says
        // XWAYLAND0): the output there.
        DisplayInfo renamed = output;
        renamed.connector = QStringLiteral("XWAYLAND0");
        error = QCoro::waitFor(pictures.setPicture({renamed}, blue));
        QVERIFY2(!error, qPrintable(errorText(error)));
        VERIFY_COLOUR(screen.grab().pixelColor(320, 240), QColor(Qt::blue));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(renamed)), std::optional<QString>(blue));

        // The program's own path: qiro-tool on the X display chooses the X11
        // back-end from the session, sets a HEIC's frame and reads it back.
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 4, QSize(64, 48)));
        // The values that could point to another desktop are overridden, so that the X display is
        // all there is to go by. The xcb platform makes the tool's Qt list its displays from that
        // X server.
        const QHash<QString, QString> session{{"DISPLAY", screen.display()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"XDG_CURRENT_DESKTOP", ""},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"SWAYSOCK", ""}};
        const ToolRun backend = runTool({"desktop", "backend"}, session);
        // Only the first line is compared. The capabilities that follow do not matter here.
        QCOMPARE(backend.out.section(QLatin1Char('\n'), 0, 0), QStringLiteral("backend x11"));
        const ToolRun set = runTool({"desktop", "set", heic, "--frame", "3"}, session);
        QVERIFY2(set.status == 0, qPrintable(set.err));
        VERIFY_COLOUR(screen.grab().pixelColor(320, 240), testFrameColor(3));
        const ToolRun get = runTool({"desktop", "get"}, session);
        // A line holds the display's name, a tab and the file. The tool ran as a new process for
        // this, so the answer comes from what the set before left on disk.
        QCOMPARE(get.out, QStringLiteral("screen\t%1\n").arg(heic));
    }

    // One output split into two monitors (`xrandr --setmonitor`, as for a
    // wide screen): xwallpaper knows only the output, so the output gets one
    // picture of both monitors' pictures.
    void x11MonitorsOfOneOutput()
    {
        if (const QString missing = VirtualScreen::missingProgram(); !missing.isEmpty())
            QSKIP(qPrintable(missing + QStringLiteral(" is not installed")));
        TempHome home;
        VirtualScreen screen;
        QVERIFY(screen.start());
        LinuxDesktopPictures::Environment environment;
        environment.processes.insert(QStringLiteral("DISPLAY"), screen.display());
        // Has to happen before the displays are used, as the back-end asks the server which
        // monitors there are.
        if (!splitIntoMonitors(environment.processes))
            QSKIP("this X server cannot make monitors");
        DisplayInfo left = FakeDisplays::makeDisplay(1, QStringLiteral("LEFT"));
        left.connector = QStringLiteral("LEFT");
        left.logicalSize = QSize(320, 480);
        DisplayInfo right = FakeDisplays::makeDisplay(2, QStringLiteral("RIGHT"));
        right.connector = QStringLiteral("RIGHT");
        right.position = QPoint(320, 0);
        right.logicalSize = QSize(320, 480);
        FakeDisplays displays;
        displays.setDisplays({left, right});
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::x11, environment);
        const QString made = home.filePath(QStringLiteral("extracted"));
        pictures.setDerivedFilesFolder(made);

        // The left monitor; the right one's part is not known yet: black.
        const QString red = solid(home.filePath(QStringLiteral("red.png")), Qt::red);
        std::optional<QiroError> error = QCoro::waitFor(pictures.setPicture({left}, red));
        QVERIFY2(!error, qPrintable(errorText(error)));
        QImage root = screen.grab();
        VERIFY_COLOUR(root.pixelColor(5, 5), QColor(Qt::red));
        VERIFY_COLOUR(root.pixelColor(315, 475), QColor(Qt::red));
        // The centre of the right half. The output can only be set as a whole, so the part without
        // a known picture has to be filled with something.
        VERIFY_COLOUR(root.pixelColor(480, 240), QColor(Qt::black));

        // The right monitor: the left one keeps its picture.
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 3, QSize(64, 48)));
        error = QCoro::waitFor(pictures.setPicture({right}, heic, 2));
        QVERIFY2(!error, qPrintable(errorText(error)));
        root = screen.grab();
        // The left half is drawn again from the recorded picture, although this call names only
        // the right monitor.
        VERIFY_COLOUR(root.pixelColor(160, 240), QColor(Qt::red));
        VERIFY_COLOUR(root.pixelColor(325, 5), testFrameColor(2));
        VERIFY_COLOUR(root.pixelColor(635, 475), testFrameColor(2));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(left)), std::optional<QString>(red));
        QCOMPARE(QCoro::waitFor(pictures.currentPicture(right)), std::optional<QString>(heic));
        // One composed picture is in use; the one it replaced is gone.
        QStringList composed = QDir(made).entryList({QStringLiteral("desktop-span-*")}, QDir::Files);
        QCOMPARE(composed.size(), 1);
        const QStringList inUse = pictures.filesInUse();
        // The composed picture counts as in use along with the two pictures it was made from: they
        // are needed again when one half changes.
        for (const QString &file : {red, heic, QDir(made).filePath(composed.first())})
            QVERIFY2(inUse.contains(file), qPrintable(file));

        // Both in one call: one picture for the output.
        const QString blue = solid(home.filePath(QStringLiteral("blue.png")), Qt::blue);
        error = QCoro::waitFor(pictures.setPicture({left, right}, blue));
        QVERIFY2(!error, qPrintable(errorText(error)));
        root = screen.grab();
        // x = 320 is the first column of the right monitor, so the middle point also checks the
        // seam.
        for (const QPoint p : {QPoint(5, 5), QPoint(320, 240), QPoint(635, 475)})
            VERIFY_COLOUR(root.pixelColor(p), QColor(Qt::blue));
        QCOMPARE(QDir(made).entryList({QStringLiteral("desktop-span-*")}, QDir::Files).size(), 1);

        // The program's own path: Qt on the X display lists the monitors,
        // and qiro-tool sets one of them by its name.
        const QHash<QString, QString> session{{"DISPLAY", screen.display()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"XDG_CURRENT_DESKTOP", ""},
                                              {"WAYLAND_DISPLAY", ""},
                                              {"SWAYSOCK", ""}};
        const ToolRun listed = runTool({"desktop", "get"}, session);
        // Both placeholders are filled by the single arg() call, as they have the same number. The
        // tool reads what this test's own object set, because both use the same record for this X
        // display.
        QCOMPARE(listed.out, QStringLiteral("LEFT\t%1\nRIGHT\t%1\n").arg(blue));
        const ToolRun set = runTool({"desktop", "set", heic, "--frame", "1", "--screen", "RIGHT"}, session);
        QVERIFY2(set.status == 0, qPrintable(set.err));
        root = screen.grab();
        // The tool composed the output anew for RIGHT and had to take the left half from the
        // record.
        VERIFY_COLOUR(root.pixelColor(160, 240), QColor(Qt::blue));
        VERIFY_COLOUR(root.pixelColor(480, 240), testFrameColor(1));
    }

    // Clearing the cache keeps what the desktop shows (here: a still of a
    // solar wallpaper and a HEIC on the two monitors of one output, composed
    // into one picture) and removes the rest (another wallpaper, a still no
    // display shows).
    void cacheClearKeepsWhatTheDesktopShows()
    {
        for (const char *program : {"Xvfb", "xwallpaper", "xrandr"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program))));
        }
        TempHome home;
        VirtualScreen screen;
        QVERIFY(screen.start());
        // Declared after the home and the screen, so it is taken down before them when the test
        // ends.
        PrivateBus bus; // the tool's claims go there
        if (!bus.start())
            QSKIP("dbus-daemon cannot be started");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), screen.display());
        if (!splitIntoMonitors(environment))
            QSKIP("this X server cannot make monitors");
        const QHash<QString, QString> session{
            {"DISPLAY", screen.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
        // The value is JSON, hence the quotes inside the string. With the setting made once, the
        // runs below need no --backend option.
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"x11\""}).status, 0);

        // A local catalog of three wallpapers: a solar one of three stages
        // (one for any hour), and two static ones.
        const QString catalog = home.filePath(QStringLiteral("catalog.json"));
        QJsonArray wallpapers;
        // Each has its part: "day" is shown through a still, "still" through its HEIC, and "spare"
        // is downloaded but never shown.
        for (const QString &id : {QStringLiteral("day"), QStringLiteral("still"), QStringLiteral("spare")}) {
            const bool solar = id == QLatin1String("day");
            const QString heic = home.filePath(QStringLiteral("source/%1.heic").arg(id));
            QVERIFY(TestWallpapers::writeHeic(heic, solar ? 3 : 1));
            QJsonArray stages;
            for (int i = 0; i < (solar ? 3 : 1); ++i) {
                // The stages begin at 0, 8 and 16 o'clock. The first starts at midnight, so some
                // stage is current at whatever hour the test runs.
                stages.append(QJsonObject{{"index", i},
                                          {"time", QStringLiteral("%1:00").arg(i * 8, 2, 10, QLatin1Char('0'))},
                                          {"hour", i * 8},
                                          {"label", QStringLiteral("s%1").arg(i)},
                                          {"desc", ""},
                                          {"previewURL", ""}});
            }
            wallpapers.append(QJsonObject{{"id", id},
                                          {"vol", "V1"},
                                          {"title", id},
                                          {"subtitle", ""},
                                          {"location", ""},
                                          {"heroIndex", 0},
                                          {"stageCount", stages.size()},
                                          {"thumbURL", ""},
                                          {"heicURL", QUrl::fromLocalFile(heic).toString()},
                                          {"mode", solar ? "solar" : "static"},
                                          {"stages", stages}});
        }
        QFile file(catalog);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"version", 1}, {"updatedAt", "t"}, {"wallpapers", wallpapers}}).toJson());
        file.close();

        // The second apply changes only LEFT. The output's picture is then composed from the still
        // on RIGHT and the HEIC on LEFT.
        ToolRun run = runTool({"apply", "day", "--catalog", catalog, "--screen", "RIGHT"}, session);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        run = runTool({"apply", "still", "--catalog", catalog, "--screen", "LEFT"}, session);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // The first line of `paths` is a label, a colon with a blank, and the folder. Everything
        // after the first such pair is taken, so a path that contains it again stays whole.
        const QString support =
            runTool({"paths"}).out.section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), 1);
        const QString extracted = support + QStringLiteral("/extracted");
        const QString spare = runTool({"download", "spare", "--catalog", catalog}).out.trimmed();
        QVERIFY(spare.startsWith(support + QStringLiteral("/wallpapers/spare/")));
        // Puts a still of the unused wallpaper among the made files, so the clearing has something
        // to remove in that folder as well.
        run = runTool({"extract-frame", spare, "--item", "spare", "--stage", "0", "--out", extracted});
        QVERIFY2(run.status == 0, qPrintable(run.err));

        // What the desktop uses, as the layer of this session says.
        FakeDisplays displays;
        // Given the same X display as the tool, so that it reads the record of the same session.
        LinuxDesktopPictures pictures(displays, DesktopBackendKind::x11, {environment, QDBusConnection::sessionBus()});
        pictures.setDerivedFilesFolder(extracted);
        const QStringList inUse = pictures.filesInUse();
        QStringList kept;
        for (const QString &path : inUse) {
            // Only files under the support folder concern the cache. Names in the list without a
            // file are left out, as they could not be checked for survival.
            if (path.startsWith(support + QLatin1Char('/')) && QFileInfo::exists(path))
                kept.append(path);
        }
        // Sorted so that the part in the extracted folder can be compared below with a listing
        // sorted by name.
        kept.sort();
        const QStringList keptInExtracted = kept.filter(extracted + QLatin1Char('/'));
        QVERIFY2(keptInExtracted.filter(QStringLiteral("/day_stage_")).size() == 1, qPrintable(kept.join(' ')));
        QVERIFY2(keptInExtracted.filter(QStringLiteral("/desktop-span-")).size() == 1, qPrintable(kept.join(' ')));
        // The solar wallpaper's display shows its still, the static one's its
        // HEIC (composed directly from the file).
        QCOMPARE(kept.filter(QStringLiteral("/wallpapers/")).size(), 1);
        QVERIFY(kept.filter(QStringLiteral("/wallpapers/still/")).size() == 1);

        run = runTool({"cache", "clear"}, session);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // The list begins with "still" and goes straight on to the size: neither "day" nor "spare"
        // is left in the cache.
        QVERIFY2(run.out.startsWith(QStringLiteral("still\nsize: ")), qPrintable(run.out));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QStringList left;
        for (const QFileInfo &entry : QDir(extracted).entryInfoList(QDir::Files | QDir::System, QDir::Name))
            left.append(entry.absoluteFilePath());
        // Equality checks both directions: nothing the desktop uses was deleted, and nothing else
        // was left in the folder.
        QCOMPARE(left, keptInExtracted);
        QVERIFY(!QFileInfo::exists(spare));
        // The wallpaper's own folder goes as well, not only the file in it.
        QVERIFY(!QFileInfo::exists(QFileInfo(spare).path()));
    }

    // ---- recording and the tool --------------------------------------------

    void recordingThroughTheTool()
    {
        TempHome home;
        const QString heic = home.filePath(QStringLiteral("w.heic"));
        QVERIFY(writeTestHeic(heic, 2, QSize(32, 18)));
        // Nothing has been set in this home yet, which the tool prints as "none" in the place of
        // the file.
        QCOMPARE(runTool({"desktop", "get", "--backend", "recording"}).out, QStringLiteral("\tnone\n"));
        QCOMPARE(runTool({"desktop", "set", heic, "--backend", "recording"}).status, 0);
        // Another process than the one that set the picture gives the answer, so it has to come
        // from the record on disk.
        QCOMPARE(runTool({"desktop", "get", "--backend", "recording"}).out, QStringLiteral("\t%1\n").arg(heic));

        // The setting chooses the back-end.
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"recording\""}).status, 0);
        const ToolRun backend = runTool({"desktop", "backend"});
        // "readsBack no" fits the check above: this back-end has no desktop to ask, and `get`
        // answers from the record alone.
        QCOMPARE(backend.out, QStringLiteral("backend recording\nperDisplay yes\nreadsBack no\nshowsHeic yes\n"
                                             "followsDay yes\nfollowsAppearance yes\n"));
        QCOMPARE(runTool({"desktop", "get"}).out, QStringLiteral("\t%1\n").arg(heic));

        const ToolRun missing = runTool({"desktop", "set", home.filePath(QStringLiteral("none.jpg"))});
        // A missing file must give a failing status and a message, so that scripts and people both
        // notice.
        QCOMPARE(missing.status, 1);
        QVERIFY(!missing.err.isEmpty());
        // The screen and the back-end are named explicitly in these two calls, so an unknown name
        // is an error and nothing is chosen in its place.
        QCOMPARE(runTool({"desktop", "set", heic, "--screen", "HDMI-7"}).status, 1);
        QCOMPARE(runTool({"desktop", "get", "--backend", "windows"}).status, 1);
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the tests: the event loops behind waitFor(), the
    // D-Bus connections and the delivery of queued signals depend on it.
    QGuiApplication app(argc, argv);
    TestDesktopPictures test;
    // The number of failed tests becomes the exit status, so 0 means that none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_pictures.moc"
