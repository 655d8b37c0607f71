#pragma once

#include <QImage>
#include <QString>

#include <optional>

// QR codes of texts (libqrencode): UTF-8 bytes in 8-bit mode, error
// correction level M, the smallest version that holds them.
namespace QrCode {

// The side of the picture the social sheet shows and qiro-tool writes.
inline constexpr int pictureSide = 176;
// Modules of light border kept at least on every side.
inline constexpr int quietModules = 2;

// The modules of a text's code, row by row (true: dark), with its width;
// none for an empty text or one too long for any version.
struct Modules
{
    int width = 0;
    QList<bool> dark;
    bool isDark(int x, int y) const { return dark[y * width + x]; }
};
std::optional<Modules> encode(const QString &text);

// The code of a text as a side x side picture: black modules of whole pixels
// (the largest size that still leaves the quiet zone), unsmoothed, centred
// on white. None for an empty text, one too long to encode, or one whose
// code does not fit.
std::optional<QImage> picture(const QString &text, int side = pictureSide);

} // namespace QrCode
