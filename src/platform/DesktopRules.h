#pragma once

#include "platform/DesktopPictures.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

// The decisions and formats of the desktop-picture layer, as plain functions
// over values: which back-end a session gets, the texts handed to each
// desktop (gsettings values, Plasma scripts, sway arguments, the GNOME timed
// background) and the picture that spans several displays.
namespace DesktopRules {

// ---- choosing the back-end -------------------------------------------------

// The session variables that decide the back-end.
struct Session
{
    QString currentDesktop; // XDG_CURRENT_DESKTOP: a colon-separated list
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString swaySock;       // SWAYSOCK
    QString display;        // DISPLAY
};

// The back-end for a session. `configured` is the setting
// config.desktopBackend: a back-end's name chooses it; empty or "auto"
// decides from the session:
//   XDG_CURRENT_DESKTOP names GNOME, Budgie, Unity, Cinnamon   gnome
//   ... names KDE                                               plasma
//   ... names sway, or SWAYSOCK is set                          sway
//   an X11 session (DISPLAY without WAYLAND_DISPLAY) whose
//   desktop, if any, keeps no picture of its own                x11
//   anything else (another Wayland desktop; XFCE, MATE, LXQt,
//   ... which draw their own picture over the root window)     nothing
// Desktop names are compared without regard to case. An unknown configured
// value is treated as "auto".
std::optional<DesktopBackendKind> chooseBackend(const QString &configured, const Session &session);

// ---- files and addresses ---------------------------------------------------

// file:///... address of an absolute path, percent-encoded.
QString fileUri(const QString &path);
// The local path of a file:// address, or of a plain absolute path; nothing
// for any other address.
std::optional<QString> localPathOf(const QString &uriOrPath);

// Whether a file is HEIC/HEIF by its name.
bool isHeicName(const QString &path);

// ---- GNOME -----------------------------------------------------------------

// A text as a GVariant string literal, as `gsettings set` parses its value:
// in single quotes, with \ and ' escaped by a backslash.
QString gvariantString(const QString &text);
// The text of a GVariant string literal as `gsettings get` prints it ('...'
// or "...", backslash escapes including \uXXXX); nothing when it is not one.
std::optional<QString> parseGVariantString(const QString &literal);

// One entry of a timed background: `still` (an index into the stills given)
// is shown for `seconds` from `start` (seconds after midnight).
struct TimedSlide
{
    int still = 0;
    int start = 0;
    int seconds = 0;

    friend bool operator==(const TimedSlide &, const TimedSlide &) = default;
};

// The day of a solar wallpaper: each still from its hour to the next still's
// hour, the last one until the first one's hour the next day, in order of
// the hour. Hours are taken modulo 24 and rounded to the second; of stills
// with the same second the later one in the given order is kept (the earlier
// one would show for no time). The durations add up to exactly one day.
QList<TimedSlide> timedSlides(const QList<double> &hours);

// GNOME's timed background (slideshow XML) for those slides: starting at the
// first slide's time on `startDate` (local time), each still a static entry
// of its duration, repeating daily. File paths are escaped for XML.
QByteArray timedBackgroundXml(const QList<TimedSlide> &slides, const QStringList &stillFiles, const QDate &startDate);
// The picture files a timed background names, in order (nothing when it is
// not one).
QStringList timedBackgroundFiles(const QByteArray &xml);

// The still that a solar wallpaper shows at a time of day (fractional hours):
// the last one, in hour order, whose hour is at or before it; before the
// first hour the one with the greatest hour. -1 without stills.
int stillForHour(const QList<double> &hours, double hourOfDay);

// ---- spanning several displays ---------------------------------------------

// One display's part of a picture that spans the displays: its logical
// geometry and its picture (a null picture leaves the part black).
struct SpanPart
{
    QRect geometry;
    QImage picture;
};

// The rectangle that holds every part.
QRect spanBounds(const QList<SpanPart> &parts);

// The picture of the whole desktop for GNOME's "spanned" mode, which
// stretches one picture over the rectangle of all displays: the bounds at
// `scale` pixels per logical pixel, each part's picture scaled to fill its
// display's rectangle, cut at its edges and centred; black where no display
// is.
QImage composeSpannedPicture(const QList<SpanPart> &parts, qreal scale);
// The same for the rectangle `canvas` of the desktop: each part drawn as
// above and cut at the canvas's edges (a part may reach beyond it).
QImage composePicture(const QRect &canvas, const QList<SpanPart> &parts, qreal scale);

// The scale for a spanned picture: the greatest pixel ratio of the displays,
// lowered so that the picture holds at most maxPixels pixels.
qreal spanScale(const QList<DisplayInfo> &displays, qint64 maxPixels = 64'000'000);

// ---- Plasma ----------------------------------------------------------------

// A JSON value as JavaScript source: compact JSON, with U+2028 and U+2029
// escaped (older script engines reject them inside string literals).
QString scriptLiteral(const QJsonObject &value);

// The Plasma scripts that set and read the image wallpaper of the desktops
// on one display. A desktop belongs to the display when its screen has the
// display's geometry; when no desktop's screen does, the desktops of screen
// number `position` (0-based place in the display list) are used. The set
// script makes the image wallpaper show `fileUrl` scaled and cropped
// (FillMode 2) and prints {"set": count}; the read script prints
// {"images": [...]} with each matching desktop's image address ("" for a
// desktop that shows another kind of wallpaper).
QString plasmaSetScript(const DisplayInfo &display, int position, const QString &fileUrl);
QString plasmaReadScript(const DisplayInfo &display, int position);

// The printed JSON object of a script's output (its last line that holds
// one), or nothing.
std::optional<QJsonObject> plasmaScriptResult(const QString &output);

// ---- the desktop's own outputs ---------------------------------------------

// An output as the desktop names it (sway's outputs, X11's RandR outputs and
// monitors) and the rectangle it shows of the desktop. Qt's name for a screen
// is not always the desktop's: under Xwayland Qt's screens are XWAYLAND0...,
// while sway knows DP-1; such a display is found by where it is.
struct DesktopOutput
{
    QString name;
    // Empty for an output that shows nothing (switched off).
    QRect geometry;
    // X11 monitors: the outputs the monitor lies on (none for a monitor made
    // without one).
    QStringList outputs;

