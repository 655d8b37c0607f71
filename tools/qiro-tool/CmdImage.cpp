/*
 * Commands for looking into image files by hand: reading frame sizes, saving one frame as JPEG and
 * writing a HEIC file to test with. The two readers open the file through ImageSource and go on
 * only when that succeeds; the writers report failure through a bool and an error text. Options
 * are taken out of a copy of the arguments first, so that the positional ones can then be counted
 * and indexed.
 */
#include "Tool.h"

#include "imaging/HeicWriter.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"

using namespace tool;

namespace {

ToolCommand info("image info", "FILE  prints the frame count and each frame's size", [](const QStringList &args) {
    if (args.size() != 1)
        return fail(QStringLiteral("usage: image info FILE"));
    const auto source = ImageSource::open(args[0]);
    if (!source)
        return fail(source.error().description);
    out() << "frames " << source->frameCount() << '\n';
    // One line per frame in index order, so the first size line belongs to index 0, the number
    // that "image frame" expects.
    for (int i = 0; i < source->frameCount(); ++i)
        out() << source->frameSize(i).width() << 'x' << source->frameSize(i).height() << '\n';
    return 0;
});

ToolCommand frame("image frame", "FILE INDEX OUT.jpg [--quality Q] [--max-side N]  writes one frame as JPEG",
                  [](const QStringList &input) {
    QStringList args = input;
    // indexOk starts out false and is set by toInt() further down, once the argument count is
    // known to be right.
    bool qualityOk = true, sideOk = true, indexOk = false;
    const int quality = takeOption(args, QStringLiteral("--quality"), QStringLiteral("90")).toInt(&qualityOk);
    const int maxSide = takeOption(args, QStringLiteral("--max-side"), QStringLiteral("0")).toInt(&sideOk);
    if (args.size() != 3 || !qualityOk || !sideOk)
        return fail(QStringLiteral("usage: image frame FILE INDEX OUT.jpg [--quality Q] [--max-side N]"));
    // Safe to index only after the size check above. The range is not tested here; an index the
    // source cannot serve comes back as the error of thumbnail().
    const int index = args[1].toInt(&indexOk);
    if (!indexOk)
        return fail(QStringLiteral("INDEX must be a number"));
    const auto source = ImageSource::open(args[0]);
    if (!source)
        return fail(source.error().description);
    const auto image = source->thumbnail(index, maxSide);
    if (!image)
        return fail(image.error().description);
    QString error;
    if (!writeJpeg(*image, args[2], quality, &error))
        return fail(error);
    return 0;
});

ToolCommand makeHeic("make-heic", "OUT --frames N [--size WxH]  writes a test HEIC of coloured frames",
                     [](const QStringList &input) {
    QStringList args = input;
    bool framesOk = false;
    const int frames = takeOption(args, QStringLiteral("--frames"), QStringLiteral("1")).toInt(&framesOk);
    // "64x48" splits into two parts. A lone "64" has no second part, so value(1) yields an empty
    // string that parses as 0 and fails the check below.
    const QStringList size =
        takeOption(args, QStringLiteral("--size"), QStringLiteral("64x64")).split(QLatin1Char('x'));
    const int w = size.value(0).toInt(), h = size.value(1).toInt();
    // size.size() must be exactly 2, which also refuses "64x64x1". Text that is not a number
    // parses as 0 and is caught by the minimum of 2.
    if (args.size() != 1 || !framesOk || frames < 1 || size.size() != 2 || w < 2 || h < 2)
        return fail(QStringLiteral("usage: make-heic OUT --frames N [--size WxH]"));
    QString error;
    if (!writeTestHeic(args[0], frames, QSize(w, h), &error))
        return fail(error);
    return 0;
});

} // namespace
