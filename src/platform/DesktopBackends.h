#pragma once

// The back-ends behind LinuxDesktopPictures, one per kind of desktop. Only
// LinuxDesktopPictures and the back-ends' own files include this header.

#include "core/QiroError.h"
#include "platform/DesktopPictures.h"
#include "platform/DesktopRecord.h"
#include "platform/ProgramRunner.h"

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Displays;

// What a back-end works with during one operation. The record is loaded
// before the operation and saved after it by LinuxDesktopPictures.
struct DesktopContext
{
    Displays &displays;
    const ProgramRunner &programs;
    QDBusConnection bus;
    // Where made files go (JPEG frames, composed and timed pictures).
    QString derivedFolder;
    DesktopRecord &record;
};

class DesktopBackend
{
public:
    virtual ~DesktopBackend() = default;

    virtual DesktopBackendKind kind() const = 0;
    virtual DesktopCapabilities capabilities() const = 0;

    // The desktop session whose pictures the record describes.
    virtual QString sessionKey(const QProcessEnvironment &environment) const;

    // Whether the desktop can be given this file as it is; otherwise it gets
    // a JPEG of the frame.
    virtual bool showsAsIs(const QString &file) const = 0;

    virtual bool followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays,
                                 const QList<DisplayInfo> &allDisplays) const;

    virtual QCoro::Task<std::optional<QiroError>> setPicture(DesktopContext &context, QList<DisplayInfo> displays,
                                                             QString file, int frame) = 0;
    virtual QCoro::Task<std::optional<QString>> currentPicture(DesktopContext &context, DisplayInfo display) = 0;
    virtual QCoro::Task<std::optional<QiroError>>
    setDynamicPicture(DesktopContext &context, QList<DisplayInfo> displays, DynamicDesktopPicture picture);

    // The file to give the desktop for `file`: the file itself when it can
    // show it, else a JPEG of the frame (made once, see jpegOfFrame).
    QCoro::Task<Result<QString>> shownFileFor(QString file, int frame, QString derivedFolder) const;

    // The files the desktop's pictures depend on by the record: each
    // display's file, what the desktop was given (and the target of a link),
    // the JPEG of a frame, a dynamic picture's stills and their JPEGs.
    // Back-ends add the made files they keep in the record's notes.
    virtual QStringList filesInUse(const DesktopRecord &record, const QString &derivedFolder) const;
};

// Back-ends that set each display on its own (Plasma, sway, X11, recording).
// setPicture gives the displays the file one by one and records each; the
// current picture is read from the desktop where it can be, mapped back to
// the file Qiro was given, else taken from the record.
class PerDisplayBackend : public DesktopBackend
{
public:
    QCoro::Task<std::optional<QiroError>> setPicture(DesktopContext &context, QList<DisplayInfo> displays, QString file,
                                                     int frame) override;
    QCoro::Task<std::optional<QString>> currentPicture(DesktopContext &context, DisplayInfo display) override;

    // One picture per display, set by a picture tool that reads PNG and JPEG.
    DesktopCapabilities capabilities() const override;
    bool showsAsIs(const QString &file) const override;

protected:
    struct ReadBack
    {
        bool ok = false;             // the desktop answered
        std::optional<QString> file; // the file it shows, if a file
    };

    // Gives one display `shown`; the path the desktop was given (`shown`,
    // or a link to it), which the record keeps.
    virtual QCoro::Task<Result<QString>> setOne(DesktopContext &context, DisplayInfo display, QString shown) = 0;
    virtual QCoro::Task<ReadBack> readOne(DesktopContext &context, DisplayInfo display);
};

std::unique_ptr<DesktopBackend> makeGnomeBackend(const QProcessEnvironment &environment);
std::unique_ptr<DesktopBackend> makePlasmaBackend();
std::unique_ptr<DesktopBackend> makeSwayBackend();
std::unique_ptr<DesktopBackend> makeX11Backend();
std::unique_ptr<DesktopBackend> makeRecordingBackend();

namespace DesktopFiles {

// A JPEG (quality 94) of one frame of a picture, made once in `folder` as
// "desktop-" + a key of the file's path, size and modification time + "-" +
// the frame + ".jpg" (the frame as asked, clamped only when decoding), written
// under a temporary name and renamed. Decoding runs off the main thread.
QCoro::Task<Result<QString>> jpegOfFrame(QString file, int frame, QString folder);

// The path jpegOfFrame() writes for a file's frame.
QString jpegOfFramePath(const QString &file, int frame, const QString &folder);

// A name for a made file: prefix + the first 16 hex digits of the SHA-256 of
// the key + suffix.
QString madeName(const QString &prefix, const QByteArray &key, const QString &suffix);

// One display's part of a composed picture: the file and frame to show.
struct PicturePart
{
    QRect geometry;
    QString file; // empty: black
    int frame = 0;
    bool required = false; // the picture being set: failing to read it fails the operation
};

// The picture of `canvas` (see DesktopRules::composePicture) at `scale`,
// made once per combination of canvas, files, frames, geometry and scale as
// "desktop-span-<key>.jpg" in `folder`; each part decoded off the main
// thread. A part that cannot be read stays black unless it is required.
QCoro::Task<Result<QString>> composedPicture(QRect canvas, QList<PicturePart> parts, qreal scale, QString folder);

// Whether a path names a picture composed by composedPicture().
bool isComposedPicture(const QString &path);

// The identity of a file's content for made names: path, size, modification
// time.
QByteArray fileKey(const QString &file);

} // namespace DesktopFiles
