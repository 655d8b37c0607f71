#include "imaging/HeifStillDecoder.h"

#include <libde265/de265.h>
#include <libheif/heif_plugin.h>

#include <cstring>
#include <limits>
#include <new>

namespace HeifStillDecoder {

namespace {

// The plugin's name, by which the still's decode asks for it.
constexpr char kDecoderName[] = "qiro-still-planes";

// The still decode running on this thread. libheif calls the plugin inside
// heif_decode_image, on the caller's thread; a decode the plugin sees on any
// other thread, or without a still decode, gets libheif's usual picture.
struct StillDecode
{
    bool colourStated = false; // the file states JPEG's colour coding
    int width = 0;             // of the frame as shown
    int height = 0;
    int carried = 0; // pictures handed out as coded planes
};
thread_local StillDecode *t_stillDecode = nullptr;

heif_error ok()
{
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

heif_error pluginError(heif_suberror_code code, const char *message)
{
    return {heif_error_Decoder_plugin_error, code, message};
}

struct Decoder
{
    de265_decoder_context *context = nullptr;
    bool strict = false;
};

const char *pluginName()
{
    return "Qiro still planes (libde265)";
}

// The lowest priority there is: libheif never picks the plugin by itself,
// only when a decode names it.
int supportsFormat(heif_compression_format format)
{
    return format == heif_compression_HEVC ? 1 : 0;
}

heif_error newDecoder(void **decoder)
{
    auto *d = new (std::nothrow) Decoder;
    if (!d)
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no memory for the decoder"};
    // No worker threads: the picture is decoded on the calling thread, which
    // libheif would only have waited on.
    d->context = de265_new_decoder();
    if (!d->context) {
        delete d;
        return pluginError(heif_suberror_Unspecified, "libde265 has no decoder");
    }
    *decoder = d;
    return ok();
}

void freeDecoder(void *decoder)
{
    auto *d = static_cast<Decoder *>(decoder);
    de265_free_decoder(d->context);
    delete d;
}

void setStrictDecoding(void *decoder, int flag)
{
    static_cast<Decoder *>(decoder)->strict = flag != 0;
}

// libheif hands over NAL units, each after its length in four bytes (the
// parameter sets first, then the frame's slices).
heif_error pushData(void *decoder, const void *data, size_t size)
{
    auto *d = static_cast<Decoder *>(decoder);
    const auto *bytes = static_cast<const uint8_t *>(data);
    size_t at = 0;
    while (at < size) {
        if (size - at < 4)
            return pluginError(heif_suberror_End_of_data, "a NAL unit's length is cut off");
        const uint32_t length = (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16)
                                | (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]);
        at += 4;
        if (length > size - at)
            return pluginError(heif_suberror_End_of_data, "a NAL unit is longer than the data");
        if (length > uint32_t(std::numeric_limits<int>::max()))
            return pluginError(heif_suberror_Unspecified, "a NAL unit is too long");
        if (de265_push_NAL(d->context, bytes + at, int(length), 0, nullptr) != DE265_OK)
            return pluginError(heif_suberror_Unspecified, "libde265 refused a NAL unit");
        at += length;
    }
    return ok();
}

// Whether the picture's planes can stand for the frame as they are: 8-bit
// 4:2:0 samples with the BT.601 matrix (or an unspecified one, which
// libheif reads as BT.601) at full range, as the file states or, when it
// states nothing, as the stream does; and the frame shows the whole picture,
// maybe rotated or mirrored. A 4:2:0 picture has even sides, so rotating and
// mirroring keep each chroma sample on its 2x2 luma samples; cropping (to an
// odd size, say) could pair luma with its neighbour's chroma, so a cropped
// frame goes through RGB.
bool codedAsJpeg(const de265_image *picture, const StillDecode &still)
{
    if (de265_get_chroma_format(picture) != de265_chroma_420)
        return false;
    for (int c = 0; c < 3; ++c)
        if (de265_get_bits_per_pixel(picture, c) != 8 || de265_get_image_width(picture, c) <= 0
            || de265_get_image_height(picture, c) <= 0)
            return false;
    const int width = de265_get_image_width(picture, 0), height = de265_get_image_height(picture, 0);
    if (width % 2 || height % 2
        || !((width == still.width && height == still.height) || (width == still.height && height == still.width)))
        return false;
    if (still.colourStated)
        return true;
    const int matrix = de265_get_image_matrix_coefficients(picture);
    return de265_get_image_full_range_flag(picture)
           && (matrix == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G
               || matrix == heif_matrix_coefficients_ITU_R_BT_601_6 || matrix == heif_matrix_coefficients_unspecified);
}

// Copies the picture's planes into an image of libheif's. `carrier`: a
// monochrome image holding Y, Cb and Cr; else the image libheif's own
// decoder makes (Y'CbCr or monochrome, the stream's colour information).
heif_error toHeifImage(const Decoder &d, const de265_image *picture, bool carrier, heif_image **out)
{
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    const heif_colorspace space = carrier || mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr;
    const heif_chroma layout = carrier ? heif_chroma_monochrome : heif_chroma(chroma);
    heif_image *image = nullptr;
    heif_error err =
        heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0), space, layout, &image);
    if (err.code != heif_error_Ok)
        return err;
    HeifImagePtr owned(image);

    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int bits = de265_get_bits_per_pixel(picture, 0);
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        if (de265_get_bits_per_pixel(picture, c) != bits)
            return {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
                    "planes of different bit depths"};
        const int width = de265_get_image_width(picture, c), height = de265_get_image_height(picture, c);
        if (width <= 0 || height <= 0)
            return pluginError(heif_suberror_Invalid_image_size, "a plane without samples");
        err = heif_image_add_plane(image, channels[c], width, height, bits);
        if (err.code != heif_error_Ok)
            return err;
        int fromStride = 0, toStride = 0;
        const uint8_t *from = de265_get_image_plane(picture, c, &fromStride);
        uint8_t *to = heif_image_get_plane(image, channels[c], &toStride);
        const size_t rowBytes = size_t(width) * size_t((bits + 7) / 8);
        for (int y = 0; y < height; ++y)
            std::memcpy(to + ptrdiff_t(y) * toStride, from + ptrdiff_t(y) * fromStride, rowBytes);
    }

    if (!carrier) {
        // The stream's colour information, which libheif's conversion uses
        // when the file states none.
        heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
        if (!nclx)
            return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "no memory"};
        const heif_error settings[3] = {
            heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(de265_get_image_colour_primaries(picture))),
            heif_nclx_color_profile_set_transfer_characteristics(
                nclx, uint16_t(de265_get_image_transfer_characteristics(picture))),
            heif_nclx_color_profile_set_matrix_coefficients(nclx,
                                                            uint16_t(de265_get_image_matrix_coefficients(picture))),
        };
        for (const heif_error &setting : settings) {
            if (setting.code == heif_error_Ok)
                continue;
            if (d.strict) {
                heif_nclx_color_profile_free(nclx);
                return setting;
            }
            heif_image_add_decoding_warning(image, setting);
        }
        nclx->full_range_flag = uint8_t(de265_get_image_full_range_flag(picture) != 0);
        heif_image_set_nclx_color_profile(image, nclx);
        heif_nclx_color_profile_free(nclx);
    }
    *out = owned.release();
    return ok();
}

