#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The pictures a running preview will put back, kept on disk as well as in
// memory: <state home>/qiro/preview-<application id>.json, written
// atomically before the preview's first picture is set and removed once the
// pictures went back (or the preview was kept or replaced by an apply). When
// the program is killed during a preview (a crash, kill -9, a lost session),
// the file stays; the next Qiro of this build finds it and puts the pictures
// back.
//
// The file names the process that wrote it (its id and start time), so a
// preview running in another process is never taken for one left over.
// An apply from any program removes it (drop()): a preview that finds its
// file gone puts nothing back and sets no further picture.
namespace PreviewSnapshot {

QString filePath();

// Writes the pictures (by screen number) for this process; false with the
// reason when it could not.
bool save(const QMap<quint32, QString> &saved, QString *error = nullptr);

// The pictures of a preview whose process is gone; none when there is no
// such file (or it cannot be read: it is then removed).
std::optional<QMap<quint32, QString>> leftOver();

// Removes the file when it is this process's or its process is gone.
void remove();

// Whether the file written by this process is still there: an apply in any
// program (drop()) takes it away, and with it the preview's right to put
// its pictures back.
bool isHeldHere();

// What an apply does, in whichever program and build it runs: the pictures
// a preview would put back are older than the apply's, so every preview's
// file goes, also that of a preview running in another program.
void drop();

} // namespace PreviewSnapshot
