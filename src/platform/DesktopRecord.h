#pragma once

#include "platform/DesktopPictures.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// What Qiro last set on each display, so that a desktop that cannot be asked
// (sway, plain X11) still answers which picture a display shows, and so that
// a desktop that can be asked answers with the file Qiro was given rather
// than the JPEG or composed picture it made of it.
//
// It is one small JSON file, <state home>/qiro/desktop-pictures.json
// ($XDG_STATE_HOME, else ~/.local/state), shared by the release and the
// development build: it describes the one desktop they both set, so each sees
// when the other changed a picture. It is not kept in the settings, whose
// file belongs to one build and holds the user's choices, not the state of
// the desktop. Entries belong to one back-end and desktop session; those of
// another are ignored (after a new login the desktop starts from its own
// configuration again). Written atomically.
class DesktopRecord
{
public:
    struct Entry
    {
        // What was handed over: the picture file (and its frame), or the
        // dynamic picture's source.
        QString file;
        int frame = 0;
        // What the desktop was given: the file itself, a JPEG of its frame,
        // a composed or timed picture.
        QString shown;
        // For a dynamic picture: its stills (to compose a still of the
        // moment when another display gets its own picture).
        std::optional<DynamicDesktopPicture> dynamic;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // The record file.
    static QString filePath();

    // The record of this back-end and session (empty when the file holds
    // another one, is missing or cannot be read). A file that is damaged (not
    // a JSON object, cut short, far too large) is moved aside to
    // desktop-pictures.json.bad-<yyyyMMdd-HHmmss> and `movedAsideTo` names
    // where; one that cannot be read (not a regular file, no permission) is
    // left as it is, `problem` says why, and save() refuses to replace it.
    static DesktopRecord load(const QString &session);
    // Writes the record; false when it could not be written (or must not be:
    // see `problem`).
    bool save() const;

    // The message for a damaged record moved aside to `movedTo`, and for one
    // that cannot be read, in the interface language of the moment.
    static QString movedAsideMessage(const QString &movedTo);
    static QString unreadableMessage(const QString &why);

    QString session;
    // By display connector.
    QMap<QString, Entry> displays;
    // The back-end's own notes (GNOME: the user's settings from before Qiro
    // first changed them, and the composed picture in use). Kept across
    // sessions of the same back-end.
    QJsonObject notes;

    // Where a damaged file was moved by load(); empty when it was not.
    QString movedAsideTo;
    // Why the file could not be read (unreadableMessage), when it exists
    // but is not a regular file or may not be read.
    std::optional<QString> problem;
};