heif_error decodeImage(void *decoder, heif_image **out)
{
    auto *d = static_cast<Decoder *>(decoder);
    *out = nullptr;
    HeifImagePtr last;
    if (de265_flush_data(d->context) != DE265_OK)
        return pluginError(heif_suberror_Unspecified, "libde265 cannot take the end of the data");
    int more = 0;
    do {
        more = 0;
        if (de265_decode(d->context, &more) != DE265_OK)
            break;
        const de265_image *picture = de265_get_next_picture(d->context);
        if (!picture)
            continue;
        StillDecode *still = t_stillDecode;
        const bool carrier = still && codedAsJpeg(picture, *still);
        heif_image *image = nullptr;
        const heif_error err = toHeifImage(*d, picture, carrier, &image);
        de265_release_next_picture(d->context);
        if (err.code != heif_error_Ok)
            return err;
        last.reset(image);
        if (carrier)
            ++still->carried;
    } while (more);
    if (!last)
        return pluginError(heif_suberror_Unspecified, "libde265 decoded no picture");
    *out = last.release();
    return ok();
}

const heif_decoder_plugin plugin = {
    3, // the plugin interface of libheif 1.15
    pluginName,
    nullptr, // no set-up
    nullptr, // no clean-up
    supportsFormat,
    newDecoder,
    freeDecoder,
    pushData,
    decodeImage,
    setStrictDecoding,
    kDecoderName,
};

