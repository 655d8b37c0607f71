/*
 * Encodes a list of QImages as HEVC stills and saves them as one file. One libheif context
 * collects the frames and one encoder serves them all; each frame is copied into a libheif image,
 * encoded and released before the next. The finished container goes through appendToBuffer into a
 * QByteArray, and only then to writeFileAtomically, so an encoding failure never reaches the
 * target path. Errors inside the loop are recorded rather than returned, so that the shared
 * clean-up still runs.
 */
#include "imaging/HeicWriter.h"

#include "core/AppPaths.h"

#include <QByteArray>

#include <libheif/heif.h>

#include <cstring>

namespace {

// libheif's write callback; userdata is the QByteArray given to heif_context_write. Appending
// keeps the result right however many pieces arrive.
heif_error appendToBuffer(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

QString message(const heif_error &e)
{
    return QString::fromUtf8(e.message ? e.message : "libheif error");
}

} // namespace

bool writeHeic(const QString &path, const QList<QImage> &frames, int quality, QString *error, HeicEncoding encoding)
{
    // Returns false so that callers can report and leave in one statement; the caller may pass no
    // error string.
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (frames.isEmpty())
        return fail(QStringLiteral("no frames to write"));

    heif_context *ctx = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_error err = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    if (err.code != heif_error_Ok) {
        heif_context_free(ctx);
        return fail(QStringLiteral("no HEVC encoder: %1").arg(message(err)));
    }
    heif_encoder_set_lossy_quality(encoder, qBound(0, quality, 100));
    // Encoders without the parameter keep their own default.
    if (encoding == HeicEncoding::Fast)
        heif_encoder_set_parameter_string(encoder, "preset", "fast");

    bool ok = true;
    QString failure;
    for (int i = 0; i < frames.size() && ok; ++i) {
        // HEVC in 4:2:0 wants even dimensions.
        QImage frame = frames[i].convertToFormat(QImage::Format_RGB888);
        // Clearing the lowest bit drops an odd last column or row: 1921x1081 is written as
        // 1920x1080. A side of 1 becomes 0 and is reported as empty.
        const int w = frame.width() & ~1, h = frame.height() & ~1;
        if (w <= 0 || h <= 0) {
            ok = false;
            failure = QStringLiteral("frame %1 is empty").arg(i);
            break;
        }
        heif_image *image = nullptr;
        heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, w, h, 8);
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Rows are copied singly because the strides can differ: QImage pads lines to four bytes,
        // so 10 pixels take 32 bytes, of which 30 are samples.
        for (int y = 0; y < h; ++y)
            std::memcpy(plane + qsizetype(y) * stride, frame.constScanLine(y), size_t(w) * 3);

        heif_image_handle *handle = nullptr;
        err = heif_context_encode_image(ctx, image, encoder, nullptr, &handle);
        // Released before the error check, so that both outcomes free it.
        heif_image_release(image);
        if (err.code != heif_error_Ok) {
            ok = false;
            failure = QStringLiteral("cannot encode frame %1: %2").arg(i).arg(message(err));
            break;
        }
        if (i == 0)
            heif_context_set_primary_image(ctx, handle);
        // Gives up only this reference; the encoded image stays in the context.
        heif_image_handle_release(handle);
    }
    heif_encoder_release(encoder);

    QByteArray bytes;
    if (ok) {
        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = appendToBuffer;
        err = heif_context_write(ctx, &writer, &bytes);
        if (err.code != heif_error_Ok) {
            ok = false;
            failure = QStringLiteral("cannot write HEIC: %1").arg(message(err));
        }
    }
    heif_context_free(ctx);
    if (!ok)
        return fail(failure);
    return writeFileAtomically(path, bytes, error);
}

QColor testFrameColor(int index)
{
    static const QColor palette[8] = {
        QColor(220, 40, 40),  QColor(40, 180, 60),  QColor(40, 70, 220),   QColor(230, 210, 40),
        QColor(40, 200, 210), QColor(200, 50, 190), QColor(240, 240, 240), QColor(90, 90, 90),
    };
    // C++ remainders keep the sign, hence the second step: -1 gives -1, then 7, the last colour.
    return palette[((index % 8) + 8) % 8];
}

bool writeTestHeic(const QString &path, int frames, QSize size, QString *error)
{
    // With a count of 0 or less the list stays empty and writeHeic reports the failure.
    QList<QImage> images;
    for (int i = 0; i < frames; ++i) {
        QImage image(size, QImage::Format_RGB888);
        image.fill(testFrameColor(i));
        images.append(image);
    }
    return writeHeic(path, images, 80, error);
}
