#pragma once

#include "core/QiroError.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// How jpegOfFrame encoded a still.
enum class StillSource {
    codedPlanes, // a HEIC frame's coded 4:2:0 Y'CbCr planes, as they are
    rgbPlanes,   // libheif's RGB planes of a HEIC frame
    pixels,      // the decoded frame's RGB pixels, as encodeJpeg writes them
};

// A picture file opened for reading: HEIC through libheif, JPEG, PNG, WebP,
// TIFF and BMP through Qt's image readers. Frames are the top-level images of
// a HEIC file in file order, or the images/pages of other formats. Sizes and
// decoded frames have the file's orientation applied.
//
// An ImageSource only holds what it learnt when it was opened; every decode
// reads the file afresh, so one source may be decoded from several threads at
// once (each decode has its own decoder).
class ImageSource
{
public:
    static Result<ImageSource> open(const QString &path);

    const QString &path() const { return m_path; }
    bool isHeic() const { return m_heic; }
    int frameCount() const { return int(m_sizes.size()); }
    QSize frameSize(int index) const { return m_sizes.value(clampIndex(index)); }

    // An index limited to the frames: below 0 gives 0, past the end the last.
    int clampIndex(int index) const;

    Result<QImage> decodeFrame(int index) const;

    // The frame (index limited to the frames) as JPEG bytes of that quality
    // (0-100), decoded once. A HEIC frame coded 8-bit 4:2:0 without alpha in
    // JPEG's BT.601 full-range colours, not a grid and not cropped, is
    // encoded from its coded Y'CbCr planes as they are (rotated and mirrored
    // as the file says); other 8-bit HEIC frames without alpha whose file
    // states no other colour coding from libheif's RGB planes; any other
    // frame from its RGB pixels. Either way the JPEG is 4:2:0 and carries no
    // colour profile. `source`, when given, tells which it was.
    // Fails with ImageErrorCode::notEncoded when the encoder fails.
    Result<QByteArray> jpegOfFrame(int index, int quality, StillSource *source = nullptr) const;

    // The frame scaled so that its longer side is at most maxSide pixels
    // (never enlarged), orientation applied.
    Result<QImage> thumbnail(int index, int maxSide) const;

    // True when the first bytes carry a HEIF brand, whatever the file is
    // called. Every decoder is chosen by the content, so a JPEG named
    // ".heic" or a HEIC named ".jpg" opens as what it is.
    static bool looksLikeHeic(const QString &path);

private:
    QString m_path;
    bool m_heic = false;
    QList<QSize> m_sizes;
};

// The imaging layer's errors (domain "Qiro.Image"), by code.
namespace ImageErrorCode {
enum : int {
    unreadable = 1, // the file or the frame cannot be read or decoded
    notEncoded = 2, // a picture could not be encoded
    noFrames = 3,   // the file holds no picture
};
}
QiroError imageError(const QString &description, int code = ImageErrorCode::unreadable);

// Scales an image so that its longer side is at most maxSide (never enlarges).
QImage limitLongerSide(const QImage &image, int maxSide);
