#pragma once

#include "imaging/HeifPointers.h"
#include "imaging/JpegPlanes.h"

// Decoding a HEIC frame for its JPEG still without libheif's colour
// conversion.
//
// libheif 1.15 turns every decoded HEVC picture into RGB inside its decode,
// whatever output is asked for, so Y'CbCr output costs Y'CbCr -> RGB ->
// Y'CbCr. The decoder here is a libheif decoder plugin backed by libde265:
// libheif still reads the file and hands it the frame's HEVC data. When the
// picture is 8-bit 4:2:0 with JPEG's colour coding (BT.601, full range) and
// the frame shows all of it, the plugin returns it as a monochrome image
// that carries the Cb and Cr planes besides Y. libheif converts nothing
// between a monochrome picture and the picture's own colour space asked for
// as output, and applies the file's rotation and mirroring to every plane
// alike, so the planes come out as coded and oriented as the frame is shown.
// Any other picture the plugin returns as libheif's own decoder does, and
// libheif makes RGB of it.
//
// The plugin is registered on the still's own context only, never for the
// whole process, and chosen by name for the frame's own decode alone: grid
// tiles, alpha planes and derived images keep libheif's own decoder.
namespace HeifStillDecoder {

// What a decode gave.
struct Frame
{
    enum Kind {
        none,        // nothing usable: decode the frame the usual way
        codedPlanes, // the frame's coded 8-bit 4:2:0 planes (codedPlanes())
        rgbPlanes,   // libheif's 8-bit RGB 4:4:4 planes of the frame (rgbPlanes())
    };
    Kind kind = none;
    HeifImagePtr image;
};

// Whether a frame may be decoded here at all: 8-bit, no alpha, and colour
// information in the file either absent or JPEG's (BT.601 matrix or an
// unspecified one, full range). Other frames go through libheif's RGB
// pixels, whose conversion knows their coding.
bool fits(const heif_image_handle *handle);

// Decodes a frame that fits() from `context` (the plugin is registered on
// it), transformations applied. Frame::none when the frame does not fit,
// when libheif could not decode it this way (the usual decode then reports
// why) or when it gave something other than the two kinds above.
Frame decode(heif_context *context, const heif_image_handle *handle);

// The planes of a Frame, valid while its image lives.
YCbCrPlanes codedPlanes(const heif_image *image);
RgbPlanes rgbPlanes(const heif_image *image);

} // namespace HeifStillDecoder
