#pragma once

#include <QByteArray>

#include <cstdint>

// A picture as 8-bit 4:2:0 Y'CbCr planes in the colour space JPEG stores
// (ITU-R BT.601 coefficients, full range), as HEVC decoders hand them out:
// the luma plane at full size, each chroma plane halved in both directions
// and rounded up. The planes are only read.
struct YCbCrPlanes
{
    enum Channel { Y = 0, Cb = 1, Cr = 2 };

    int width = 0;  // of the luma plane
    int height = 0; // of the luma plane
    const uint8_t *data[3] = {};
    int stride[3] = {}; // bytes from one row to the next

    int planeWidth(int channel) const { return channel == Y ? width : (width + 1) / 2; }
    int planeHeight(int channel) const { return channel == Y ? height : (height + 1) / 2; }
};

// A picture as three full-size 8-bit planes: red, green and blue. The planes
// are only read.
struct RgbPlanes
{
    int width = 0;
    int height = 0;
    const uint8_t *data[3] = {}; // R, G, B
    int stride[3] = {};          // bytes from one row to the next
};

// The planes as a 4:2:0 JPEG of that quality (0-100), written as they are: no
// colour conversion and no chroma resampling. Blocks that overhang the
// picture repeat its last row and column, as an encoder fed with pixels
// does; nothing past a plane's width is read. Empty when a plane is missing
// or the encoder fails.
QByteArray encodeJpegPlanes(const YCbCrPlanes &planes, int quality);

// The planes as a 4:2:0 JPEG of that quality (0-100), converted and sampled
// by the encoder as it does with pixels. Empty when a plane is missing or
// the encoder fails.
QByteArray encodeJpegPlanes(const RgbPlanes &planes, int quality);
