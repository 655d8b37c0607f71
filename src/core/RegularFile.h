#pragma once

#include "core/QiroError.h"

#include <QByteArray>
#include <QString>

// Reading a small file of our own (an index, a record, a catalog document)
// that something else may have replaced: only a regular file is read (a
// link is followed to what it names), never a folder, a pipe or a device,
// and never more than a given number of bytes. Opening never waits for a
// writer, so a pipe in the file's place cannot stall the program.
//
// Failures are file errors (domain "NSCocoaErrorDomain") whose description,
// in the interface language of the moment, says why without naming the file.
namespace RegularFile {

inline const QString domain = QStringLiteral("NSCocoaErrorDomain");

enum Code : int {
    unreadable = 256,   // not a regular file, or the system could not read it
    noPermission = 257, // the file may not be read
    absent = 260,       // nothing at the path
    tooLarge = 263,     // more bytes than allowed
};

// True for the error of a file that does not exist.
bool isAbsent(const QiroError &error);

} // namespace RegularFile

// The whole content of the regular file at `path` when it holds at most
// `maxBytes` bytes.
Result<QByteArray> readRegularFile(const QString &path, qint64 maxBytes);
