/*
 * A pure text check that never touches the file system.
 */
#include "core/SafePath.h"

bool isSafePathComponent(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == QChar::Null)
            return false;
    }
    // Counted in encoded bytes: 100 Chinese characters of three bytes each make 300 and are
    // refused.
    return name.toUtf8().size() <= 255;
}
