#include "imaging/JpegPlanes.h"

#include <QtGlobal>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back to the point compress() set.
struct ErrorJump
{
    jpeg_error_mgr manager; // first, so libjpeg's pointer to it is one to this
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1);
}

// Warnings are not worth a line on stderr.
void keepQuiet(j_common_ptr) {}

// One compression: libjpeg's state and the memory it writes the JPEG into
// (malloc'ed by libjpeg, freed by encodeJpegPlanes).
struct Compression
{
    jpeg_compress_struct info{};
    ErrorJump error{};
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
};

// The row pointers of one call to jpeg_write_raw_data for one plane: `count`
// rows from `first`, rows past the plane repeating its last row. A plane
// narrower than the blocks covering it (`padded` samples) is copied into
// `scratch` with its last sample repeated, as libjpeg pads pixels it is fed.
void pointAtRows(const uint8_t *plane, int stride, int width, int height, int padded, int first, int count,
                 JSAMPARRAY scratch, JSAMPARRAY rows)
{
    for (int i = 0; i < count; ++i) {
        const uint8_t *row = plane + qsizetype(qMin(first + i, height - 1)) * stride;
        if (!scratch) {
            rows[i] = const_cast<JSAMPROW>(row);
            continue;
        }
        std::memcpy(scratch[i], row, size_t(width));
        std::memset(scratch[i] + width, row[width - 1], size_t(padded - width));
        rows[i] = scratch[i];
    }
}

// The settings both kinds of planes share: size, a 4:2:0 JPEG of that
// quality, and 96 dpi, as Qt's JPEG writer records for a decoded frame, so
// stills from planes and from pixels carry one header.
void setUp(Compression &c, int width, int height, J_COLOR_SPACE input, int quality)
{
    jpeg_create_compress(&c.info);
    jpeg_mem_dest(&c.info, &c.bytes, &c.size);
    c.info.image_width = JDIMENSION(width);
    c.info.image_height = JDIMENSION(height);
    c.info.input_components = 3;
    c.info.in_color_space = input;
    jpeg_set_defaults(&c.info);
    // 4:2:0: one chroma sample per 2x2 luma samples (the default, stated).
    c.info.comp_info[YCbCrPlanes::Y].h_samp_factor = c.info.comp_info[YCbCrPlanes::Y].v_samp_factor = 2;
    for (int chroma : {YCbCrPlanes::Cb, YCbCrPlanes::Cr})
        c.info.comp_info[chroma].h_samp_factor = c.info.comp_info[chroma].v_samp_factor = 1;
    c.info.density_unit = 1; // dots per inch
    c.info.X_density = c.info.Y_density = 96;
    jpeg_set_quality(&c.info, qBound(0, quality, 100), TRUE);
}

// Runs libjpeg over the planes; false when it failed. On an error libjpeg
// leaves this function by a long jump, so it holds no object that needs its
// destructor run: everything it allocates comes from libjpeg's own pools.
bool compress(Compression &c, const YCbCrPlanes &planes, int quality)
{
    if (setjmp(c.error.jump))
        return false;
    setUp(c, planes.width, planes.height, JCS_YCbCr, quality);
    c.info.raw_data_in = TRUE;
    jpeg_start_compress(&c.info, TRUE);

    // Each call takes one row of blocks: 16 luma rows and 8 rows of each
    // chroma plane.
    JSAMPARRAY rows[3] = {};
    JSAMPARRAY scratch[3] = {};
    for (int p = 0; p < 3; ++p) {
        const jpeg_component_info &component = c.info.comp_info[p];
        const int count = component.v_samp_factor * DCTSIZE;
        const int padded = int(component.width_in_blocks) * DCTSIZE;
        rows[p] = static_cast<JSAMPARRAY>((*c.info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&c.info),
                                                                     JPOOL_IMAGE, sizeof(JSAMPROW) * size_t(count)));
        if (padded > planes.planeWidth(p))
            scratch[p] = (*c.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c.info), JPOOL_IMAGE,
                                                     JDIMENSION(padded), JDIMENSION(count));
    }
    while (c.info.next_scanline < c.info.image_height) {
        const int lumaRow = int(c.info.next_scanline);
        for (int p = 0; p < 3; ++p) {
            const jpeg_component_info &component = c.info.comp_info[p];
            pointAtRows(planes.data[p], planes.stride[p], planes.planeWidth(p), planes.planeHeight(p),
                        int(component.width_in_blocks) * DCTSIZE, p == YCbCrPlanes::Y ? lumaRow : lumaRow / 2,
                        component.v_samp_factor * DCTSIZE, scratch[p], rows[p]);
        }
        jpeg_write_raw_data(&c.info, rows, 2 * DCTSIZE);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// The same for RGB planes, which libjpeg takes as rows of interleaved
// pixels: a few rows at a time are interleaved into a small buffer.
bool compress(Compression &c, const RgbPlanes &planes, int quality)
{
    if (setjmp(c.error.jump))
        return false;
    setUp(c, planes.width, planes.height, JCS_RGB, quality);
    jpeg_start_compress(&c.info, TRUE);

    const int batch = 2 * DCTSIZE;
    JSAMPARRAY rows = (*c.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c.info), JPOOL_IMAGE,
                                                  JDIMENSION(planes.width) * 3, JDIMENSION(batch));
    while (c.info.next_scanline < c.info.image_height) {
        const int first = int(c.info.next_scanline);
        const int count = qMin(batch, planes.height - first);
        for (int i = 0; i < count; ++i) {
            const qsizetype y = first + i;
            const uint8_t *r = planes.data[0] + y * planes.stride[0];
            const uint8_t *g = planes.data[1] + y * planes.stride[1];
            const uint8_t *b = planes.data[2] + y * planes.stride[2];
            JSAMPROW pixel = rows[i];
            for (int x = 0; x < planes.width; ++x, pixel += 3) {
                pixel[0] = r[x];
                pixel[1] = g[x];
                pixel[2] = b[x];
            }
        }
        jpeg_write_scanlines(&c.info, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&c.info);
    return true;
}

// Runs one compression with errors caught; the JPEG, or empty.
template <typename Planes>
QByteArray compressed(const Planes &planes, int quality)
{
    Compression c;
    c.info.err = jpeg_std_error(&c.error.manager);
    c.error.manager.error_exit = jumpBack;
    c.error.manager.output_message = keepQuiet;
    QByteArray jpeg;
    if (compress(c, planes, quality))
        jpeg = QByteArray(reinterpret_cast<const char *>(c.bytes), qsizetype(c.size));
    jpeg_destroy_compress(&c.info);
    std::free(c.bytes);
    return jpeg;
}

} // namespace

QByteArray encodeJpegPlanes(const YCbCrPlanes &planes, int quality)
{
    if (planes.width <= 0 || planes.height <= 0)
        return {};
    for (int p = 0; p < 3; ++p)
        if (!planes.data[p] || planes.stride[p] < planes.planeWidth(p))
            return {};
    return compressed(planes, quality);
}

QByteArray encodeJpegPlanes(const RgbPlanes &planes, int quality)
{
    if (planes.width <= 0 || planes.height <= 0)
        return {};
    for (int p = 0; p < 3; ++p)
        if (!planes.data[p] || planes.stride[p] < planes.width)
            return {};
    return compressed(planes, quality);
}
