/*
 * Encodes a picture to JPEG in memory through Qt's writer; saving to a path reuses that encoder
 * and passes on only finished bytes.
 */
#include "imaging/JpegWriter.h"

#include "core/AppPaths.h"

#include <QBuffer>
#include <QImageWriter>

QByteArray encodeJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Clamped, so -1 gives quality 0 rather than Qt's default, and 130 gives 100.
    writer.setQuality(qBound(0, quality, 100));
    // JPEG has no alpha: flatten onto black as the desktop would show it.
    if (!writer.write(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image))
        return {};
    return bytes;
}

bool writeJpeg(const QImage &image, const QString &path, int quality, QString *error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("no picture to write");
        return false;
    }
    // Encoding finishes before the path is used, so a failed encode leaves an existing file
    // untouched.
    const QByteArray bytes = encodeJpeg(image, quality);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("JPEG encoding failed");
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}