    friend bool operator==(const DesktopOutput &, const DesktopOutput &) = default;
};

// Whether a display shows `area` of the desktop: its geometry in logical
// pixels, or in device pixels (Qt keeps a scaled screen's top-left corner
// and divides its size by the pixel ratio).
bool showsArea(const DisplayInfo &display, const QRect &area);

// The output that is `display`: the one named like its connector, else the
// first one showing the display's area; nothing when there is none.
std::optional<DesktopOutput> outputFor(const DisplayInfo &display, const QList<DesktopOutput> &outputs);

// ---- sway ------------------------------------------------------------------

// Whether a text passes through swaymsg unchanged: sway joins swaymsg's
// arguments into one command line and splits, unquotes and expands it again,
// so only letters, digits and / . _ - + are taken as they are.
bool isPlainSwayArgument(const QString &text);

// The outputs of `swaymsg -t get_outputs` with their rectangles (empty for
// an inactive output), or nothing when the reply is not that JSON.
std::optional<QList<DesktopOutput>> swayOutputs(const QByteArray &json);
// The error of a `swaymsg` command reply ([{"success": false, "error": ...}]),
// or nothing when every command succeeded. A reply that is not JSON is an
// error of its own.
std::optional<QString> swayCommandError(const QByteArray &json);

// ---- X11 -------------------------------------------------------------------

// The connected outputs that show something (have a mode and position) in
// `xrandr --query`, with their rectangles in pixels.
QList<DesktopOutput> xrandrOutputs(const QString &query);

// The monitors of `xrandr --listmonitors`: name, rectangle and outputs. A
// monitor is what a display is to Qt; `xrandr --setmonitor` makes several
// of one output (a wide screen split in two), or one of several outputs.
QList<DesktopOutput> xrandrMonitors(const QString &listing);

// Where an X11 display's picture goes. The root window holds one picture;
// xwallpaper sets the part of one output. A display that is one whole
// output (by name, or the monitor covering exactly that output) is set
// through that output; a monitor that is part of an output (or spans
// several) gets its part of a picture composed for each of its outputs.
struct X11Target
{
    // The output to set the picture on directly.
    QString output;
    // Else the monitor whose part is composed.
    std::optional<DesktopOutput> monitor;
};
// Nothing when neither an output nor a monitor is the display.
std::optional<X11Target> x11Target(const DisplayInfo &display, const QList<DesktopOutput> &outputs,
                                   const QList<DesktopOutput> &monitors);

} // namespace DesktopRules
