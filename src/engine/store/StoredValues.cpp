/*
 * Turns loosely typed QVariants into the exact types the store works with. The strict readers
 * compare the stored type id before converting, because QVariant's own conversions would quietly
 * turn a number into a text. The lenient ones, integer, boolean and number, test Bool first, then
 * the numeric types, then parse texts with the helpers at the top, and so give a result for every
 * input. weeklyPlan and anchor work on values those readers have already unpacked, and check
 * ranges and meaning rather than types.
 */
#include "engine/store/StoredValues.h"

#include <QLocale>
#include <QRegularExpression>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace StoredValues {

namespace {

// Bool is deliberately not a number type here, so callers that accept it test for it separately.
bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

// Casting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast. In range, -2.7 becomes -2.
qint64 saturate(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double top = 9223372036854775807.0; // rounds to 2^63
    // The comparison includes equality because 2^63 itself is one more than qint64 can hold.
    if (value >= top)
        return std::numeric_limits<qint64>::max();
    if (value <= -top)
        return std::numeric_limits<qint64>::min();
    return qint64(value); // towards zero
}

// Skips blanks, takes one optional sign and stops at the first non-digit: "  -42abc" gives -42,
// "3.9" gives 3 and "abc" gives 0.
qint64 leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    bool overflow = false;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const int digit = text.at(i).unicode() - '0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // 922337203685477580, a next digit of 7 still fits and gives the maximum, while 8 sets the
        // flag.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // The lowest qint64 also arrives here, as its magnitude is one above the maximum; the
    // saturated result is then exact.
    if (overflow)
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -value : value;
}

// The pattern takes the longest numeric start: "1.5e3x" gives 1500, ".5" gives 0.5, and "1e" gives
// 1 because an exponent needs digits. Words such as "inf" do not match and give 0.
double leadingNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // The C locale keeps the dot as decimal point whatever the user's locale is.
    const double value = QLocale::c().toDouble(match.captured(1), &ok);
    if (ok)
        return value;
    // Out of range: the sign tells which way.
    return match.captured(1).startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
}

} // namespace

std::optional<QString> text(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> textOrNumber(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::QString)
        return value.toString();
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isFloatType(type)) {
        // Below 1e15 a whole double converts to qint64 exactly, so 5.0 becomes "5". Fractions and
        // larger values get the shortest text that reads back as the same double.
        const double d = value.toDouble();
        // Whole numbers are written without a fraction.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
    }
    if (isNumberType(type))
        return value.toString();
    return std::nullopt;
}

// One element of another type rejects the whole array instead of being dropped. An empty array is
// a valid result, distinct from no value.
std::optional<QStringList> textArray(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    const QVariantList list = value.toList();
    out.reserve(list.size());
    for (const QVariant &element : list) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

std::optional<QMap<QString, QString>> textDictionary(const QVariant &value)
{
    QMap<QString, QString> out;
    // Returns false at the first value that is not a text, which makes both loops below give up
    // the whole dictionary.
    const auto take = [&out](const QString &key, const QVariant &element) {
        if (element.typeId() != QMetaType::QString)
            return false;
        out.insert(key, element.toString());
        return true;
    };
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!take(it.key(), it.value()))
                return std::nullopt;
        }
        return out;
    }
    if (value.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it) {
            if (!take(it.key(), it.value()))
                return std::nullopt;
        }
        return out;
    }
    return std::nullopt;
}

qint64 integer(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isFloatType(type))
        return saturate(value.toDouble());
    // Unsigned 64-bit values are compared while still unsigned; converting first would turn those
    // above the signed maximum negative.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(u);
    }
    if (isNumberType(type))
        return value.toLongLong();
    if (type == QMetaType::QString)
        return leadingInteger(value.toString());
    return 0;
}

// Texts are judged by one character, not by their numeric value: "-007" is true through the 7, but
// "0.5" is false because the dot follows the skipped zero, although the number 0.5 is true.
bool boolean(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool();
    if (isFloatType(type))
        return value.toDouble() != 0; // NaN counts as not 0
    if (isNumberType(type))
        return integer(value) != 0;
    if (type != QMetaType::QString)
        return false;
    const QString s = value.toString();
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    while (i < s.size() && s.at(i) == QLatin1Char('0'))
        ++i;
    // Nothing is left after blanks, sign and zeros, as with "" or "000".
    if (i >= s.size())
        return false;
    const QChar c = s.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
           || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

double number(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (isNumberType(type))
        return value.toDouble();
    if (type == QMetaType::QString)
        return leadingNumber(value.toString());
    return 0;
}

QMap<RotationWeekday, QString> weeklyPlan(const QMap<QString, QString> &stored)
{
    // Needed besides toLongLong, which would also accept a key with blanks around the number, such
    // as " 3".
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    QMap<RotationWeekday, QString> plan;
    // Different keys can name one day. The map runs in ascending key order and insert overwrites,
    // so of "+3", "03" and "3" the last one, "3", wins.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (it.value().isEmpty() || !decimal.match(it.key()).hasMatch())
            continue;
        bool ok = false;
        const qint64 number = it.key().toLongLong(&ok);
        // The pattern sets no length limit, so a key can still be too large for 64 bits.
        if (!ok)
            continue;
        if (const auto day = RotationWeekdays::fromCalendarNumber(number))
            plan.insert(*day, it.value());
    }
    return plan;
}

std::optional<QDateTime> anchor(double seconds, const QTimeZone &zone)
{
    // About 292 million years either way fits in milliseconds.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 9.0e12)
        return std::nullopt;
    // The limit above keeps the product at 9.0e15 or less, well within qint64. Rounding matters
    // because 1.005 * 1000 comes out just under 1005, and truncating would lose a millisecond.
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), zone);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace StoredValues
