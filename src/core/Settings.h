#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The user defaults: one JSON file per build flavour, read and written through
// QSettings with a JSON format so that numbers, booleans, lists and maps keep
// their types (an integer stays an integer, a one-element list stays a list).
//
// A Settings object is cheap: make one where it is used, on any thread. All
// objects of a process share QSettings' in-memory copy of the file, so a
// value written through one is seen at once through every other; the file is
// rewritten atomically when the writing object goes away.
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
    void sync();

    // A text value, or an empty text when the key is absent or not a text.
    QString string(const QString &key) const;

    // The JSON format registered with QSettings.
    static QSettings::Format jsonFormat();
    // $XDG_CONFIG_HOME/qiro/<application id>.json
    static QString filePath();

private:
    std::unique_ptr<QSettings> m_settings;
};
