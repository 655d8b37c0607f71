#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The user defaults: one JSON object in one file per build flavour. Numbers,
// booleans, lists and maps keep their types (an integer stays an integer, a
// one-element list stays a list).
//
// A Settings object is cheap: make one where it is used, on any thread. All
// objects of a process share one copy of the values, so a value written
// through one is seen at once through every other; a read sees what other
// programs stored, because the file is read again when it changed on disk.
//
// Changes are stored when the object that made them goes away (or at sync(),
// or when the outermost Batch ends). Storing takes the lock file beside the
// settings file (<file>.lock, shared by every program that stores settings),
// reads the file as it is now, applies only the keys this process changed or
// removed and replaces the file atomically. A store that changes nothing
// leaves the file alone. The temporary file of a store that a crash cut
// short is removed when a process first uses the file (unless another
// program holds the lock at that moment).
//
// A file that is not a JSON object (damaged, truncated, empty) is moved aside
// unchanged to <file>.bad-<yyyyMMdd-HHmmss> before anything is written, the
// values start empty and the notice handler is told where the file went. A
// file that cannot be read (a folder at its path, no permission) is never
// replaced: reads find no values, storing fails and the notice handler is
// told once.
class Settings
{
public:
    Settings();
    ~Settings();
    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    QVariant value(const QString &key, const QVariant &defaultValue = {}) const;
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    void remove(const QString &key);
    QStringList keys() const;
    // Stores this process's changes now, even inside a Batch. False when they
    // could not be stored (lastError() says why); they are kept and stored
    // with the next write.
    bool sync();

    // A text value, or an empty text when the key is absent or not a text.
    QString string(const QString &key) const;

    // $XDG_CONFIG_HOME/qiro/<application id>.json
    static QString filePath();

    // Why the settings file could not be read or the last changes could not
    // be stored; empty when the last read and the last store succeeded.
    static QString lastError();

    // Changes made while a Batch exists (on any thread) are stored once, when
    // the outermost Batch ends.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

    // Receives a message for the user, in the interface language, each time
    // the settings file was moved aside, and once when it cannot be read. Messages from before a handler was
    // set are delivered when it is set. The handler runs on the thread that
    // found the damage; an empty handler stops the delivery.
    using NoticeHandler = std::function<void(const QString &message)>;
    static void setNoticeHandler(NoticeHandler handler);
    // The message for a file moved aside to `movedTo`.
    static QString movedAsideMessage(const QString &movedTo);
    // The message for a file that cannot be read (told once, until it can be
    // read again).
    static QString unreadableMessage(const QString &path);

private:
    QString m_path;
};
