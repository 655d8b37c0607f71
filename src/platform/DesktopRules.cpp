/*
 * Turns plain values into the texts, pictures and choices that each desktop back-end needs, and
 * parses the desktops' replies back into values. Nothing here runs a command, touches a file or
 * keeps state between calls, so callers do the I/O and pass the results in. Several functions
 * chain: timedSlides feeds timedBackgroundXml, spanScale supplies the scale for the composing
 * functions, and the sway and xrandr parsers yield the output lists that outputFor and x11Target
 * search. Parsers report unusable input through an empty optional or an empty list, not through
 * exceptions.
 */
#include "platform/DesktopRules.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace DesktopRules {

namespace {

// Seconds in a day, 86400. Slide starts are kept below it, and it is added once to carry the last
// slide over midnight.
constexpr int kDay = 24 * 3600;

// Compares whole entries, not substrings, which is why variants such as GNOME-Classic must be
// listed next to GNOME by the caller.
bool namesAny(const QStringList &desktops, std::initializer_list<const char *> names)
{
    for (const QString &desktop : desktops) {
        for (const char *name : names) {
            if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

// The tests run from the most specific sign to the weakest, and the first hit wins. Moving the X11
// test up would catch desktops that have a back-end of their own or that cover the root window.
std::optional<DesktopBackendKind> chooseBackend(const QString &configured, const Session &session)
{
    // A recognised setting wins before the session is looked at, even if it does not suit the
    // running desktop. Whatever does not convert falls through to detection.
    if (const auto kind = fromRawValue<DesktopBackendKind>(configured.trimmed().toLower()))
        return kind;

    // The variable may hold several names: "ubuntu:GNOME" gives "ubuntu" and "GNOME", and the
    // second one selects the back-end.
    const QStringList desktops = session.currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (namesAny(desktops, {"GNOME", "GNOME-Classic", "GNOME-Flashback", "Budgie", "Unity", "Cinnamon", "X-Cinnamon"}))
        return DesktopBackendKind::gnome;
    if (namesAny(desktops, {"KDE"}))
        return DesktopBackendKind::plasma;
    // The socket variable alone is enough, so sway is found even when the desktop list is empty or
    // names something else.
    if (namesAny(desktops, {"sway"}) || !session.swaySock.isEmpty())
        return DesktopBackendKind::sway;
    // These desktops draw their own picture over the X root window.
    if (namesAny(desktops, {"XFCE", "MATE", "LXQt", "LXDE", "Pantheon", "Deepin", "DDE", "Enlightenment", "Trinity",
                            "UKUI", "COSMIC"}))
        return std::nullopt;
    // DISPLAY is also set in Wayland sessions that run Xwayland, so it means X11 only while
    // WAYLAND_DISPLAY is empty.
    if (!session.display.isEmpty() && session.waylandDisplay.isEmpty())
        return DesktopBackendKind::x11;
    return std::nullopt;
}

QString fileUri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

std::optional<QString> localPathOf(const QString &uriOrPath)
{
    // A plain path is returned untouched. Parsing it as an address would decode a literal "%20" in
    // a file name and cut the name at "#" or "?".
    if (uriOrPath.startsWith(QLatin1Char('/')))
        return uriOrPath;
    // Strict mode makes a malformed address invalid instead of letting Qt repair it into a path
    // that nobody wrote.
    const QUrl url(uriOrPath, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool isHeicName(const QString &path)
{
    // suffix() is the part after the last dot, so "a.b.HEIC" gives "heic". The file itself is not
    // opened.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("heic") || suffix == QLatin1String("heif") || suffix == QLatin1String("hif");
}

// ---- GNOME -----------------------------------------------------------------

QString gvariantString(const QString &text)
{
    // Example: it's becomes 'it\'s'. Only the quote and the backslash are escaped; other
    // characters, line breaks included, are copied as they are. The reserve counts the two outer
    // quotes, and escapes may still make the string grow.
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

std::optional<QString> parseGVariantString(const QString &literal)
{
    // gsettings ends its output with a line break, which has to go before the last character can
    // be compared with the opening quote.
    const QString text = literal.trimmed();
    // A lone quote character would otherwise count as both the opening and the closing quote.
    if (text.size() < 2)
        return std::nullopt;
    const QChar quote = text.front();
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || text.back() != quote)
        return std::nullopt;
    QString out;
    // `end` is the index of the closing quote. The loop and the escape checks below must stay
    // before it.
    const qsizetype end = text.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = text.at(i);
        // A bare quote inside means that the literal ended early, as in 'a', 'b', so the text is
        // not one single string.
        if (c == quote)
            return std::nullopt;
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        // A backslash right before the last quote escapes that quote, which leaves the literal
        // without an end.
        if (++i >= end)
            return std::nullopt;
        // toLatin1() gives 0 for characters outside Latin-1. They reach the default case, which
        // therefore appends the original character and not `e`.
        const char e = text.at(i).toLatin1();
        switch (e) {
        case 'a':
            out += QChar(7);
            break;
        case 'b':
            out += QChar(8);
            break;
        case 'f':
            out += QChar(12);
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'v':
            out += QChar(11);
            break;
        case 'u':
        case 'U': {
            const int digits = e == 'u' ? 4 : 8;
            if (i + digits >= end)
                return std::nullopt;
            bool ok = false;
            const uint code = text.mid(i + 1, digits).toUInt(&ok, 16);
            // 0x10ffff is the last Unicode code point; eight digits could spell a larger number.
            if (!ok || code > 0x10ffff)
                return std::nullopt;
            const char32_t ch = char32_t(code);
            // Going through UCS-4 yields a surrogate pair for code points above 0xffff, which a
            // single QChar cannot hold.
            out += QString::fromUcs4(&ch, 1);
            // Stops on the last digit; the loop's own increment then moves past it.
            i += digits;
            break;
        }
        default:
            // \\, \', \" and any other character stand for themselves.
            out += text.at(i);
        }
    }
    return out;
}

// Works in three passes: hours to whole seconds, a stable sort that drops equal times, then each
// duration as the distance to the next start. An empty list gives no slides.
QList<TimedSlide> timedSlides(const QList<double> &hours)
{
    struct Entry
    {
        // Index into `hours`, carried through the sort so that the slide still points at its
        // picture file.
        int still;
        // Seconds after midnight, from 0 to 86399.
        int second;
    };
    QList<Entry> entries;
    for (int i = 0; i < hours.size(); ++i) {
        // fmod keeps the sign, so -1.5 stays -1.5 and the line below lifts it to 22.5. NaN and
        // infinity become midnight, because lround has no usable result for them.
        double hour = std::isfinite(hours[i]) ? std::fmod(hours[i], 24.0) : 0.0;
        if (hour < 0)
            hour += 24.0;
        // The second modulo catches rounding up to midnight: 23.9999 hours is 86399.64 seconds,
        // which rounds to 86400 and wraps to 0.
        entries.append({i, int(std::lround(hour * 3600.0)) % kDay});
    }
    // The sort must be stable: the pass that follows relies on equal seconds still being in the
    // order given to let the later still win.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.second < b.second; });
    // Of equal times the later one is the one shown.
    QList<Entry> kept;
    for (const Entry &entry : entries) {
        if (!kept.isEmpty() && kept.last().second == entry.second)
            kept.last() = entry;
        else
            kept.append(entry);
    }
    QList<TimedSlide> slides;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // The last slide runs to the first start of the next day. Starts 21600 and 64800 give
        // 43200 for the first and 21600 + 86400 - 64800 = 43200 for the second. A single still
        // gets the whole 86400.
        const int next = i + 1 < kept.size() ? kept[i + 1].second : kept.first().second + kDay;
        slides.append({kept[i].still, kept[i].second, next - kept[i].second});
    }
    return slides;
}

// Expects slides as timedSlides returns them, sorted and without gaps, since only the first start
// is written and each later one follows from the durations. Without slides the result is an empty
// background element.
QByteArray timedBackgroundXml(const QList<TimedSlide> &slides, const QStringList &stillFiles, const QDate &startDate)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("background"));
    if (!slides.isEmpty()) {
        // The start time has to be that of the first slide written; any other would shift every
        // still by the difference.
        const QTime start = QTime(0, 0).addSecs(slides.first().start);
        writer.writeStartElement(QStringLiteral("starttime"));
        writer.writeTextElement(QStringLiteral("year"), QString::number(startDate.year()));
        writer.writeTextElement(QStringLiteral("month"), QString::number(startDate.month()));
        writer.writeTextElement(QStringLiteral("day"), QString::number(startDate.day()));
        writer.writeTextElement(QStringLiteral("hour"), QString::number(start.hour()));
        writer.writeTextElement(QStringLiteral("minute"), QString::number(start.minute()));
        writer.writeTextElement(QStringLiteral("second"), QString::number(start.second()));
        writer.writeEndElement();
    }
    for (const TimedSlide &slide : slides) {
        writer.writeStartElement(QStringLiteral("static"));
        writer.writeTextElement(QStringLiteral("duration"), QString::number(slide.seconds) + QStringLiteral(".0"));
        // value() gives an empty file name, not an out-of-range access, when the index has no
        // entry in `stillFiles`.
        writer.writeTextElement(QStringLiteral("file"), stillFiles.value(slide.still));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

// Collects the text of every element called "file", whatever encloses it.
QStringList timedBackgroundFiles(const QByteArray &xml)
{
    QStringList files;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("file"))
            files.append(reader.readElementText());
    }
    // A reader error anywhere discards the names already found, so a truncated document never
    // yields a partial list. A file element with child elements counts as an error too, since
    // readElementText accepts only text.
    return reader.hasError() ? QStringList() : files;
}

int stillForHour(const QList<double> &hours, double hourOfDay)
{
    if (hours.isEmpty())
        return -1;
    // Sorts indices instead of hours because the result must be a position in the caller's list.
    // Hours are compared as given, without the modulo that timedSlides applies.
    QList<int> order(hours.size());
    for (int i = 0; i < hours.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return hours[a] < hours[b]; });
    // Starting with the greatest hour covers the time before the first still, when yesterday's
    // last one is showing. With hours 6, 18, 12 the time 3 gives index 1 and the time 13 gives
    // index 2.
    int chosen = order.last();
    for (const int i : order) {
        if (hours[i] <= hourOfDay)
            chosen = i;
    }
    return chosen;
}

// ---- spanning several displays ---------------------------------------------

QRect spanBounds(const QList<SpanPart> &parts)
{
    // A null rectangle adds nothing to a union, so the first part alone sets the initial bounds.
    // No parts leave it null, and composePicture then returns a null image.
    QRect bounds;
    for (const SpanPart &part : parts)
        bounds = bounds.united(part.geometry);
    return bounds;
}

QImage composeSpannedPicture(const QList<SpanPart> &parts, qreal scale)
{
    return composePicture(spanBounds(parts), parts, scale);
}

// Maps each part from desktop coordinates to canvas pixels and paints in list order, so a later
// part covers an earlier one where they overlap. Returns a null image for an empty area, a scale
// of zero or less, or an image that could not be allocated.
QImage composePicture(const QRect &canvasArea, const QList<SpanPart> &parts, qreal scale)
{
    if (canvasArea.isEmpty() || scale <= 0)
        return {};
    const QSize size(qMax(1, qRound(canvasArea.width() * scale)), qMax(1, qRound(canvasArea.height() * scale)));
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull())
        return {};
    // A new QImage holds uninitialised memory, so gaps between displays and skipped parts would
    // show garbage without the fill.
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    for (const SpanPart &part : parts) {
        if (part.picture.isNull() || part.geometry.isEmpty())
            continue;
        // Subtracting the canvas corner makes displays left of or above the origin work: with the
        // canvas at x = -1920, a part at x = 0 and scale 1.5 starts at pixel 2880.
        const QRect target(qRound((part.geometry.x() - canvasArea.x()) * scale),
                           qRound((part.geometry.y() - canvasArea.y()) * scale), qRound(part.geometry.width() * scale),
                           qRound(part.geometry.height() * scale));
        // Scale to fill, then cut the overflow evenly on both sides.
        const QImage filled =
            part.picture.scaled(target.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // `filled` has the target's size in one direction and at least that in the other. A
        // 4000x3000 picture for 1920x1080 becomes 1920x1440, so y starts at 180 and 180 rows are
        // cut from each end.
        const QRect source((filled.width() - target.width()) / 2, (filled.height() - target.height()) / 2,
                           target.width(), target.height());
        painter.drawImage(target, filled, source);
    }
    // The painter holds a pointer to `canvas`, so it is ended before the image is handed to the
    // caller.
    painter.end();
    return canvas;
}

qreal spanScale(const QList<DisplayInfo> &displays, qint64 maxPixels)
{
    // Starts at 1, so ratios below 1 do not shrink the picture; only the pixel limit can bring the
    // scale below that.
    qreal scale = 1.0;
    QRect bounds;
    for (const DisplayInfo &display : displays) {
        scale = qMax(scale, display.devicePixelRatio);
        bounds = bounds.united(display.geometry());
    }
    // Computed in double, because the product of two int sides could overflow.
    const double area = double(bounds.width()) * double(bounds.height());
    // Pixels grow with the square of the scale, hence the root. Two 3840x2160 logical displays
    // side by side at ratio 2 would need 66,355,200 pixels; with the limit at 64,000,000 the scale
    // drops to about 1.964.
    if (area > 0 && area * scale * scale > double(maxPixels))
        scale = std::sqrt(double(maxPixels) / area);
    return scale;
}

// ---- Plasma ----------------------------------------------------------------

QString scriptLiteral(const QJsonObject &value)
{
    QString text = QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
    text.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    text.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return text;
}

namespace {

// The keys are the fields that the matching script reads from `args`; renaming one here must be
// matched there.
QJsonObject displayArgs(const DisplayInfo &display, int position)
{
    const QRect g = display.geometry();
    return QJsonObject{{QStringLiteral("x"), g.x()},
                       {QStringLiteral("y"), g.y()},
                       {QStringLiteral("width"), g.width()},
                       {QStringLiteral("height"), g.height()},
                       {QStringLiteral("position"), position}};
}

// The desktops of the display described by `args`, as the variable `matched`.
const char *const kMatchDesktops = R"js(var all = desktops();
var matched = [];
for (var i = 0; i < all.length; ++i) {
    var d = all[i];
    if (d.screen < 0)
        continue;
    var g = screenGeometry(d.screen);
    if (g.x == args.x && g.y == args.y && g.width == args.width && g.height == args.height)
        matched.push(d);
}
if (matched.length == 0) {
    for (var j = 0; j < all.length; ++j) {
        if (all[j].screen == args.position)
            matched.push(all[j]);
    }
}
)js";

} // namespace

