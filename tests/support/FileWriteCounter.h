#pragma once

#include <QString>

// Counts the versions of one file put in place, as the system reports them
// (inotify on its folder): each file created, linked or renamed onto its
// name, by any process. An atomic write (QSaveFile, writeFileAtomically) is
// one; writes into an open file are not counted. Events are counted from the
// counter's creation.
class FileWriteCounter
{
public:
    explicit FileWriteCounter(const QString &path);
    ~FileWriteCounter();
    FileWriteCounter(const FileWriteCounter &) = delete;
    FileWriteCounter &operator=(const FileWriteCounter &) = delete;

    // The versions put in place so far.
    int count();

private:
    int m_fd = -1;
    QString m_name;
    int m_count = 0;
};
