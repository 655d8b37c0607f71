#pragma once

#include "core/QiroError.h"

#include <QString>

// File-system failures as the platform's file errors: the domain
// "NSCocoaErrorDomain" with its codes, and fixed Chinese and English
// descriptions that never name the file. Chosen in the interface language of
// the moment the error is made.
namespace FileError {

inline const QString domain = QStringLiteral("NSCocoaErrorDomain");

enum Code : int {
    readUnknown = 256,
    readNoPermission = 257,
    readNoSuchFile = 260,
    writeUnknown = 512,
    writeNoPermission = 513,
    writeOutOfSpace = 640,
};

QiroError make(int code);

// The error for a failed read or write with the system's errno value.
QiroError fromErrno(int errnoValue, bool writing);

} // namespace FileError