// Builds the script from three pieces whose order matters: `args` first, then the matching code
// that reads it and fills `matched`, then the loop over `matched`. The pieces are concatenated
// because QString::arg would take the "%20" of an encoded address for a placeholder. The config
// group is chosen before writeConfig, as it decides where the values go. A printed count of 0
// means that no desktop matched.
QString plasmaSetScript(const DisplayInfo &display, int position, const QString &fileUrl)
{
    QJsonObject args = displayArgs(display, position);
    args.insert(QStringLiteral("image"), fileUrl);
    return QStringLiteral("var args = ") + scriptLiteral(args) + QStringLiteral(";\n")
           + QString::fromUtf8(kMatchDesktops) + QStringLiteral(R"js(for (var k = 0; k < matched.length; ++k) {
    var desktop = matched[k];
    desktop.wallpaperPlugin = "org.kde.image";
    desktop.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    desktop.writeConfig("Image", args.image);
    desktop.writeConfig("FillMode", 2);
}
print(JSON.stringify({"set": matched.length}) + "\n");
)js");
}

// Shares the matching code with plasmaSetScript, so both address the same desktops for the same
// display. A desktop with another wallpaper plugin adds an empty string instead of being left out,
// which keeps one entry per matched desktop.
QString plasmaReadScript(const DisplayInfo &display, int position)
{
    return QStringLiteral("var args = ") + scriptLiteral(displayArgs(display, position)) + QStringLiteral(";\n")
           + QString::fromUtf8(kMatchDesktops) + QStringLiteral(R"js(var images = [];
for (var k = 0; k < matched.length; ++k) {
    var desktop = matched[k];
    if (desktop.wallpaperPlugin != "org.kde.image") {
        images.push("");
        continue;
    }
    desktop.currentConfigGroup = ["Wallpaper", "org.kde.image", "General"];
    images.push(String(desktop.readConfig("Image", "")));
}
print(JSON.stringify({"images": images}) + "\n");
)js");
}

