#include "imaging/ImageSource.h"

#include "imaging/HeifPointers.h"
#include "imaging/HeifStillDecoder.h"
#include "imaging/JpegPlanes.h"
#include "imaging/JpegWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>

namespace {

QString heifMessage(const heif_error &error)
{
    return QString::fromUtf8(error.message ? error.message : "unknown libheif error");
}

Result<HeifContextPtr> openHeif(const QString &path)
{
    HeifContextPtr ctx(heif_context_alloc());
    const heif_error err = heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr);
    if (err.code != heif_error_Ok)
        return imageError(QStringLiteral("cannot read HEIC file: %1").arg(heifMessage(err)));
    return ctx;
}

QList<heif_item_id> topLevelIds(heif_context *ctx)
{
    const int count = heif_context_get_number_of_top_level_images(ctx);
    QList<heif_item_id> ids(qMax(count, 0));
    if (count > 0)
        heif_context_get_list_of_top_level_image_IDs(ctx, ids.data(), count);
    return ids;
}

// Averages each k x k block of 8-bit RGB pixels into one pixel (the blocks
// at the right and bottom edges may be smaller).
QImage boxReduced(const uint8_t *data, int width, int height, int stride, int k)
{
    const int outWidth = (width + k - 1) / k, outHeight = (height + k - 1) / k;
    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    QList<quint32> sums(qsizetype(outWidth) * 3);
    for (int oy = 0; oy < outHeight; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        const int y0 = oy * k, y1 = qMin(height, y0 + k);
        for (int y = y0; y < y1; ++y) {
            const uint8_t *pixel = data + qsizetype(y) * stride;
            quint32 *sum = sums.data();
            for (int ox = 0; ox < outWidth; ++ox, sum += 3) {
                const int columns = qMin(k, width - ox * k);
                for (int c = 0; c < columns; ++c, pixel += 3) {
                    sum[0] += pixel[0];
                    sum[1] += pixel[1];
                    sum[2] += pixel[2];
                }
            }
        }
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(oy));
        const quint32 rows = quint32(y1 - y0);
        for (int ox = 0; ox < outWidth; ++ox) {
            const quint32 count = rows * quint32(qMin(k, width - ox * k));
            const quint32 *sum = sums.constData() + qsizetype(ox) * 3;
            line[ox] = qRgb(int(sum[0] / count), int(sum[1] / count), int(sum[2] / count));
        }
    }
    return out;
}

// One top-level image decoded by libheif to interleaved 8-bit RGB(A). The
// pixels belong to libheif and live as long as this value.
struct HeifPixels
{
    HeifImagePtr image;
    int width = 0;
    int height = 0;
    int stride = 0;
    const uint8_t *data = nullptr;
    bool alpha = false;

    // The pixels as a picture without a copy: valid while this value lives.
    QImage view() const
    {
        return QImage(data, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    }
};

// One top-level image of an opened file, not decoded yet.
struct HeifFrame
{
    HeifContextPtr context;
    HeifHandlePtr handle;
};

Result<HeifFrame> openHeifFrame(const QString &path, int index)
{
    auto ctx = openHeif(path);
    if (!ctx)
        return ctx.error();
    const QList<heif_item_id> ids = topLevelIds(ctx->get());
    if (ids.isEmpty())
        return imageError(QStringLiteral("the picture has no frames"), ImageErrorCode::noFrames);
    if (index < 0 || index >= ids.size())
        return imageError(QStringLiteral("frame %1 does not exist").arg(index));

    heif_image_handle *rawHandle = nullptr;
    const heif_error err = heif_context_get_image_handle(ctx->get(), ids[index], &rawHandle);
    if (err.code != heif_error_Ok)
        return imageError(heifMessage(err));
    return HeifFrame{std::move(ctx).value(), HeifHandlePtr(rawHandle)};
}

Result<HeifPixels> decodeHeifPixels(const heif_image_handle *handle)
{
    HeifPixels pixels;
    pixels.alpha = heif_image_handle_has_alpha_channel(handle);
    heif_image *rawImage = nullptr;
    const heif_error err =
        heif_decode_image(handle, &rawImage, heif_colorspace_RGB,
                          pixels.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (err.code != heif_error_Ok)
        return imageError(QStringLiteral("cannot decode HEIC frame: %1").arg(heifMessage(err)));
    pixels.image.reset(rawImage);

    pixels.width = heif_image_get_width(rawImage, heif_channel_interleaved);
    pixels.height = heif_image_get_height(rawImage, heif_channel_interleaved);
    pixels.data = heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &pixels.stride);
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0)
        return imageError(QStringLiteral("HEIC frame has no pixels"));
    return pixels;
}

Result<HeifPixels> decodeHeifPixels(const QString &path, int index)
{
    const Result<HeifFrame> frame = openHeifFrame(path, index);
    if (!frame)
        return frame.error();
    return decodeHeifPixels(frame->handle.get());
}

