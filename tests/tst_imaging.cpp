#include "imaging/HeicWriter.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegPlanes.h"
#include "imaging/JpegWriter.h"
#include "support/PictureFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace {

bool near(QColor a, QColor b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

QColor centre(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A JPEG whose EXIF orientation says "rotate 90° clockwise" (6): the stored
// pixels are 40x20, left half red, right half blue.
QByteArray rotatedJpeg()
{
    QImage raw(40, 20, QImage::Format_RGB32);
    raw.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            raw.setPixelColor(x, y, Qt::red);
    QByteArray jpeg = encodeJpeg(raw, 95);
    QByteArray app1 = QByteArray::fromHex("FFE10022") + QByteArray("Exif\0\0", 6)
                      + QByteArray::fromHex("4D4D002A00000008"
                                            "0001"
                                            "011200030000000100060000"
                                            "00000000");
    jpeg.insert(2, app1);
    return jpeg;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// How a test HEIC codes its one picture.
struct HeicCoding
{
    // Where the matrix and range are written: nowhere (x265's defaults,
    // BT.601 full range, in the stream), in the stream only, or in the stream
    // and the file.
    enum Colour { defaults, inStream, inFile };

    heif_orientation orientation = heif_orientation_normal;
    const char *chroma = "420";                        // x265's chroma layout
    int matrix = heif_matrix_coefficients_unspecified; // of the colour information
    bool fullRange = true;
    Colour colour = defaults;
    // A picture that needs cropping (odd sizes, small ones) is wrapped in a
    // grid that crops it, rather than cropped by the frame's own transform.
    bool grid = false;
    int bits = 8; // per sample, 8 or 10
};

heif_error appendBytes(heif_context *, const void *data, size_t size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Writes `picture` (any size, odd ones too) as a one-image HEIC coded as
// `coding` says; the orientation goes into the file as rotation/mirroring
// that a reader applies.
bool writeCodedHeic(const QString &path, const QImage &picture, const HeicCoding &coding)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, void (*)(heif_context *)> ctx(heif_context_alloc(), heif_context_free);
    heif_encoder *encoderPtr = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &encoderPtr).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_encoder, void (*)(heif_encoder *)> encoder(encoderPtr, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), 92);
    if (heif_encoder_set_parameter(encoder.get(), "chroma", coding.chroma).code != heif_error_Ok)
        return false;

    heif_image *imagePtr = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                      coding.bits > 8 ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &imagePtr);
    std::unique_ptr<heif_image, void (*)(const heif_image *)> image(imagePtr, heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), coding.bits);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *from = rgb.constScanLine(y);
        uint8_t *to = plane + qsizetype(y) * stride;
        if (coding.bits == 8) {
            std::memcpy(to, from, size_t(rgb.width()) * 3);
            continue;
        }
        for (int i = 0; i < rgb.width() * 3; ++i) {
            const uint16_t sample = uint16_t(from[i] << (coding.bits - 8));
            std::memcpy(to + 2 * i, &sample, 2); // little-endian, as this machine is
        }
    }

    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options *)> options(heif_encoding_options_alloc(),
                                                                                      heif_encoding_options_free);
    options->image_orientation = coding.orientation;
    options->macOS_compatibility_workaround = coding.grid;
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx *)> nclx(heif_nclx_color_profile_alloc(),
                                                                                       heif_nclx_color_profile_free);
    if (coding.colour != HeicCoding::defaults) {
        heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), uint16_t(coding.matrix));
        nclx->full_range_flag = coding.fullRange;
        options->macOS_compatibility_workaround_no_nclx_profile = coding.colour == HeicCoding::inStream;
        heif_image_set_nclx_color_profile(image.get(), nclx.get());
    }
    if (heif_context_encode_image(ctx.get(), image.get(), encoder.get(), options.get(), nullptr).code != heif_error_Ok)
        return false;
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = appendBytes;
    if (heif_context_write(ctx.get(), &writer, &bytes).code != heif_error_Ok)
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A picture that shows colour and orientation faults: four quadrants of
// different hues, a gradient, thin coloured lines (chroma detail) up to the
// right and bottom edges, and noise.
QImage detailedPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = size.width(), h = size.height();
    painter.fillRect(0, 0, w / 2, h / 2, QColor(200, 40, 50));
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(40, 160, 70));
    painter.fillRect(0, h / 2, w / 2, h - h / 2, QColor(50, 70, 210));
    QLinearGradient gradient(w / 2, h / 2, w, h);
    gradient.setColorAt(0, QColor(240, 220, 60));
    gradient.setColorAt(1, QColor(90, 20, 120));
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, gradient);
    for (int x = 3; x < w; x += 7)
        painter.fillRect(x, 0, 2, h / 3, QColor(250, 120, 0));
    for (int y = 2; y < h; y += 5)
        painter.fillRect(w - w / 3, y, w / 3, 1, QColor(0, 200, 230));
    painter.end();
    // Noise in the lower left, as a photograph has.
    QRandomGenerator random(7);
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w / 3; ++x)
            image.setPixel(x, y, random.bounded(0x1000000u) | 0xff000000u);
    return image;
}

