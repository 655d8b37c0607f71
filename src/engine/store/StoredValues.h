#pragma once

#include "core/Settings.h"
#include "models/ModelEnums.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <optional>

// Reading and writing settings values the way the wallpaper store keeps them.
//
// Text, array and dictionary values are taken only when they have that type
// (an array only when every element is a text, a dictionary only when every
// value is a text). Numbers and Booleans are read whatever was stored, by
// the usual conversion: numbers, Booleans and texts that start with a number
// give that number; anything else reads as 0 or false.
namespace StoredValues {

// A stored text; nothing for any other type.
std::optional<QString> text(const QVariant &value);
// A text, or a number or Boolean written as text; nothing for other types.
std::optional<QString> textOrNumber(const QVariant &value);
// An array of texts; nothing when it is no array or holds anything else.
std::optional<QStringList> textArray(const QVariant &value);
// A dictionary whose values are all texts; nothing otherwise.
std::optional<QMap<QString, QString>> textDictionary(const QVariant &value);

// The integer a value stands for: integers as they are, fractions towards
// zero, Booleans 1 or 0, texts by their leading decimal number ("42abc" 42);
// 0 for everything else. Out-of-range values saturate.
qint64 integer(const QVariant &value);
// The Boolean a value stands for: numbers when not 0; texts when their
// first character after blanks, a sign and leading zeros is one of
// Y y T t 1-9; false for everything else.
bool boolean(const QVariant &value);
// The number a value stands for: numbers as they are, Booleans 1 or 0, texts
// by their leading decimal number; 0 for everything else.
double number(const QVariant &value);

// The weekly plan from its stored dictionary: an entry counts when its key is
// a decimal integer from 1 to 7 and its id is not empty.
QMap<RotationWeekday, QString> weeklyPlan(const QMap<QString, QString> &stored);

// The rotation anchor from its stored seconds since 1970: a finite number
// above 0 that a date can hold; anything else is no anchor.
std::optional<QDateTime> anchor(double seconds, const QTimeZone &zone);

// A stored enumeration: a text that is one of its raw values.
template <typename E>
std::optional<E> enumeration(const QVariant &value)
{
    const std::optional<QString> raw = text(value);
    return raw ? fromRawValue<E>(*raw) : std::nullopt;
}

// Writes the value under its key, or removes the key when there is none.
template <typename T>
void storeOrRemove(const QString &key, const std::optional<T> &value)
{
    Settings settings;
    if (value)
        settings.setValue(key, QVariant::fromValue(*value));
    else if (settings.contains(key))
        settings.remove(key);
}

} // namespace StoredValues