// A HEIC frame as a JPEG, decoded once. A frame that may keep its coding is
// decoded by HeifStillDecoder: its coded 4:2:0 planes go to the encoder as
// they are (no colour conversion or chroma resampling anywhere), or, when
// the stream is coded otherwise, the frame is cropped or a grid, libheif's
// RGB planes do. Any other frame goes through RGB pixels as encodeJpeg
// writes them.
Result<QByteArray> heifJpeg(const QString &path, int index, int quality, StillSource *source)
{
    const Result<HeifFrame> frame = openHeifFrame(path, index);
    if (!frame)
        return frame.error();
    const HeifStillDecoder::Frame decoded = HeifStillDecoder::decode(frame->context.get(), frame->handle.get());
    if (decoded.kind == HeifStillDecoder::Frame::codedPlanes) {
        *source = StillSource::codedPlanes;
        return encodeJpegPlanes(HeifStillDecoder::codedPlanes(decoded.image.get()), quality);
    }
    if (decoded.kind == HeifStillDecoder::Frame::rgbPlanes) {
        *source = StillSource::rgbPlanes;
        return encodeJpegPlanes(HeifStillDecoder::rgbPlanes(decoded.image.get()), quality);
    }
    const Result<HeifPixels> pixels = decodeHeifPixels(frame->handle.get());
    if (!pixels)
        return pixels.error();
    // Encoded straight from libheif's pixels: no full-size copy.
    *source = StillSource::pixels;
    return encodeJpeg(pixels->view(), quality);
}

// Decodes one top-level image. With maxSide > 0 the result is limited to
// that longer side; a frame much larger than that is first averaged down
// straight from libheif's pixels, so no full-size copy is made.
Result<QImage> decodeHeifFrame(const QString &path, int index, int maxSide)
{
    const Result<HeifPixels> pixels = decodeHeifPixels(path, index);
    if (!pixels)
        return pixels.error();

    // Averaging whole blocks down to at least twice the wanted size, then a
    // smooth scale, looks the same as scaling the full frame.
    const int factor = maxSide > 0 ? qMax(pixels->width, pixels->height) / (2 * maxSide) : 0;
    if (!pixels->alpha && factor >= 2)
        return limitLongerSide(boxReduced(pixels->data, pixels->width, pixels->height, pixels->stride, factor),
                               maxSide);

    // Deep copy: the pixels belong to libheif and go away with `pixels`.
    return limitLongerSide(
        pixels->view().convertToFormat(pixels->alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32),
        maxSide);
}

QSize orientedSize(const QImageReader &reader)
{
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

bool jumpTo(QImageReader &reader, int index)
{
    return index == 0 || reader.jumpToImage(index);
}

} // namespace

QiroError imageError(const QString &description, int code)
{
    return QiroError(QStringLiteral("Qiro.Image"), code, description);
}

QImage limitLongerSide(const QImage &image, int maxSide)
{
    if (maxSide <= 0 || (image.width() <= maxSide && image.height() <= maxSide))
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool ImageSource::looksLikeHeic(const QString &path)
{
    // The content decides, never the name: a JPEG may be called ".heic".
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.mid(4, 4) == "ftyp"
           && heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), 12) != heif_filetype_no;
}

Result<ImageSource> ImageSource::open(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return imageError(QStringLiteral("no such file"));

    ImageSource source;
    source.m_path = path;
    source.m_heic = looksLikeHeic(path);

    if (source.m_heic) {
        auto ctx = openHeif(path);
        if (!ctx)
            return ctx.error();
        for (heif_item_id id : topLevelIds(ctx->get())) {
            heif_image_handle *handle = nullptr;
            if (heif_context_get_image_handle(ctx->get(), id, &handle).code != heif_error_Ok)
                return imageError(QStringLiteral("cannot read HEIC image %1").arg(id));
            source.m_sizes.append(QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)));
            heif_image_handle_release(handle);
        }
    } else {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(true);
        if (!reader.canRead())
            return imageError(QStringLiteral("not a readable picture: %1").arg(reader.errorString()));
        const int count = qMax(reader.imageCount(), 1);
        for (int i = 0; i < count; ++i) {
            if (!jumpTo(reader, i))
                break;
            source.m_sizes.append(orientedSize(reader));
        }
    }
    if (source.m_sizes.isEmpty())
        return imageError(QStringLiteral("the picture has no frames"), ImageErrorCode::noFrames);
    return source;
}

int ImageSource::clampIndex(int index) const
{
    return qBound(0, index, qMax(frameCount() - 1, 0));
}

Result<QImage> ImageSource::decodeFrame(int index) const
{
    return thumbnail(index, 0);
}

Result<QByteArray> ImageSource::jpegOfFrame(int index, int quality, StillSource *source) const
{
    StillSource used = StillSource::pixels;
    QByteArray jpeg;
    if (m_heic) {
        const Result<QByteArray> still = heifJpeg(m_path, clampIndex(index), quality, &used);
        if (!still)
            return still.error();
        jpeg = *still;
    } else {
        const Result<QImage> image = decodeFrame(index);
        if (!image)
            return image.error();
        jpeg = encodeJpeg(*image, quality);
    }
    if (jpeg.isEmpty())
        return imageError(QStringLiteral("JPEG encoding failed"), ImageErrorCode::notEncoded);
    if (source)
        *source = used;
    return jpeg;
}

Result<QImage> ImageSource::thumbnail(int index, int maxSide) const
{
    index = clampIndex(index);
    if (m_heic)
        return decodeHeifFrame(m_path, index, maxSide);

    QImageReader reader(m_path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!jumpTo(reader, index))
        return imageError(QStringLiteral("frame %1 does not exist").arg(index));
    const QSize raw = reader.size();
    if (maxSide > 0 && raw.isValid() && qMax(raw.width(), raw.height()) > maxSide)
        reader.setScaledSize(raw.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return imageError(QStringLiteral("cannot decode picture: %1").arg(reader.errorString()));
    return limitLongerSide(image, maxSide);
}
