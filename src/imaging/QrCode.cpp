/*
 * Turns a text into a QR code and draws that code as a greyscale picture. encode() copies the
 * library's symbol into a Modules value, and picture() scales that value up by a whole factor and
 * centres it. Both give no value instead of a partial result.
 */
#include "imaging/QrCode.h"

#include <qrencode.h>

#include <memory>

namespace QrCode {

std::optional<Modules> encode(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // NULL: too long for any version (or out of memory).
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    Modules modules;
    modules.width = code->width;
    const qsizetype count = qsizetype(code->width) * code->width;
    // The library's data holds width x width bytes row by row, the order that isDark() indexes.
    modules.dark.resize(count);
    // Bit 0 of each byte: dark; the other bits tell what the module is for.
    for (qsizetype i = 0; i < count; ++i)
        modules.dark[i] = (code->data[i] & 1) != 0;
    return modules;
}

std::optional<QImage> picture(const QString &text, int side)
{
    const std::optional<Modules> modules = encode(text);
    if (!modules)
        return std::nullopt;
    // Whole division: 25 modules in 176 pixels give 176 / 29 = 6 pixels each, and the origin is
    // (176 - 150) / 2 = 13.
    const int unit = side / (modules->width + 2 * quietModules);
    if (unit < 1)
        return std::nullopt;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    const int origin = (side - unit * modules->width) / 2;
    for (int y = 0; y < modules->width; ++y) {
        for (int x = 0; x < modules->width; ++x) {
            if (!modules->isDark(x, y))
                continue;
            for (int py = 0; py < unit; ++py) {
                uchar *line = image.scanLine(origin + y * unit + py);
                std::fill_n(line + origin + x * unit, unit, uchar(0));
            }
        }
    }
    return image;
}

} // namespace QrCode
