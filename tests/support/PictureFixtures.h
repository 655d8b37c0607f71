/*
 * Builds a TIFF in memory, page by page: pixels, bit depths, then the directory that points back
 * to both. Directories form a chain, each one's offset patched into the link left by the one
 * before.
 */
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QSize>
#include <QtEndian>

// Picture files that Qt cannot write, made byte by byte for tests.

// An uncompressed little-endian TIFF with one RGB page per entry.
inline QByteArray multiPageTiff(const QList<QPair<QSize, QColor>> &pages)
{
    // The explicit length keeps the zero bytes; the last four are the link to the first directory.
    QByteArray out("II*\0\0\0\0\0", 8);
    auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto patch32 = [&](qsizetype at, quint32 v) { qToLittleEndian(v, out.data() + at); };
    qsizetype linkAt = 4;
    for (const auto &[size, colour] : pages) {
        const quint32 pixels = quint32(out.size());
        for (int i = 0; i < size.width() * size.height(); ++i) {
            out.append(char(colour.red()));
            out.append(char(colour.green()));
            out.append(char(colour.blue()));
        }
        const quint32 bits = quint32(out.size());
        put16(8);
        put16(8);
        put16(8);
        // Directories must start on an even offset. A first page of 2x1 has pixels at 8, depths at
        // 14 and its directory at 20, with no padding.
        if (out.size() % 2)
            out.append('\0');
        patch32(linkAt, quint32(out.size()));
        // Must equal the number of entry() calls below, which stay in ascending tag order as TIFF
        // requires.
        const quint16 entries = 10;
        put16(entries);
        auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
            put16(tag);
            put16(type);
            put32(count);
            // A single short sits in the first two bytes of the four-byte value field.
            if (type == 3 && count == 1) {
                put16(quint16(value));
                put16(0);
            } else
                put32(value);
        };
        entry(256, 4, 1, quint32(size.width()));
        entry(257, 4, 1, quint32(size.height()));
        // Three shorts take six bytes, too many for the field, so it holds their offset.
        entry(258, 3, 3, bits);
        entry(259, 3, 1, 1);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, pixels);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, quint32(size.height()));
        entry(279, 4, 1, quint32(size.width() * size.height() * 3));
        entry(284, 3, 1, 1);
        linkAt = out.size();
        put32(0);
    }
    return out;
}
