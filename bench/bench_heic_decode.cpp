// Decoding one full-size HEIC frame and making a JPEG stage picture from it,
// against libheif's own heif-convert on the same file.
//
//   bench_heic_decode [WIDTHxHEIGHT]   (default 5120x2880)
#include "imaging/HeicWriter.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

// Paints a gradient, encodes it as HEIC in a temporary folder, then times decoding that file,
// writing the frame as JPEG and scaling it. One timer is restarted before each step, so painting
// and printing stay out of the figures. Last, heif-convert runs on the same file if it is
// installed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QSize size(5120, 2880);
    if (argc > 1) {
        const QStringList parts = QString::fromLocal8Bit(argv[1]).split(QLatin1Char('x'));
        // A missing part reads as 0, so both numbers are needed: "1920x1080" gives 1920 by 1080,
        // "1920" alone a height of 0.
        size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
    }
    QTemporaryDir dir;
    const QString heic = dir.filePath("bench.heic");

    QImage picture(size, QImage::Format_RGB888);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(20, 40, 120));
    gradient.setColorAt(1, QColor(240, 160, 60));
    painter.fillRect(picture.rect(), gradient);
    // The painter must let go of the picture before the encoder reads it.
    painter.end();
    QElapsedTimer timer;
    timer.start();
    if (!writeHeic(heic, {picture}, 70, nullptr, HeicEncoding::Compact)) {
        std::fprintf(stderr, "cannot write the HEIC file\n");
        return 1;
    }
    std::printf("encode %dx%d: %lld ms\n", size.width(), size.height(), timer.elapsed());

    timer.restart();
    const auto source = ImageSource::open(heic);
    // A failed open passes its error on into the frame, so the one check below covers both opening
    // and decoding.
    const auto frame = source ? source->decodeFrame(0) : Result<QImage>(source.error());
    const qint64 decodeMs = timer.elapsed();
    if (!frame) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(frame.error().description));
        return 1;
    }
    timer.restart();
    writeJpeg(*frame, dir.filePath("ours.jpg"), 90);
    const qint64 jpegMs = timer.elapsed();
    timer.restart();
    const QImage thumb = limitLongerSide(*frame, 640);
    const qint64 scaleMs = timer.elapsed();
    std::printf("qiro: decode %lld ms, JPEG %lld ms, scale to 640 px %lld ms\n", decodeMs, jpegMs, scaleMs);

    const QString convert = QStandardPaths::findExecutable(QStringLiteral("heif-convert"));
    if (convert.isEmpty()) {
        std::printf("heif-convert: not installed (libheif-examples)\n");
        return 0;
    }
    timer.restart();
    // Blocks until the tool exits, so its figure also includes process start; compare it with
    // decode plus JPEG above, both at quality 90.
    QProcess::execute(convert, {QStringLiteral("-q"), QStringLiteral("90"), heic, dir.filePath("ref.jpg")});
    std::printf("heif-convert (decode + JPEG): %lld ms\n", timer.elapsed());
    return 0;
}
