#include "imaging/HeicWriter.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"
#include "support/PictureFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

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