// How far two pictures of one size are apart: the mean and the largest
// difference of any colour channel.
struct Difference
{
    double mean = 0;
    int largest = 0;
};

Difference differenceOf(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    Difference d;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            for (int c :
                 {qRed(p[col]) - qRed(q[col]), qGreen(p[col]) - qGreen(q[col]), qBlue(p[col]) - qBlue(q[col])}) {
                sum += qAbs(c);
                d.largest = qMax(d.largest, qAbs(c));
            }
        }
    }
    d.mean = double(sum) / (3.0 * x.width() * x.height());
    return d;
}

} // namespace

class TestImaging : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void heicFrames()
    {
        const QString path = dir.filePath("three.heic");
        QString error;
        QVERIFY2(writeTestHeic(path, 3, QSize(64, 48), &error), qPrintable(error));

        const auto source = ImageSource::open(path);
        QVERIFY2(source.ok(), source.ok() ? "" : qPrintable(source.error().description));
        QVERIFY(source->isHeic());
        QCOMPARE(source->frameCount(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(source->frameSize(i), QSize(64, 48));

        for (int i = 0; i < 3; ++i) {
            const auto frame = source->decodeFrame(i);
            QVERIFY(frame.ok());
            QCOMPARE(frame->size(), QSize(64, 48));
            QVERIFY2(near(centre(*frame), testFrameColor(i)), qPrintable(centre(*frame).name()));
        }
        // Indexes are clamped to the frames.
        QVERIFY(near(centre(*source->decodeFrame(9)), testFrameColor(2)));
        QVERIFY(near(centre(*source->decodeFrame(-4)), testFrameColor(0)));

        // Thumbnails limit the longer side and never enlarge.
        QCOMPARE(source->thumbnail(1, 32)->size(), QSize(32, 24));
        QCOMPARE(source->thumbnail(1, 1000)->size(), QSize(64, 48));
    }

    // A thumbnail much smaller than the frame is averaged down from the
    // decoded pixels: same size as scaling the whole frame, same colours.
    void heicThumbnailOfALargeFrame()
    {
        const QString path = dir.filePath("large.heic");
        QImage picture(1290, 646, QImage::Format_RGB888);
        picture.fill(QColor(200, 40, 60));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = picture.width() / 2; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(30, 90, 220));
        QVERIFY(writeHeic(path, {picture}, 90));
        const auto source = ImageSource::open(path);
        QVERIFY(source.ok());
        const auto full = source->decodeFrame(0);
        const auto thumb = source->thumbnail(0, 300);
        QVERIFY(thumb.ok());
        QCOMPARE(thumb->size(), limitLongerSide(*full, 300).size());
        QCOMPARE(thumb->size(), QSize(300, 150));
        QVERIFY2(near(thumb->pixelColor(40, 75), QColor(200, 40, 60)), qPrintable(thumb->pixelColor(40, 75).name()));
        QVERIFY2(near(thumb->pixelColor(260, 75), QColor(30, 90, 220)), qPrintable(thumb->pixelColor(260, 75).name()));
        QVERIFY(near(thumb->pixelColor(40, 75), full->pixelColor(172, 323), 4));
    }

    // Planes go to the JPEG as they are: Y'CbCr (89, 106, 207) is the red
    // (200, 40, 50); RGB planes of that red are converted by the encoder. A
    // decoder's rows are often longer than the picture; what lies past the
    // width never reaches the JPEG, and blocks that overhang an odd-sized
    // picture repeat its edge, so the edges keep their colour.
    void planesAsJpeg()
    {
        const int width = 13, height = 7, stride = 32;
        auto plane = [&](int w, int h, char value, char pastWidth) {
            QByteArray bytes(stride * h, pastWidth);
            for (int y = 0; y < h; ++y)
                bytes.replace(y * stride, w, QByteArray(w, value));
            return bytes;
        };
        auto bytesOf = [](const QByteArray &plane) { return reinterpret_cast<const uint8_t *>(plane.constData()); };
        QList<QByteArray> coded, rgb;
        for (char pastWidth : {char(0), char(255)}) {
            const QByteArray y = plane(width, height, char(89), pastWidth);
            const QByteArray cb = plane(7, 4, char(106), pastWidth), cr = plane(7, 4, char(207), pastWidth);
            YCbCrPlanes planes;
            planes.width = width;
            planes.height = height;
            planes.data[YCbCrPlanes::Y] = bytesOf(y);
            planes.data[YCbCrPlanes::Cb] = bytesOf(cb);
            planes.data[YCbCrPlanes::Cr] = bytesOf(cr);
            planes.stride[0] = planes.stride[1] = planes.stride[2] = stride;
            coded.append(encodeJpegPlanes(planes, 94));
            QVERIFY(!coded.last().isEmpty());
            planes.data[YCbCrPlanes::Cr] = nullptr;
            QVERIFY(encodeJpegPlanes(planes, 94).isEmpty());

            const QByteArray r = plane(width, height, char(200), pastWidth);
            const QByteArray g = plane(width, height, char(40), pastWidth),
                             b = plane(width, height, char(50), pastWidth);
            RgbPlanes pixels;
            pixels.width = width;
            pixels.height = height;
            pixels.data[0] = bytesOf(r);
            pixels.data[1] = bytesOf(g);
            pixels.data[2] = bytesOf(b);
            pixels.stride[0] = pixels.stride[1] = pixels.stride[2] = stride;
            rgb.append(encodeJpegPlanes(pixels, 94));
            QVERIFY(!rgb.last().isEmpty());
            pixels.data[2] = nullptr;
            QVERIFY(encodeJpegPlanes(pixels, 94).isEmpty());
        }
        QCOMPARE(coded[0], coded[1]);
        QCOMPARE(rgb[0], rgb[1]);

        for (const QByteArray &jpeg : {coded[0], rgb[0]}) {
            const QImage image = QImage::fromData(jpeg, "JPEG");
            QCOMPARE(image.size(), QSize(width, height));
            for (QPoint p : {QPoint(0, 0), QPoint(6, 3), QPoint(width - 1, 0), QPoint(0, height - 1),
                             QPoint(width - 1, height - 1)})
                QVERIFY2(near(image.pixelColor(p), QColor(200, 40, 50), 3), qPrintable(image.pixelColor(p).name()));
        }
    }

    // A HEIC frame's still is written from its coded Y'CbCr planes where
    // they are JPEG's own (8-bit 4:2:0, BT.601 full range), with the file's
    // rotation, mirroring and cropping; from libheif's RGB planes where the
    // stream is coded otherwise or the frame is a grid; from RGB pixels, as
    // encodeJpeg writes a decoded frame, where the file states another
    // colour coding. Either way it shows the frame as before: same size and
    // orientation, the same pixels within JPEG's noise.
    void heicStillLooksAsBefore_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("chroma");
        QTest::addColumn<int>("matrix");
        QTest::addColumn<bool>("fullRange");
        QTest::addColumn<int>("colour"); // HeicCoding::Colour
        QTest::addColumn<bool>("grid");
        QTest::addColumn<int>("source"); // StillSource

        const int unspecified = heif_matrix_coefficients_unspecified, bt601 = heif_matrix_coefficients_ITU_R_BT_601_6,
                  bt709 = heif_matrix_coefficients_ITU_R_BT_709_5;
        const int normal = heif_orientation_normal, defaults = HeicCoding::defaults, inStream = HeicCoding::inStream,
                  inFile = HeicCoding::inFile;
        const int coded = int(StillSource::codedPlanes), rgb = int(StillSource::rgbPlanes),
                  pixels = int(StillSource::pixels);
        QTest::newRow("4:2:0") << QSize(96, 64) << normal << "420" << unspecified << true << defaults << false << coded;
        QTest::newRow("rotated 90 degrees") << QSize(96, 64) << int(heif_orientation_rotate_90_cw) << "420"
                                            << unspecified << true << defaults << false << coded;
        QTest::newRow("rotated 180 degrees") << QSize(96, 64) << int(heif_orientation_rotate_180) << "420"
                                             << unspecified << true << defaults << false << coded;
        QTest::newRow("mirrored") << QSize(96, 64) << int(heif_orientation_flip_horizontally) << "420" << unspecified
                                  << true << defaults << false << coded;
        QTest::newRow("rotated and mirrored")
            << QSize(80, 64) << int(heif_orientation_rotate_90_cw_then_flip_vertically) << "420" << unspecified << true
            << defaults << false << coded;
        QTest::newRow("BT.601 stated") << QSize(96, 64) << normal << "420" << bt601 << true << inFile << false << coded;
        // Cropped to an odd size, the frame's chroma samples no longer sit
        // on 2x2 luma samples of its own.
        QTest::newRow("odd size, cropped")
            << QSize(97, 61) << normal << "420" << unspecified << true << defaults << false << rgb;
        QTest::newRow("odd size, mirrored") << QSize(97, 61) << int(heif_orientation_flip_horizontally) << "420"
                                            << unspecified << true << defaults << false << rgb;
        QTest::newRow("odd size, rotated and mirrored")
            << QSize(75, 50) << int(heif_orientation_rotate_90_cw_then_flip_vertically) << "420" << unspecified << true
            << defaults << false << rgb;
        QTest::newRow("odd size in a grid")
            << QSize(97, 61) << normal << "420" << unspecified << true << defaults << true << rgb;
        QTest::newRow("rotated in a grid") << QSize(97, 61) << int(heif_orientation_rotate_270_cw) << "420"
                                           << unspecified << true << defaults << true << rgb;
        QTest::newRow("4:4:4") << QSize(97, 61) << normal << "444" << unspecified << true << defaults << false << rgb;
        QTest::newRow("4:2:2") << QSize(80, 48) << normal << "422" << unspecified << true << defaults << false << rgb;
        QTest::newRow("BT.709 in the stream")
            << QSize(96, 64) << normal << "420" << bt709 << true << inStream << false << rgb;
        QTest::newRow("limited range in the stream")
            << QSize(96, 64) << normal << "420" << bt601 << false << inStream << false << rgb;
        QTest::newRow("BT.709 stated") << QSize(96, 64) << normal << "420" << bt709 << true << inFile << false
                                       << pixels;
        QTest::newRow("limited range stated")
            << QSize(96, 64) << normal << "420" << bt601 << false << inFile << false << pixels;
    }

    void heicStillLooksAsBefore()
    {
        QFETCH(QSize, size);
        QFETCH(int, orientation);
        QFETCH(QString, chroma);
        QFETCH(int, matrix);
        QFETCH(bool, fullRange);
        QFETCH(int, colour);
        QFETCH(bool, grid);
        QFETCH(int, source);

        const QString path = dir.filePath(QStringLiteral("coded-%1.heic").arg(QTest::currentDataTag()));
        const QByteArray chromaName = chroma.toLatin1();
        HeicCoding coding;
        coding.orientation = heif_orientation(orientation);
        coding.chroma = chromaName.constData();
        coding.matrix = matrix;
        coding.fullRange = fullRange;
        coding.colour = HeicCoding::Colour(colour);
        coding.grid = grid;
        QVERIFY(writeCodedHeic(path, detailedPicture(size), coding));

        const auto heic = ImageSource::open(path);
        QVERIFY(heic.ok());
        const auto frame = heic->decodeFrame(0);
        QVERIFY(frame.ok());
        const QSize oriented =
            orientation >= int(heif_orientation_rotate_90_cw_then_flip_horizontally) ? size.transposed() : size;
        QCOMPARE(frame->size(), oriented);

        StillSource used{};
        const auto still = heic->jpegOfFrame(0, 94, &used);
        QVERIFY(still.ok());
        QCOMPARE(int(used), source);
        const QByteArray before = encodeJpeg(*frame, 94);
        const QImage now = QImage::fromData(*still, "JPEG"), then = QImage::fromData(before, "JPEG");
        QCOMPARE(now.size(), oriented);
        const Difference d = differenceOf(now, then);
        // A chroma sample paired with the wrong luma samples or a wrong colour
        // matrix moves the mean by several levels; single pixels of the
        // noise differ by up to about 26 between two encodings.
        QVERIFY2(d.mean < 1.0 && d.largest <= 32,
                 qPrintable(QStringLiteral("mean %1, largest %2").arg(d.mean).arg(d.largest)));
        // Frames whose file states another coding go through pixels exactly
        // as before.
        if (used == StillSource::pixels)
            QCOMPARE(*still, before);
    }

    // A frame whose stream is not what its file says (10-bit samples under
    // an 8-bit configuration) cannot go through its coded planes: its still
    // fares as the frame's usual decode does, an error where libheif refuses
    // the frame.
    void stillOfAFrameThatContradictsItsFile()
    {
        const QString path = dir.filePath(QStringLiteral("contradicting.heic"));
        HeicCoding coding;
        coding.bits = 10;
        QVERIFY(writeCodedHeic(path, detailedPicture(QSize(96, 64)), coding));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // The HEVC configuration record: its 18th and 19th bytes hold the
        // luma and chroma bit depths less 8, after six bits set.
        const qsizetype record = bytes.indexOf("hvcC") + 4;
        QVERIFY(record > 4 && record + 19 <= bytes.size());
        bytes[record + 17] = char(0xf8);
        bytes[record + 18] = char(0xf8);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
        file.close();

        const auto heic = ImageSource::open(path);
        QVERIFY(heic.ok());
        const auto frame = heic->decodeFrame(0);
        StillSource used = StillSource::codedPlanes;
        const auto still = heic->jpegOfFrame(0, 94, &used);
        QCOMPARE(still.ok(), frame.ok());
        if (still.ok())
            QCOMPARE(used, StillSource::pixels);
        else
            QCOMPARE(still.error().code, int(ImageErrorCode::unreadable));
    }

    // Stills made on several threads at once are the ones made one by one:
    // each decode keeps to its own file's way, whether the frame goes
    // through its coded planes or through RGB.
    void stillsOnSeveralThreadsAtOnce()
    {
        const QString coded = dir.filePath(QStringLiteral("threads-coded.heic"));
        const QString grid = dir.filePath(QStringLiteral("threads-grid.heic"));
        HeicCoding coding;
        QVERIFY(writeCodedHeic(coded, detailedPicture(QSize(96, 64)), coding));
        coding.grid = true;
        QVERIFY(writeCodedHeic(grid, detailedPicture(QSize(97, 61)), coding));

        struct Still
        {
            QByteArray jpeg;
            StillSource source = StillSource::pixels;
            bool operator==(const Still &) const = default;
        };
        auto make = [](const QString &path) {
            Still still;
            const auto heic = ImageSource::open(path);
            if (heic.ok())
                still.jpeg = heic->jpegOfFrame(0, 94, &still.source).value();
            return still;
        };
        const Still alone[2] = {make(coded), make(grid)};
        QCOMPARE(alone[0].source, StillSource::codedPlanes);
        QCOMPARE(alone[1].source, StillSource::rgbPlanes);

        QList<QFuture<Still>> runs;
        for (int i = 0; i < 16; ++i)
            runs.append(QtConcurrent::run(make, i % 2 ? grid : coded));
        for (int i = 0; i < runs.size(); ++i)
            QVERIFY(runs[i].result() == alone[i % 2]);
    }

    void heicDetectedByContent()
    {
        const QString path = dir.filePath("no-suffix");
        QVERIFY(writeTestHeic(path, 1, QSize(16, 16)));
        QVERIFY(ImageSource::looksLikeHeic(path));
        QCOMPARE(ImageSource::open(path)->frameCount(), 1);
    }

    // The decoder follows the content, whatever the name says.
    void decoderFollowsTheContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content"); // jpeg, png, heic
        QTest::newRow("JPEG named .heic") << "photo.heic"
                                          << "jpeg";
        QTest::newRow("PNG named .heif") << "photo.HEIF"
                                         << "png";
        QTest::newRow("HEIC named .jpg") << "photo.jpg"
                                         << "heic";
        QTest::newRow("PNG named .jpg") << "photo2.jpg"
                                        << "png";
    }
    void decoderFollowsTheContent()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        const QString path = dir.filePath(name);
        QImage image(48, 24, QImage::Format_RGB32);
        image.fill(QColor(30, 160, 90));
        if (content == "heic")
            QVERIFY(writeTestHeic(path, 3, QSize(48, 24)));
        else
            writeFile(
                path, content == "jpeg" ? encodeJpeg(image, 95) : [&image] {
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    image.save(&buffer, "PNG");
                    return png;
                }());

        QCOMPARE(ImageSource::looksLikeHeic(path), content == "heic");
        const auto source = ImageSource::open(path);
        QVERIFY2(source.ok(), source.ok() ? "" : qPrintable(source.error().description));
        QCOMPARE(source->isHeic(), content == "heic");
        QCOMPARE(source->frameCount(), content == "heic" ? 3 : 1);
        QCOMPARE(source->frameSize(0), QSize(48, 24));
        const auto frame = source->decodeFrame(0);
        QVERIFY(frame.ok());
        QVERIFY(near(centre(*frame), content == "heic" ? testFrameColor(0) : QColor(30, 160, 90)));
        QVERIFY(source->thumbnail(0, 16).ok());
        QVERIFY(source->jpegOfFrame(0, 80).ok());
    }

    void pngSingleFrame()
    {
        const QString path = dir.filePath("pic.png");
        QImage image(300, 100, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30));
        QVERIFY(image.save(path));
        const auto source = ImageSource::open(path);
        QVERIFY(source.ok());
        QVERIFY(!source->isHeic());
        QCOMPARE(source->frameCount(), 1);
        QCOMPARE(source->frameSize(0), QSize(300, 100));
        QCOMPARE(source->thumbnail(5, 150)->size(), QSize(150, 50));
        QVERIFY(near(centre(*source->decodeFrame(0)), QColor(10, 200, 30), 2));
    }

    void exifOrientationIsApplied()
    {
        const QString path = dir.filePath("rotated.jpg");
        writeFile(path, rotatedJpeg());
        const auto source = ImageSource::open(path);
        QVERIFY(source.ok());
        QCOMPARE(source->frameSize(0), QSize(20, 40));
        const auto frame = source->decodeFrame(0);
        QCOMPARE(frame->size(), QSize(20, 40));
        QVERIFY(near(frame->pixelColor(10, 5), Qt::red, 40));
        QVERIFY(near(frame->pixelColor(10, 35), Qt::blue, 40));
        const auto thumb = source->thumbnail(0, 20);
        QCOMPARE(thumb->size(), QSize(10, 20));
        QVERIFY(near(thumb->pixelColor(5, 2), Qt::red, 60));
    }

    void multiPageTiff()
    {
        if (!QImageReader::supportedImageFormats().contains("tiff"))
            QSKIP("Qt's TIFF plugin (qt6-image-formats-plugins) is not installed");
        const QString path = dir.filePath("pages.tiff");
        writeFile(path, ::multiPageTiff({{QSize(8, 6), Qt::red}, {QSize(10, 4), Qt::green}}));
        const auto source = ImageSource::open(path);
        QVERIFY2(source.ok(), source.ok() ? "" : qPrintable(source.error().description));
        QCOMPARE(source->frameCount(), 2);
        QCOMPARE(source->frameSize(0), QSize(8, 6));
        QCOMPARE(source->frameSize(1), QSize(10, 4));
        QVERIFY(near(centre(*source->decodeFrame(1)), Qt::green, 2));
        QVERIFY(near(centre(*source->decodeFrame(7)), Qt::green, 2));
    }

    void unreadableFiles()
    {
        QVERIFY(!ImageSource::open(dir.filePath("missing.png")).ok());
        const QString junk = dir.filePath("junk.heic");
        writeFile(junk, QByteArray(500, 'x'));
        const auto source = ImageSource::open(junk);
        QVERIFY(!source.ok());
        QCOMPARE(source.error().domain, QString("Qiro.Image"));
    }

    void jpegWrittenAtomically()
    {
        QTemporaryDir out;
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(QColor(200, 100, 50));
        const QString path = out.filePath("stage.jpg");
        QVERIFY(writeJpeg(image, path, 85));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage back = reader.read();
        QCOMPARE(back.size(), QSize(64, 32));
        QVERIFY(near(centre(back), QColor(200, 100, 50), 8));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"stage.jpg"});

        // A failed write leaves the good file as it was.
        const QByteArray before = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(!writeJpeg(QImage(), path, 85));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestImaging)
#include "tst_imaging.moc"
