#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

// Stored texts of an enumeration, in declaration order.
//
// Each enumeration specialises EnumTable with a `cases` array of
// {enumerator, raw text} pairs; rawValue(), fromRawValue() and allCases()
// are then available for it. The raw texts are what is stored and sent.
template <typename E>
struct EnumTable;

template <typename E>
QString rawValue(E value)
{
    for (const auto &[e, text] : EnumTable<E>::cases) {
        if (e == value)
            return QString::fromUtf8(text);
    }
    return {};
}

template <typename E>
std::optional<E> fromRawValue(QStringView text)
{
    for (const auto &[e, raw] : EnumTable<E>::cases) {
        if (text == QString::fromUtf8(raw))
            return e;
    }
    return std::nullopt;
}

template <typename E>
QList<E> allCases()
{
    QList<E> out;
    out.reserve(qsizetype(EnumTable<E>::cases.size()));
    for (const auto &entry : EnumTable<E>::cases)
        out.append(entry.first);
    return out;
}

// Enumerations with a table hash by their value, so they can be keys of
// QHash and members of QSet. Equal cases hash equally.
// clang-format off
template <typename E>
    requires std::is_enum_v<E> && requires { EnumTable<E>::cases; }
// clang-format on
constexpr size_t qHash(E value, size_t seed = 0) noexcept
{
    return qHash(static_cast<std::underlying_type_t<E>>(value), seed);
}