std::optional<QJsonObject> plasmaScriptResult(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Searches from the end, since other messages may be printed before the result. A line that
    // starts with a brace but does not parse is passed over, and the search goes on upwards.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const QString line = it->trimmed();
        if (!line.startsWith(QLatin1Char('{')))
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            return doc.object();
    }
    return std::nullopt;
}

// ---- the desktop's own outputs ---------------------------------------------

bool showsArea(const DisplayInfo &display, const QRect &area)
{
    // An output that is switched off has an empty rectangle and must not match any display.
    if (area.isEmpty())
        return false;
    const QRect logical = display.geometry();
    if (logical == area)
        return true;
    const qreal ratio = display.devicePixelRatio;
    // At ratio 1 the device-pixel rectangles below equal the logical one, which has already been
    // compared.
    if (ratio <= 0 || qFuzzyCompare(ratio, 1.0))
        return false;
    const QSize pixels(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
    const QPoint scaledCorner(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
    // Accepts the scaled size at either corner. A 1920x1080 display at (1920, 0) with ratio 2
    // matches 3840x2160 at (1920, 0) and at (3840, 0).
    return area == QRect(logical.topLeft(), pixels) || area == QRect(scaledCorner, pixels);
}

std::optional<DesktopOutput> outputFor(const DisplayInfo &display, const QList<DesktopOutput> &outputs)
{
    // The names are tried over the whole list before any area. In a single pass, an earlier output
    // that mirrors the same area could win over the one with the right name. A match by name
    // counts even if the output's rectangle is empty.
    if (!display.connector.isEmpty()) {
        for (const DesktopOutput &output : outputs) {
            if (output.name == display.connector)
                return output;
        }
    }
    for (const DesktopOutput &output : outputs) {
        if (showsArea(display, output.geometry))
            return output;
    }
    return std::nullopt;
}

// ---- sway ------------------------------------------------------------------

bool isPlainSwayArgument(const QString &text)
{
    // An empty argument would vanish when the arguments are joined into one line.
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges, because QChar's letter test would also accept letters such as é.
        // Spaces, quotes, "$" and "~" are refused as well.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '/'
                           || u == '.' || u == '_' || u == '-' || u == '+';
        if (!plain)
            return false;
    }
    return true;
}

std::optional<QList<DesktopOutput>> swayOutputs(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<DesktopOutput> outputs;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject object = value.toObject();
        DesktopOutput output;
        output.name = object.value(QLatin1String("name")).toString();
        // An array element that is not an object reads as an empty one, so it has no name and is
        // skipped here too.
        if (output.name.isEmpty())
            continue;
        const QJsonObject rect = object.value(QLatin1String("rect")).toObject();
        // A missing "active" counts as true. An inactive output stays in the list with an empty
        // rectangle, so it can still be found by name but not by area.
        if (object.value(QLatin1String("active")).toBool(true) && !rect.isEmpty()) {
            output.geometry =
                QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                      rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt());
        }
        outputs.append(output);
    }
    return outputs;
}

