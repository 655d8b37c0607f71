#include "ImageSource.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <libheif/heif.h>

#include <memory>

namespace {

struct ContextDeleter
{
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageDeleter
{
    void operator()(heif_image *i) const { heif_image_release(i); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using HandlePtr = std::unique_ptr<heif_image_handle, HandleDeleter>;
using HeifImagePtr = std::unique_ptr<heif_image, ImageDeleter>;

QString heifMessage(const heif_error &error)
{
    return QString::fromUtf8(error.message ? error.message : "unknown libheif error");
}

Result<ContextPtr> openHeif(const QString &path)
{
    ContextPtr ctx(heif_context_alloc());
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

Result<QImage> decodeHeifFrame(const QString &path, int index)
{
    auto ctx = openHeif(path);
    if (!ctx)
        return ctx.error();
    const QList<heif_item_id> ids = topLevelIds(ctx->get());
    if (index < 0 || index >= ids.size())
        return imageError(QStringLiteral("frame %1 does not exist").arg(index));

    heif_image_handle *rawHandle = nullptr;
    heif_error err = heif_context_get_image_handle(ctx->get(), ids[index], &rawHandle);
    if (err.code != heif_error_Ok)
        return imageError(heifMessage(err));
    HandlePtr handle(rawHandle);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (err.code != heif_error_Ok)
        return imageError(QStringLiteral("cannot decode HEIC frame: %1").arg(heifMessage(err)));
    HeifImagePtr image(rawImage);

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *data = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!data || width <= 0 || height <= 0)
        return imageError(QStringLiteral("HEIC frame has no pixels"));

    const QImage view(data, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // Deep copy: the pixels belong to libheif and go away with `image`.
    return view.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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

QiroError imageError(const QString &description)
{
    return QiroError(QStringLiteral("Qiro.Image"), 1, description);
}

QImage limitLongerSide(const QImage &image, int maxSide)
{
    if (maxSide <= 0 || (image.width() <= maxSide && image.height() <= maxSide))
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool ImageSource::looksLikeHeic(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("heic") || suffix == QLatin1String("heif"))
        return true;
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
        return imageError(QStringLiteral("the picture has no frames"));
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

Result<QImage> ImageSource::thumbnail(int index, int maxSide) const
{
    index = clampIndex(index);
    if (m_heic) {
        auto image = decodeHeifFrame(m_path, index);
        if (!image)
            return image;
        return limitLongerSide(*image, maxSide);
    }

    QImageReader reader(m_path);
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
