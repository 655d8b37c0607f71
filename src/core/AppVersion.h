#pragma once

#include <QByteArray>
#include <QString>

namespace AppVersion {

// The "User-Agent" header of the program's own requests: the catalog, the
// signing endpoint, wallpaper downloads and pictures (usage events go out
// as a browser's).
inline const QByteArray userAgent = QByteArrayLiteral("Qiro-macOS/1.0");

// This program's version ("1.0.0" unless the build says otherwise).
QString current();

// The version with any pre-release suffix dropped: split at every "-", empty
// pieces dropped, the first piece kept ("1.4.0-beta2" gives "1.4.0"); the text
// itself when no piece is left.
QString comparable(const QString &version);
QString comparableCurrent();

// Numeric text comparison: runs of digits compare by their numeric value,
// every other character by its code; when one text is a prefix of the other,
// the shorter is lower. "1.10.0" is above "1.9.2". Returns -1, 0 or 1.
int compare(const QString &a, const QString &b);

} // namespace AppVersion
