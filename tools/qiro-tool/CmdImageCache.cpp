/*
 * Loads one picture through the shared disk cache and prints the path of its file, waiting for
 * each cache task in turn.
 */
#include "Tool.h"

#include "services/DiskImageCache.h"

#include <qcoro/qcorotask.h>

using namespace tool;

namespace {

ToolCommand fetch("image-cache fetch",
                  "ADDRESS  loads a picture through the image cache and prints the file that holds it, or none",
                  [](const QStringList &args) {
    if (args.size() != 1)
        return fail(QStringLiteral("usage: image-cache fetch ADDRESS"));
    DiskImageCache &cache = DiskImageCache::shared();
    const std::optional<QUrl> file = QCoro::waitFor(cache.cachedFileURL(args[0]));
    // The file must also hold a picture the cache can show.
    const QImage picture = file ? QCoro::waitFor(cache.image(ImageRequest{args[0], {}, {}, 0})) : QImage();
    // Both cases look the same to the caller: none on stdout and exit code 1. A cached file that
    // cannot be decoded therefore counts as missing.
    if (!file || picture.isNull()) {
        out() << "none" << Qt::endl;
        return 1;
    }
    out() << file->toLocalFile() << Qt::endl;
    return 0;
});

} // namespace
