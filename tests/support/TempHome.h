#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// A throw-away home: HOME and the XDG config, data, cache and state folders
// point into a fresh temporary folder for the object's lifetime, so settings,
// the Application Support folder and caches start empty. The previous values
// come back on destruction.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome &) = delete;
    TempHome &operator=(const TempHome &) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QHash<QByteArray, QByteArray> m_saved;
};

// Stores the values in the settings file (of the current home) and writes it.
void seedSettings(const QVariantMap &values);
