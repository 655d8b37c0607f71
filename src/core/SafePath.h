#pragma once

#include <QString>

// Whether a text from outside (a catalog id, an imported picture's file name)
// can be used as one file or folder name inside our own folders: not empty,
// not "." or "..", no "/", "\" or NUL, and at most 255 bytes in UTF-8.
// Paths built from outside texts are refused when this says no.
bool isSafePathComponent(const QString &name);
