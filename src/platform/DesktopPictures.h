#pragma once

#include "core/EnumTable.h"
#include "core/QiroError.h"
#include "platform/Displays.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The desktop programs whose wallpaper Qiro can set.
enum class DesktopBackendKind {
    gnome,     // GNOME, Budgie, Unity, Cinnamon: gsettings, one picture for all displays
    plasma,    // KDE Plasma: its scripting interface over D-Bus
    sway,      // sway: swaymsg output NAME bg FILE fill
    x11,       // a plain X11 session without a desktop of its own: xwallpaper
    recording, // no desktop: records what it is given (checks and tests)
};

template <>
struct EnumTable<DesktopBackendKind>
{
    static constexpr std::array<std::pair<DesktopBackendKind, const char *>, 5> cases{{
        {DesktopBackendKind::gnome, "gnome"},
        {DesktopBackendKind::plasma, "plasma"},
        {DesktopBackendKind::sway, "sway"},
        {DesktopBackendKind::x11, "x11"},
        {DesktopBackendKind::recording, "recording"},
    }};
};

// What a desktop can do with pictures.
struct DesktopCapabilities
{
    // Each display keeps a picture of its own. (GNOME shows one picture on
    // all displays; different pictures are composed into one that spans
    // them, so this is true there too.)
    bool perDisplay = false;
    // The desktop tells which picture a display shows. Where it cannot, the
    // layer reports what it set itself.
    bool readsBack = false;
    // HEIC files are shown as they are. Where not, the layer shows a JPEG of
    // the frame asked for.
    bool showsHeic = false;
    // setDynamicPicture() is accepted for a solar wallpaper (the desktop
    // changes the picture with the hour by itself) ...
    bool followsDay = false;
    // ... and for an appearance wallpaper (light and dark by itself).
    bool followsAppearance = false;

    friend bool operator==(const DesktopCapabilities &, const DesktopCapabilities &) = default;
};

// A wallpaper whose picture changes by itself, as handed to a desktop that
// can follow it (see DesktopPictures::setDynamicPicture).
struct DynamicDesktopPicture
{
    enum class Kind {
        solar,      // one still per stage, each shown from its hour to the next stage's hour
        appearance, // a light and a dark still
    };

    struct Still
    {
        // A picture file; for a multi-frame HEIC, `frame` says which frame.
        QString file;
        int frame = 0;
        // Solar: the hour of the day (0 <= hour < 24, fractions allowed)
        // from which the still is shown. Unused for appearance.
        double hour = 0;

        friend bool operator==(const Still &, const Still &) = default;
    };

    Kind kind = Kind::solar;
    // The wallpaper's own file (the dynamic HEIC). currentPicture() reports
    // it for the displays that show this picture.
    QString source;
    // Solar: the stages' stills in catalog order. Appearance: the light
    // still, then the dark still.
    QList<Still> stills;

    friend bool operator==(const DynamicDesktopPicture &, const DynamicDesktopPicture &) = default;
};

// Sets and reads the desktop picture of each display, always scaled to fill
// the display with the overflow cut off.
//
// Every operation is asynchronous (desktop tools run as processes, D-Bus
// calls wait for their reply) and they run one at a time in the order they
// were called. Files are absolute paths. All calls on the main thread.
class DesktopPictures : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The back-end's name ("gnome", "plasma", "sway", "x11", "recording"),
    // or "none" when this session has no desktop Qiro can set.
    virtual QString backendName() const = 0;
    virtual DesktopCapabilities capabilities() const = 0;

    // Sets `file` as the picture of each display of `displays`, in order.
    // Where the desktop cannot show the file as it is (HEIC), it shows a JPEG
    // of `frame` (clamped to the file's frames); a file shown as it is shows
    // its first frame. On the first failure the error is returned at once: the
    // displays before it keep the new picture, those after it are not
    // touched. An empty list sets nothing and succeeds.
    //
    // Give all displays that get the same picture in one call: on GNOME that
    // is one change of the desktop instead of one composed picture per call.
    virtual QCoro::Task<std::optional<QiroError>> setPicture(QList<DisplayInfo> displays, QString file,
                                                             int frame = 0) = 0;

    // The picture `display` shows now, as the file that was handed to
    // setPicture() or setDynamicPicture() (the dynamic file's `source`) when
    // it is still the one shown, else the desktop's own file. Nothing when it
    // is not known (the desktop cannot be read and nothing was set by Qiro
    // in this session, or the desktop shows something that is not a file).
    virtual QCoro::Task<std::optional<QString>> currentPicture(DisplayInfo display) = 0;

    // Whether the desktop can follow a picture of this kind by itself on
    // exactly these displays. When not, the caller keeps the picture current
    // itself with setPicture() (the still of the stage, or of the appearance).
    virtual bool followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays) const = 0;

    // Hands a dynamic picture to the desktop, which then changes it by itself
    // (also while Qiro is not running). Fails with the error
    // DesktopError::cannotFollow when followsByItself() says no, and like
    // setPicture() otherwise.
    virtual QCoro::Task<std::optional<QiroError>> setDynamicPicture(QList<DisplayInfo> displays,
                                                                    DynamicDesktopPicture picture) = 0;

    // The files the displays' pictures depend on now, as far as Qiro set
    // them: each display's file and what the desktop was given of it (a JPEG
    // of a frame, a composed picture, a timed background and its stills, a
    // link with a plain name), as absolute paths. Whoever removes made or
    // downloaded files keeps these: a desktop reads its picture file again
    // when it redraws.
    virtual QStringList filesInUse() const = 0;

    // The folder for the files the layer makes itself (JPEG frames for
    // desktops that cannot show HEIC, composed and timed pictures). The
    // wallpaper store passes its "extracted" folder; until then
    // <Application Support>/extracted.
    virtual void setDerivedFilesFolder(const QString &folder) = 0;

Q_SIGNALS:
    // A message for the user about the layer's own files (its record of
    // what it set was damaged and moved aside), in the interface language.
    void noticed(const QString &message);
};

// The desktop-picture layer's errors: domain "Qiro.Desktop", a code below and
// a description in the interface language of the moment.
namespace DesktopError {

enum Code {
    noDesktop = 1,      // no back-end for this session
    toolMissing = 2,    // a desktop program is not installed
    toolFailed = 3,     // a desktop program or call failed
    displayMissing = 4, // the display is not connected (or not known to the desktop)
    badPicture = 5,     // the picture cannot be read or converted
    notKept = 6,        // the desktop did not keep the new setting
    cannotFollow = 7,   // the desktop cannot follow this dynamic picture by itself
};

QiroError make(Code code, const QString &detail = {});

} // namespace DesktopError