// The sense is inverted compared with the other parsers: an empty optional means success. The
// first failed command decides the text.
std::optional<QString> swayCommandError(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return QStringLiteral("unexpected reply from sway");
    for (const QJsonValue &reply : doc.array()) {
        const QJsonObject object = reply.toObject();
        // A reply without a "success" field counts as failed.
        if (!object.value(QLatin1String("success")).toBool(false)) {
            const QString text = object.value(QLatin1String("error")).toString();
            return text.isEmpty() ? QStringLiteral("sway refused the command") : text;
        }
    }
    return std::nullopt;
}

// ---- X11 -------------------------------------------------------------------

QList<DesktopOutput> xrandrOutputs(const QString &query)
{
    QList<DesktopOutput> outputs;
    // Requires a mode and position right after "connected", so disconnected outputs, connected
    // ones without a mode and the indented mode lines do not match. "DP-1 connected primary
    // 2560x1440+0+0" gives DP-1 at (0, 0) with 2560x1440. The multiline option lets ^ match at
    // each line of the query.
    static const QRegularExpression line(
        QStringLiteral(R"(^(\S+) connected (?:primary )?(\d+)x(\d+)\+(-?\d+)\+(-?\d+))"),
        QRegularExpression::MultilineOption);
    auto it = line.globalMatch(query);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The groups hold width and height before x and y, the reverse of QRect's argument order.
        outputs.append({match.captured(1),
                        QRect(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(2).toInt(),
                              match.captured(3).toInt()),
                        {}});
    }
    return outputs;
}