// The still decode on this thread while an instance lives.
class StillDecodeScope
{
public:
    explicit StillDecodeScope(StillDecode *decode) { t_stillDecode = decode; }
    ~StillDecodeScope() { t_stillDecode = nullptr; }
    StillDecodeScope(const StillDecodeScope &) = delete;
    StillDecodeScope &operator=(const StillDecodeScope &) = delete;
};

bool hasPlane(const heif_image *image, heif_channel channel, int width, int height)
{
    return heif_image_get_width(image, channel) == width && heif_image_get_height(image, channel) == height
           && heif_image_get_bits_per_pixel_range(image, channel) == 8;
}

// The coded planes, oriented and cropped: Y at the frame's size, Cb and Cr
// at half of it, rounded up.
bool isCarrier(const heif_image *image, int width, int height)
{
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    return heif_image_get_colorspace(image) == heif_colorspace_monochrome
           && heif_image_get_chroma_format(image) == heif_chroma_monochrome
           && hasPlane(image, heif_channel_Y, width, height)
           && hasPlane(image, heif_channel_Cb, chromaWidth, chromaHeight)
           && hasPlane(image, heif_channel_Cr, chromaWidth, chromaHeight);
}

bool isRgb(const heif_image *image, int width, int height)
{
    return heif_image_get_colorspace(image) == heif_colorspace_RGB
           && heif_image_get_chroma_format(image) == heif_chroma_444 && hasPlane(image, heif_channel_R, width, height)
           && hasPlane(image, heif_channel_G, width, height) && hasPlane(image, heif_channel_B, width, height);
}

} // namespace

bool fits(const heif_image_handle *handle)
{
    if (heif_image_handle_has_alpha_channel(handle) || heif_image_handle_get_luma_bits_per_pixel(handle) != 8
        || heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return false;
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return true;
    const bool jpegs = nclx->full_range_flag
                       && (nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_470_6_System_B_G
                           || nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_601_6
                           || nclx->matrix_coefficients == heif_matrix_coefficients_unspecified);
    heif_nclx_color_profile_free(nclx);
    return jpegs;
}

Frame decode(heif_context *context, const heif_image_handle *handle)
{
    if (!fits(handle) || heif_register_decoder(context, &plugin).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(heif_decoding_options_alloc(),
                                                                                      heif_decoding_options_free);
    // Older options cannot name a decoder.
    if (!options || options->version < 4)
        return {};
    options->decoder_id = kDecoderName;

    StillDecode still;
    still.width = heif_image_handle_get_width(handle);
    still.height = heif_image_handle_get_height(handle);
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        still.colourStated = true;
        heif_nclx_color_profile_free(nclx);
    }
    heif_image *decoded = nullptr;
    {
        const StillDecodeScope scope(&still);
        // The picture's own colour space: a carrier passes unconverted, any
        // other picture comes out as libheif's RGB.
        if (heif_decode_image(handle, &decoded, heif_colorspace_undefined, heif_chroma_undefined, options.get()).code
            != heif_error_Ok)
            return {};
    }
    Frame frame;
    frame.image.reset(decoded);
    if (still.carried == 1 && isCarrier(decoded, still.width, still.height))
        frame.kind = Frame::codedPlanes;
    else if (still.carried == 0 && isRgb(decoded, still.width, still.height))
        frame.kind = Frame::rgbPlanes;
    else
        frame.image.reset();
    return frame;
}

YCbCrPlanes codedPlanes(const heif_image *image)
{
    YCbCrPlanes planes;
    planes.width = heif_image_get_width(image, heif_channel_Y);
    planes.height = heif_image_get_height(image, heif_channel_Y);
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int p = 0; p < 3; ++p)
        planes.data[p] = heif_image_get_plane_readonly(image, channels[p], &planes.stride[p]);
    return planes;
}

RgbPlanes rgbPlanes(const heif_image *image)
{
    RgbPlanes planes;
    planes.width = heif_image_get_width(image, heif_channel_R);
    planes.height = heif_image_get_height(image, heif_channel_R);
    const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
    for (int p = 0; p < 3; ++p)
        planes.data[p] = heif_image_get_plane_readonly(image, channels[p], &planes.stride[p]);
    return planes;
}

} // namespace HeifStillDecoder
