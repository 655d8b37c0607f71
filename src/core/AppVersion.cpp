/*
 * Supplies the build's version text and orders versions without parsing them into parts. The
 * comparison walks both texts in step, taking digit runs as numbers and other characters singly.
 * It does not strip suffixes itself; callers who want that pass texts through comparable first.
 */
#include "core/AppVersion.h"

#include <QStringList>

namespace AppVersion {

QString current()
{
    const QString version = QStringLiteral(QIRO_VERSION);
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

QString comparable(const QString &version)
{
    // Dropping empty pieces means "-beta" gives "beta", while "--" leaves no piece and comes back
    // unchanged.
    const QStringList pieces = version.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? version : pieces.first();
}

QString comparableCurrent()
{
    return comparable(current());
}

int compare(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare the runs by value: without leading zeros, the longer
            // run is larger, equal lengths compare digit by digit.
            qsizetype si = i, sj = j;
            // The last digit is always kept, so "000" is reduced to "0" and not to nothing. Runs
            // are never converted to integers and cannot overflow.
            while (si + 1 < ei && a[si] == QLatin1Char('0'))
                ++si;
            while (sj + 1 < ej && b[sj] == QLatin1Char('0'))
                ++sj;
            const qsizetype li = ei - si, lj = ej - sj;
            // For "1.10.0" and "1.9.2" the second runs have lengths 2 and 1, so the answer is 1.
            if (li != lj)
                return li < lj ? -1 : 1;
            for (qsizetype k = 0; k < li; ++k) {
                if (a[si + k] != b[sj + k])
                    return a[si + k] < b[sj + k] ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything compared so far was equal in value. Texts may still differ when 0 is returned, as
    // "1.0" and "1.00" do.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace AppVersion