QList<DesktopOutput> xrandrMonitors(const QString &listing)
{
    // " 0: +*DP-1 3440/800x1440/335+0+0  DP-1": "+" marks a monitor the
    // server made for an output, "*" the primary one.
    QList<DesktopOutput> monitors;
    // The gap before the output names allows only blanks and tabs. With \s it would run over the
    // line break after a monitor without outputs and take the next monitor's line as its output
    // list.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s*\d+:\s+[+*]*(\S+)\s+(\d+)/\d+x(\d+)/\d+([+-]-?\d+)([+-]-?\d+)[ \t]*(.*)$)"),
        QRegularExpression::MultilineOption);
    auto it = line.globalMatch(listing);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // "+-10" (xrandr prints "+%d") and "-10" both mean -10.
        const auto offset = [](QString text) {
            // toInt() accepts one sign only; "+-10" would fail to convert and give 0.
            if (text.startsWith(QLatin1String("+-")))
                text.remove(0, 1);
            return text.toInt();
        };
        monitors.append({match.captured(1),
                         QRect(offset(match.captured(4)), offset(match.captured(5)), match.captured(2).toInt(),
                               match.captured(3).toInt()),
                         match.captured(6).split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    }
    return monitors;
}

std::optional<X11Target> x11Target(const DisplayInfo &display, const QList<DesktopOutput> &outputs,
                                   const QList<DesktopOutput> &monitors)
{
    // Monitors are searched first, since one output may be split into several of them, and the
    // display is then only a part of that output. The plain outputs are asked only when no monitor
    // fits.
    const std::optional<DesktopOutput> monitor = outputFor(display, monitors);
    if (!monitor) {
        if (const std::optional<DesktopOutput> output = outputFor(display, outputs))
            return X11Target{output->name, std::nullopt};
        return std::nullopt;
    }
    // A monitor that is one whole output is that output.
    for (const DesktopOutput &output : outputs) {
        // Both rectangles come from xrandr in pixels, so they are compared exactly, without a
        // pixel ratio. Two 1720x1440 halves of a 3440x1440 output match no output and go on to the
        // composed case.
        if (output.geometry == monitor->geometry)
            return X11Target{output.name, std::nullopt};
    }
    // An empty monitor has no area for which a picture could be composed.
    if (monitor->geometry.isEmpty())
        return std::nullopt;
    return X11Target{QString(), monitor};
}

} // namespace DesktopRules
