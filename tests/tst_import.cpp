// Local import: the rules (frame choice, ids, file names, texts), importing
// generated pictures through the store (HEICs whose frames have distinct
// colours, a two-page TIFF, JPEGs), the index file, removal, the mended
// faults (id collisions, an index that does not decode) and records edited by
// hand, and the qiro-tool commands. Each test runs in a temporary home.
#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/Settings.h"
#include "doubles/FakeClock.h"
#include "doubles/FakeDisplays.h"
#include "doubles/FakeImportPanel.h"
#include "doubles/FakeLoginItem.h"
#include "doubles/FakeScheduler.h"
#include "doubles/FakeSystemEvents.h"
#include "engine/WallpaperManager.h"
#include "engine/imports/ImportFolders.h"
#include "engine/imports/ImportRules.h"
#include "engine/imports/ImportsIndex.h"
#include "engine/store/StoreKeys.h"
#include "imaging/HeicWriter.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"
#include "platform/QtTranslations.h"
#include "services/AnalyticsService.h"
#include "support/CaptureServer.h"
#include "support/FileWriteCounter.h"
#include "support/PictureFixtures.h"
#include "support/RecordingNetwork.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fake clock starts at this fixed UTC moment, so names derived from the time can be written
// out in advance: an index moved aside in indexThatDoesNotDecodeIsKept ends in 20240506-093000.
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());
// The size makeHeic gives its frames. It appears in expected texts as "64×36", so changing it
// means changing those strings too.
const QSize kFrameSize(64, 36);

// Sixteen well-separated colours: red, green and blue each at one of three
// levels. Frame i of a test HEIC is filled with colour i.
QColor paletteColor(int index)
{
    // The index is read as base-3 digits, lowest digit for red, then green, then blue. Index 5 is
    // 2 + 1·3, which gives (235, 120, 20). Indexes 0 to 26 are distinct; 27 repeats 0. Any two of
    // these colours differ by at least 100 in some channel, which leaves room for coding losses.
    static const int levels[3] = {20, 120, 235};
    return QColor(levels[index % 3], levels[(index / 3) % 3], levels[(index / 9) % 3]);
}

// The palette index nearest to the colour in the middle of a picture file.
int paletteIndexOf(const QString &path, int count)
{
    // Returns -1 when the picture is missing or cannot be read, a value no expected frame number
    // equals, so an absent file fails a comparison instead of passing as colour 0.
    const QImage image(path);
    if (image.isNull())
        return -1;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // The distance is the sum of the three channel differences. Palette colours lie at least 100
    // apart by that measure, so a coded colour that drifts by less than 50 in total still finds
    // its own index.
    int best = -1, bestDistance = INT_MAX;
    // Only the first `count` colours compete, so the caller must pass at least as many as the
    // picture could show. With a count of 0 the answer is -1.
    for (int i = 0; i < count; ++i) {
        const QColor p = paletteColor(i);
        const int d = qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue());
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Frame i is filled with paletteColor(i), so paletteIndexOf can later tell which frame a preview
// was made from. A failed write only logs a warning; the path is returned either way so that calls
// can be nested in an import, and the test then fails at its own checks.
QString makeHeic(const QString &path, int frames)
{
    QList<QImage> images;
    for (int i = 0; i < frames; ++i) {
        QImage image(kFrameSize, QImage::Format_RGB888);
        image.fill(paletteColor(i));
        images.append(image);
    }
    QString error;
    if (!writeHeic(path, images, 80, &error))
        qWarning() << "cannot write test HEIC:" << error;
    return path;
}

// The content is a JPEG whatever the name's extension says; blankNameGetsLocalPhoto relies on this
// with a .png name. The path comes back unchanged so that the call can stand inside an import
// list.
QString makeJpeg(const QString &path, QColor color = QColor(40, 120, 200), QSize size = QSize(80, 50))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    writeJpeg(image, path, 90);
    return path;
}

// The order of the paths is kept, which matters because imported records are expected in the order
// of the request.
QList<QUrl> urls(const QStringList &paths)
{
    QList<QUrl> out;
    for (const QString &path : paths)
        out.append(QUrl::fromLocalFile(path));
    return out;
}

// A file that cannot be opened and an empty file both give an empty array, so a test that must
// tell them apart has to check for existence as well.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists the ids in the order the index holds them. A missing file or one that is not a JSON array
// gives an empty list rather than an error, so an empty result does not prove that an index was
// written.
QStringList indexIDs(const QString &indexPath)
{
    QStringList ids;
    for (const QJsonValue &record : QJsonDocument::fromJson(readFile(indexPath)).array())
        ids.append(record.toObject().value("id").toString());
    return ids;
}

// Hidden entries are listed so that stray temporary files show up, and System entries because
// pipes and device files are left out without that flag: the index that is a pipe would vanish
// from the list. The result is sorted by name, so expected lists must be too.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The ids of the lines a qiro-tool import printed.
QStringList reportedIDs(const QString &out)
{
    // Each printed line is id, title and stage count with tabs between them, so the first section
    // is the id. Empty parts are skipped because the output ends in a line break.
    QStringList ids;
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts))
        ids.append(line.section('\t', 0, 0));
    return ids;
}

// The import folders in the imports folder, sorted.
QStringList importFolders(const QString &imports)
{
    // Only directories whose names pass isImportID count, so the index, its lock file and oddly
    // named folders stay out. Tests compare the result with index ids they have sorted first,
    // since the index itself runs newest first.
    QStringList out;
    for (const QString &name : QDir(imports).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (ImportRules::isImportID(name))
            out.append(name);
    }
    return out;
}

// qiro-tool started in this process's environment (the current home); the
// caller waits for it.
std::unique_ptr<QProcess> startTool(const QStringList &args)
{
    // The environment is read at the time of the call, so a temporary home must already be in
    // place. The caller has to keep the returned object until the program ends: destroying a
    // QProcess kills a program that is still running.
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process->start(QStringLiteral(QIRO_TOOL_PATH), args);
    return process;
}

// The tag is copied into the provider because `language` may point into a temporary, as qPrintable
// gives in blankNameGetsLocalPhoto. The provider is global to the process and stays until the next
// call or until cleanup().
void useLanguage(const char *language)
{
    const QString tag = QString::fromLatin1(language);
    AppLocalization::setPreferredLanguagesProvider([tag] { return QStringList{tag}; });
}

// Everything a store needs, in a fresh temporary home.
struct Fixture : StoreDoubles
{
    // Declared before the analytics service and the store, so it exists before either is built and
    // is destroyed after both, which keeps the temporary home in place for as long as they live.
    TempHome home;
    FakeImportPanel &panel = importPanel;
    CaptureServer server;
    // Stands in for the real network and keeps what the analytics service sends; tests read the
    // events back by name through sent().
    RecordingNetwork network;
    std::unique_ptr<AnalyticsService> analytics;
    // Last of the members, so it is destroyed first, while the analytics service and the doubles
    // it was built with still exist.
    std::unique_ptr<WallpaperManager> store;

    Fixture() : StoreDoubles(kStart)
    {
        // The endpoint, site and host name are stored before the analytics service is created, so
        // they are already in place when it starts.
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, server.url("/api/send").toString());
        settings.setValue(AnalyticsService::websiteIDKey, "site");
        settings.setValue(AnalyticsService::hostnameKey, "app.test");
        analytics = std::make_unique<AnalyticsService>(clock, &network, true);
        analytics->setScreenSizeProvider([] { return std::optional<QSize>(QSize(1920, 1080)); });
        build();
    }

    // Plays the part of a program restart: a new store comes up over the same files and settings.
    // The old store is reset first because assigning the new one directly would construct it while
    // the old one was still alive, and two stores would then share one folder.
    WallpaperManager &build()
    {
        store.reset();
        store = std::make_unique<WallpaperManager>(dependencies(*analytics));
        return *store;
    }

    QString file(const QString &name) const { return home.filePath(name); }

    // Blocks the test while the event loop keeps running, until the whole request is done. Tests
    // that look at the state in the middle of an import call importLocalImages themselves and keep
    // the task.
    QList<WallpaperItem> import(const QStringList &paths, bool addToAlbum = false)
    {
        return QCoro::waitFor(store->importLocalImages(urls(paths), addToAlbum));
    }

    QString folderOf(const WallpaperItem &item) const { return store->importsDir() + "/" + item.id; }
};

} // namespace

// Most store tests create their own Fixture, and the tests of the rules, the panel and the tool do
// with a TempHome or nothing at all, so no test depends on the files of another. Slots ending in
// _data supply the rows for the slot of the same name.
class TestImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so expected messages are English unless the test
    // switches the language itself.
    void init() { useLanguage("en-US"); }
    // Runs after a failed test as well, so a test that switched to Chinese and stopped early does
    // not pass its language on to the next one.
    void cleanup() { AppLocalization::setPreferredLanguagesProvider({}); }

    // ---- the rules

    void stageFrames_data()
    {
        // The expected picks are five evenly spaced positions from the first frame to the last,
        // rounded to whole frames; with five frames or fewer each frame is taken once. The first
        // and last frames are part of every row.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("frames");
        QTest::newRow("2") << 2 << QList<int>{0, 1};
        QTest::newRow("5") << 5 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("6: 1.25, 2.5 and 3.75 rounded") << 6 << QList<int>{0, 1, 3, 4, 5};
        QTest::newRow("7: 1.5 and 4.5 away from zero") << 7 << QList<int>{0, 2, 3, 5, 6};
        // The step is 15 / 4 = 3.75, so the positions are 0, 3.75, 7.5, 11.25 and 15; 7.5 goes up
        // to 8 and 11.25 down to 11.
        QTest::newRow("16") << 16 << QList<int>{0, 4, 8, 11, 15};
        // The step is 99 / 4 = 24.75: 24.75 becomes 25, 49.5 becomes 50 and 74.25 becomes 74.
        QTest::newRow("100") << 100 << QList<int>{0, 25, 50, 74, 99};
    }
    void stageFrames()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, frames);
        QCOMPARE(ImportRules::stageFrames(count), frames);
    }

    void fileNames_data()
    {
        // Each row gives a source file's name, the extension its copy is stored under and the
        // title in both languages. The titles differ by language only where the name yields none
        // and a standard text steps in.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("titleEn");
        QTest::addColumn<QString>("titleZh");
        // The stored extension is lower case while the title keeps the spelling of the name.
        QTest::newRow("upper case") << "Lake.HEIC"
                                    << "heic"
                                    << "Lake"
                                    << "Lake";
        QTest::newRow("no extension") << "picture"
                                      << "jpg"
                                      << "picture"
                                      << "picture";
        // Only the last dot separates the extension, and the blank in front of the name is trimmed
        // from the title.
        QTest::newRow("dots inside") << " my.photo.png"
                                     << "png"
                                     << "my.photo"
                                     << "my.photo";
        // What remains before the dot is blank once trimmed, so the title is replaced by the
        // standard text, but the extension still counts.
        QTest::newRow("blank name") << " \t .jpg"
                                    << "jpg"
                                    << "Local Photo"
                                    << "本地图片";
        // A leading dot does not start an extension: the whole name becomes the title and the
        // extension falls back to jpg, not to jpeg.
        QTest::newRow("only a dot file") << ".jpeg"
                                         << "jpg"
                                         << ".jpeg"
                                         << ".jpeg";
        // Ten characters is the longest extension that is kept, here lower-cased; the next row has
        // eleven and falls back to jpg.
        QTest::newRow("ten letters and digits") << "a.Jpeg200012"
                                                << "jpeg200012"
                                                << "a"
                                                << "a";
        QTest::newRow("eleven") << "a.jpeg2000123"
                                << "jpg"
                                << "a"
                                << "a";
        QTest::newRow("digits") << "scan.jp2"
                                << "jp2"
                                << "scan"
                                << "scan";
        // The extension becomes part of a path, so one with a slash is replaced as a whole rather
        // than shortened. The title is still taken from before the dot.
        QTest::newRow("path signs") << "x.j/g"
                                    << "jpg"
                                    << "x"
                                    << "x";
        QTest::newRow("blank inside") << "x.jp g"
                                      << "jpg"
                                      << "x"
                                      << "x";
        // Only ASCII letters and digits are accepted; "é" is a letter but not one of those.
        QTest::newRow("accented letter") << "x.jpé"
                                         << "jpg"
                                         << "x"
                                         << "x";
        // A dot with nothing after it leaves an empty extension, which falls back to jpg, and the
        // dot does not stay in the title.
        QTest::newRow("trailing dot") << "photo."
                                      << "jpg"
                                      << "photo"
                                      << "photo";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, titleEn);
        QFETCH(QString, titleZh);
        QCOMPARE(ImportRules::storedExtension(name), extension);
        QCOMPARE(ImportRules::importTitle(name, true), titleEn);
        QCOMPARE(ImportRules::importTitle(name, false), titleZh);
        // Ties the two rules together: whatever storedExtension returns must form a name that
        // isImportFileName accepts. If they drifted apart, a fresh import would be dropped at the
        // next start as a record with an invalid file name.
        QVERIFY(ImportRules::isImportFileName(ImportRules::originalFileName(extension)));
    }

    void idsAndRecordedNames()
    {
        // An id is "local_" followed by exactly eight lower-case hexadecimal digits. Two draws in
        // a row must differ; a clash with an existing folder is handled separately, see
        // idCollisionDrawsANewId.
        const QString a = ImportRules::newImportID(), b = ImportRules::newImportID();
        QVERIFY2(ImportRules::isImportID(a), qPrintable(a));
        QVERIFY(a != b);
        // Each entry breaks one part of the form: no digits, seven digits, nine digits, upper
        // case, a "g" that is not hexadecimal, a path, a capital in the prefix, a blank in front.
        // Ids become folder names, so the match has to cover the whole string.
        for (const char *bad : {"", "..", "local_", "local_1234567", "local_123456789", "local_ABCDEF12",
                                "local_1234567g", "local_../../x", "Local_12345678", " local_12345678"})
            QVERIFY2(!ImportRules::isImportID(QString::fromUtf8(bad)), bad);
        QVERIFY(ImportRules::isImportFileName("original.heic"));
        QVERIFY(ImportRules::isImportFileName("original.jpeg200012"));
        // The name must be "original." plus one to ten lower-case letters or digits and nothing
        // before or after. "thumb.jpg" is refused although an import writes such a file, because a
        // record may name only the copied picture here.
        for (const char *bad : {"original.", "original.JPG", "original.j/g", "../original.jpg", "thumb.jpg",
                                "original.jpg/..", "original.jpeg2000123"})
            QVERIFY2(!ImportRules::isImportFileName(QString::fromUtf8(bad)), bad);
    }

    void infoText()
    {
        QCOMPARE(ImportRules::infoText(QSize(3840, 2160), "heic"), QString("3840×2160 · HEIC"));
        // One missing dimension is enough to leave the size out; "0×2160" is never shown.
        QCOMPARE(ImportRules::infoText(QSize(0, 2160), "jpg"), QString("JPG"));
        // A default QSize is -1 by -1, as for a picture whose size is unknown, and is treated like
        // an empty one.
        QCOMPARE(ImportRules::infoText(QSize(), "png"), QString("PNG"));
    }

    // Previews that could not be written fall back to the thumbnail, and the
    // thumbnail to the copied picture.
    void recordFallsBackToWrittenFiles()
    {
        // No such folder is made here: which files the record may name is told by the flags
        // thumbnailWritten and stagesWritten.
        ImportRules::ImportFacts facts;
        facts.id = "local_0123abcd";
        facts.title = "Dunes";
        facts.extension = "heic";
        facts.folder = "/data/imports/local_0123abcd";
        facts.pixelSize = QSize(3840, 2160);
        facts.frameCount = 3;
        facts.fileSizeBytes = 1234;
        facts.thumbnailWritten = true;
        // The middle preview is missing, so stage 1 has to show the thumbnail while stages 0 and 2
        // keep their own files. The stage is not left out, so the later ones keep their positions.
        facts.stagesWritten = {true, false, true};
        WallpaperItem item = ImportRules::importRecord(facts);
        QCOMPARE(item.thumbURL, QString("/data/imports/local_0123abcd/thumb.jpg"));
        QCOMPARE(item.stages.at(0).previewURL, QString("/data/imports/local_0123abcd/stage_0.jpg"));
        QCOMPARE(item.stages.at(1).previewURL, item.thumbURL);
        QCOMPARE(item.stages.at(2).previewURL, QString("/data/imports/local_0123abcd/stage_2.jpg"));

        facts.thumbnailWritten = false;
        // With no stage written at all the record becomes that of a single still, although
        // frameCount is still 3: one stage, whose preview falls back to the thumbnail address and
        // so to the copied picture, and the subtitle for static wallpapers.
        facts.stagesWritten = {};
        item = ImportRules::importRecord(facts);
        QCOMPARE(item.thumbURL, QString("/data/imports/local_0123abcd/original.heic"));
        QCOMPARE(item.stages.size(), 1);
        QCOMPARE(item.stages.at(0).previewURL, item.thumbURL);
        QCOMPARE(item.subtitleEn, std::optional<QString>("Imported local wallpaper · 3840×2160 · HEIC"));
    }

    // ---- importing through the store

    void dynamicImportsPickFramesByColour_data()
    {
        // The same picks as in stageFrames_data, checked here by the colours of the written
        // previews rather than by the numbers the rule returns.
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("frames");
        QTest::newRow("2 frames") << 2 << QList<int>{0, 1};
        QTest::newRow("5 frames") << 5 << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("6 frames") << 6 << QList<int>{0, 1, 3, 4, 5};
        QTest::newRow("16 frames") << 16 << QList<int>{0, 4, 8, 11, 15};
    }
    void dynamicImportsPickFramesByColour()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, frames);
        Fixture f;
        // The blank in the file name also has to survive into the record's title and paths, which
        // are compared as plain strings.
        const QString source = makeHeic(f.file("Sun Walk.heic"), count);

        const QList<WallpaperItem> imported = f.import({source});
        QCOMPARE(imported.size(), 1);
        const WallpaperItem &item = imported.first();
        const QString folder = f.folderOf(item);
        // stageCount counts the previews made, not the frames in the file: 16 frames give 5. The
        // frame count appears only in the texts.
        QCOMPARE(item.stageCount, qint64(frames.size()));
        QCOMPARE(item.stages.size(), frames.size());
        // The thumbnail shows the first frame, colour 0, whichever frames the stages use.
        QCOMPARE(paletteIndexOf(folder + "/thumb.jpg", count), 0);
        // Stages take these times by position, so an import with two stages has just 06:30 and
        // 12:00. The matching hours are fractions, 20.5 for 20:30, and the fifth stage is
        // midnight, stored as 0 and not 24.
        const QStringList times{"06:30", "12:00", "18:00", "20:30", "00:00"};
        const QList<double> hours{6.5, 12, 18, 20.5, 0};
        for (int m = 0; m < frames.size(); ++m) {
            const WallpaperStage &stage = item.stages.at(m);
            QCOMPARE(stage.index, qint64(m));
            QCOMPARE(stage.time, times.at(m));
            QCOMPARE(stage.hour, hours.at(m));
            QCOMPARE(stage.previewURL, folder + QString("/stage_%1.jpg").arg(m));
            // With 16 frames, stage 3 must show colour 11. A stage made from the wrong frame would
            // still have the right size and name, and only the colour gives it away.
            QCOMPARE(paletteIndexOf(stage.previewURL, count), frames.at(m));
            // The frames are smaller than a preview may be, and they are not enlarged.
            QCOMPARE(QImage(stage.previewURL).size(), kFrameSize);
        }
        // This text and the description give the number of frames in the file, while the label
        // further down numbers the stage: for 16 frames it reads "16-frame" here and "Stage 5"
        // there.
        QCOMPARE(item.subtitle, QString("%1 帧本地动态壁纸 · 64×36 · HEIC").arg(count));
        QCOMPARE(item.subtitleEn, QString("%1-frame local dynamic wallpaper · 64×36 · HEIC").arg(count));
        QCOMPARE(item.stages.last().desc, QString("本地导入动态壁纸 · 共 %1 帧").arg(count));
        QCOMPARE(item.stages.last().descEn, QString("Imported dynamic wallpaper · %1 frames").arg(count));
        QCOMPARE(item.stages.last().label, QString("时段 %1").arg(frames.size()));
        QCOMPARE(item.stages.last().labelEn, QString("Stage %1").arg(frames.size()));
    }

    // Every field of one record, the copy and what the index holds.
    void recordOfOneImport()
    {
        Fixture f;
        // The upper-case extension shows that the copy is stored under a lower-case one.
        const QString source = makeHeic(f.file("Two Tones.HEIC"), 2);
        const WallpaperItem item = f.import({source}).value(0);
        const QString folder = f.folderOf(item);
        QVERIFY2(ImportRules::isImportID(item.id), qPrintable(item.id));
        QCOMPARE(item.vol, QString("LOCAL"));
        QCOMPARE(item.title, QString("Two Tones"));
        QCOMPARE(item.titleEn, std::optional<QString>("Two Tones"));
        QCOMPARE(item.location, QString("64×36 · HEIC"));
        QCOMPARE(item.locationEn, std::optional<QString>("64×36 · HEIC"));
        QCOMPARE(item.heroIndex, qint64(0));
        QCOMPARE(item.heicFileName, QString("original.heic"));
        QCOMPARE(item.fileSizeBytes, QFileInfo(source).size());
        // The copy must equal the source byte for byte; the picture is not encoded again.
        QCOMPARE(readFile(folder + "/original.heic"), readFile(source));
        QCOMPARE(item.thumbURL, folder + "/thumb.jpg");
        QCOMPARE(item.heicURL, QUrl::fromLocalFile(folder + "/original.heic").toString());
        QCOMPARE(item.isLocalImport, std::optional<bool>(true));
        // These optional fields stay unset for an import.
        QCOMPARE(item.mode, std::nullopt);
        QCOMPARE(item.wishedBy, std::nullopt);
        QCOMPARE(item.series, std::nullopt);
        // The exact list also proves that no temporary or lock file stays behind in the import's
        // folder.
        QCOMPARE(folderEntries(folder), QStringList({"original.heic", "stage_0.jpg", "stage_1.jpg", "thumb.jpg"}));

        // The index: the same records, keys sorted, read back by the decoder.
        const QByteArray index = readFile(f.store->importsIndexURL());
        // Looks at the layout itself: records are indented by four spaces, their keys by eight,
        // and fileSizeBytes comes first in the alphabetical order of a record's keys.
        QVERIFY(index.contains("\n    {\n        \"fileSizeBytes\""));
        QCOMPARE(WallpaperCoding::decodeWallpaperItems(index).value(), f.store->importedWallpapers());
        QCOMPARE(f.store->importedPicturePath(item), folder + "/original.heic");

        // A fresh start reads it back as it was.
        f.build();
        // Compares whole records, so a field that is written but not read back, or the reverse,
        // shows up here.
        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{item});
    }

    void multiPageTiffIsOneStage()
    {
        Fixture f;
        const QString tiff = f.file("scan.tiff");
        QFile out(tiff);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The pages have different colours so that the thumbnail tells which one was used.
        out.write(multiPageTiff({{QSize(40, 30), paletteColor(2)}, {QSize(40, 30), paletteColor(4)}}));
        out.close();
        const auto source = ImageSource::open(tiff);
        QVERIFY2(source, qPrintable(source ? QString() : source.error().description));
        // The reader does see two frames, so the single stage expected below is the import's
        // decision and not a limit of the decoder.
        QCOMPARE(source->frameCount(), 2);

        const WallpaperItem item = f.import({tiff}).value(0);
        QCOMPARE(item.stageCount, qint64(1));
        QCOMPARE(item.stages.size(), 1);
        const WallpaperStage &stage = item.stages.first();
        // A still has no time of day: the time is the word STATIC, and the hour is set to noon.
        QCOMPARE(stage.time, QString("STATIC"));
        QCOMPARE(stage.hour, 12.0);
        QCOMPARE(stage.label, QString("本地原图"));
        QCOMPARE(stage.labelEn, std::optional<QString>("Local Photo"));
        QCOMPARE(stage.desc, QString("40×30 · TIFF"));
        // The only stage shares the thumbnail, which is why the folder listing below has no
        // stage_0.jpg.
        QCOMPARE(stage.previewURL, item.thumbURL);
        QCOMPARE(item.subtitle, QString("本地导入静态壁纸 · 40×30 · TIFF"));
        QCOMPARE(item.subtitleEn, std::optional<QString>("Imported local wallpaper · 40×30 · TIFF"));
        QCOMPARE(folderEntries(f.folderOf(item)), QStringList({"original.tiff", "thumb.jpg"}));
        // Colour 2 is the first page. All 16 colours compete, so the second page's colour 4 would
        // be noticed.
        QCOMPARE(paletteIndexOf(item.thumbURL, 16), 2);
    }

    void fileWithoutExtensionIsStoredAsJpg()
    {
        Fixture f;
        const QString source = makeJpeg(f.file("holiday.jpg"));
        QVERIFY(QFile::rename(source, f.file("holiday")));
        const WallpaperItem item = f.import({f.file("holiday")}).value(0);
        // The fallback extension also shows in the record's texts, as "JPG" in the location, while
        // the title stays the bare name.
        QCOMPARE(item.heicFileName, QString("original.jpg"));
        QVERIFY(QFileInfo(f.folderOf(item) + "/original.jpg").isFile());
        QCOMPARE(item.location, QString("80×50 · JPG"));
        QCOMPARE(item.title, QString("holiday"));
    }

    void blankNameGetsLocalPhoto_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en-US"
                            << "Local Photo";
        QTest::newRow("zh") << "zh-Hans-CN"
                            << "本地图片";
    }
    void blankNameGetsLocalPhoto()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        Fixture f;
        // Set after the store is built: the language is looked up when the import runs, not when
        // the store starts.
        useLanguage(qPrintable(language));
        const WallpaperItem item = f.import({makeJpeg(f.file("   .png"))}).value(0);
        QCOMPARE(item.title, title);
        // The standard title is one text in the interface language and fills both fields, so under
        // Chinese titleEn holds the Chinese words too.
        QCOMPARE(item.titleEn, std::optional<QString>(title));
        // The extension says PNG, the content is a JPEG: the extension is kept.
        QCOMPARE(item.heicFileName, QString("original.png"));
    }

    // Several files in one request: order, ids, the list, the event and the
    // message; the work runs while the caller's event loop goes on.
    void severalFilesAndTheSameFileTwice()
    {
        Fixture f;
        const QString heic = makeHeic(f.file("dawn.heic"), 3);
        const QString jpeg = makeJpeg(f.file("noon.jpg"));
        // One import beforehand gives the list an older entry, which the later checks use to see
        // where new records are placed.
        const WallpaperItem earlier = f.import({jpeg}).value(0);
        QCOMPARE(f.store->statusToast(), std::optional<QString>("Imported: noon"));
        QVERIFY(!f.store->statusToastIsError());

        // The task is kept instead of waited for, so the next two checks see the store while the
        // import is under way: the task is not finished, and the list still holds only the earlier
        // record.
        QCoro::Task<QList<WallpaperItem>> task = f.store->importLocalImages(urls({heic, jpeg, jpeg}), false);
        QVERIFY(!task.isReady());
        QCOMPARE(f.store->importedWallpapers().size(), 1);
        const QList<WallpaperItem> imported = QCoro::waitFor(task);

        QCOMPARE(imported.size(), 3);
        QCOMPARE(imported.at(0).title, QString("dawn"));
        QCOMPARE(imported.at(1).title, QString("noon"));
        QCOMPARE(imported.at(2).title, QString("noon"));
        // The same JPEG has been imported three times by now, yet there are four ids: ids do not
        // depend on the file, and a repeated file is not merged.
        const QSet<QString> ids{earlier.id, imported.at(0).id, imported.at(1).id, imported.at(2).id};
        QCOMPARE(ids.size(), 4);
        // New records go in front as a block, in the order of the request, with older ones after
        // them. The index file must have the same order.
        QCOMPARE(f.store->importedWallpapers(), imported + QList<WallpaperItem>{earlier});
        QCOMPARE(indexIDs(f.store->importsIndexURL()),
                 QStringList({imported.at(0).id, imported.at(1).id, imported.at(2).id, earlier.id}));
        QCOMPARE(f.store->statusToast(), std::optional<QString>("Imported 3 local wallpapers"));
        // One event is sent per request, not per file. The second counts three files, of which
        // only dawn.heic became a wallpaper with several stages.
        QCOMPARE(f.network.sent("app_local_import"),
                 QList<QJsonObject>({QJsonObject{{"count", 1}, {"dynamic_count", 0}, {"lang", "en"}},
                                     QJsonObject{{"count", 3}, {"dynamic_count", 1}, {"lang", "en"}}}));
        // Both requests passed false for addToAlbum, so the album stays empty.
        QVERIFY(f.store->customRotateIDs().isEmpty());

        useLanguage("zh-CN");
        f.import({jpeg});
        QCOMPARE(f.store->statusToast(), std::optional<QString>("已导入本地壁纸：noon"));
        f.import({jpeg, jpeg});
        // A single import is named in the message; two or more are only counted. Both forms exist
        // in each language.
        QCOMPARE(f.store->statusToast(), std::optional<QString>("已导入 2 张本地壁纸"));
        QCOMPARE(f.network.sent("app_local_import").last().value("lang").toString(), QString("zh"));
    }

    // A store that goes away while an import runs: the import ends with
    // nothing and touches nothing of the store.
    void storeGoneDuringAnImport()
    {
        Fixture f;
        const QString heic = makeHeic(f.file("late.heic"), 3);
        QCoro::Task<QList<WallpaperItem>> task = f.store->importLocalImages(urls({heic}), false);
        // Read now, because the store that knows the folder is gone after the next line.
        const QString imports = f.store->importsDir();
        f.store.reset();
        // Turns the event loop until the suspended import notices that its store is gone and
        // finishes.
        QTRY_VERIFY(task.isReady());
        QVERIFY(QCoro::waitFor(task).isEmpty());
        // Work already handed to a thread may outlast the task. Waiting for the pool means that a
        // late write would have happened before the checks below look for it.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!QFile::exists(imports + "/imports.json"));
        QVERIFY(f.network.sent("app_local_import").isEmpty());
    }

    void nothingUsableShowsMessageAndSavesNothing()
    {
        Fixture f;
        QFile text(f.file("notes.jpg"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all");
        text.close();

        // Three kinds of unusable input at once: text under a picture's name, a path that does not
        // exist, and a folder. Each is skipped, and the request fails only because nothing is
        // left.
        const QList<WallpaperItem> imported =
            f.import({f.file("notes.jpg"), f.file("missing.png"), f.home.path() /* a folder */});
        QVERIFY(imported.isEmpty());
        QCOMPARE(f.store->statusToast(), std::optional<QString>("No valid image files found"));
        QVERIFY(f.store->statusToastIsError());
        QVERIFY(f.store->importedWallpapers().isEmpty());
        // With nothing to record, the index is not even created.
        QVERIFY(!QFile::exists(f.store->importsIndexURL()));
        // Only the index's lock file: no folder is left.
        QCOMPARE(folderEntries(f.store->importsDir()), QStringList{"imports.json.lock"});
        QVERIFY(f.network.sent("app_local_import").isEmpty());

        useLanguage("zh-CN");
        // An empty request ends the same way as one with only unusable files, also when the album
        // was asked for.
        QVERIFY(QCoro::waitFor(f.store->importLocalImages({}, true)).isEmpty());
        QCOMPARE(f.store->statusToast(), std::optional<QString>("未识别到有效的图片文件"));
    }

    void albumHoldsTheNewIdsBeforeTheIndexIsWritten()
    {
        Fixture f;
        // An entry that is there beforehand shows that imports are added to the album and do not
        // replace it. It is set before the signal is connected, so it is not counted as a change.
        f.store->setCustomRotateIDs({"catalog-1"});
        QStringList seenInIndex;
        int changes = 0;
        // Each time the album changes, the slot reads the index as it is on disk at that moment.
        // Anything it finds would mean that the index was written first.
        QObject::connect(f.store.get(), &WallpaperManager::customRotateIDsChanged, f.store.get(), [&] {
            ++changes;
            seenInIndex += indexIDs(f.store->importsIndexURL());
        });
        const QList<WallpaperItem> imported =
            f.import({makeJpeg(f.file("a.jpg")), makeHeic(f.file("b.heic"), 2)}, true);
        // One change for each of the two imported files, and neither of them saw an id in the
        // index.
        QCOMPARE(changes, 2);
        QVERIFY(seenInIndex.isEmpty());
        const QSet<QString> album{"catalog-1", imported.at(0).id, imported.at(1).id};
        QCOMPARE(f.store->customRotateIDs(), album);
        // The setting is expected in sorted order. A QSet has no fixed order, so the ids are
        // sorted before comparing.
        QStringList sorted(album.begin(), album.end());
        sorted.sort();
        QCOMPARE(Settings().value(StoreKeys::customRotateIDs).toStringList(), sorted);
        QCOMPARE(indexIDs(f.store->importsIndexURL()).size(), 2);
    }

    void importPanel()
    {
        Fixture f;
        // Cancelled: nothing, not even a message.
        QVERIFY(QCoro::waitFor(f.store->openImportPanel(false)).isEmpty());
        QCOMPARE(f.store->statusToast(), std::nullopt);
        QCOMPARE(f.panel.requests.size(), 1);
        // A copy, not a reference: the second panel call below appends to the list and may move
        // its elements.
        const ImportPanel::Request en = f.panel.requests.first();
        QCOMPARE(en.title, QString("Import Local Wallpaper Images"));
        QCOMPARE(en.message, QString("Supports JPG, PNG, WebP, HEIC images and multi-frame dynamic .heic wallpapers "
                                     "(multi-select supported)"));
        QCOMPARE(en.prompt, QString("Import"));
        QCOMPARE(en.mimeTypes, QStringList({"image/jpeg", "image/png", "image/heic", "image/webp", "image/tiff",
                                            "image/bmp", "image/*"}));

        useLanguage("zh-CN");
        f.panel.chosen = urls({makeJpeg(f.file("a.jpg"))});
        const QList<WallpaperItem> imported = QCoro::waitFor(f.store->openImportPanel(true));
        QCOMPARE(imported.size(), 1);
        // The argument true goes through the panel to the import, so the chosen picture lands in
        // the album as well.
        QCOMPARE(f.store->customRotateIDs(), QSet<QString>{imported.first().id});
        const ImportPanel::Request zh = f.panel.requests.last();
        QCOMPARE(zh.title, QString("导入本地壁纸图片"));
        QCOMPARE(zh.message, QString("支持 JPG、PNG、WebP、HEIC 静态图片及多帧动态 .heic 壁纸（可一次多选）"));
        QCOMPARE(zh.prompt, QString("导入"));

        // The Linux panel offers the listed types and every other picture type.
        QStringList patterns = LinuxImportPanel::filePatterns(en.mimeTypes);
        for (const char *pattern : {"*.jpg", "*.png", "*.heic", "*.webp", "*.tiff", "*.bmp", "*.gif"})
            QVERIFY2(patterns.contains(pattern), pattern);
        QCOMPARE(patterns.first(), QString("*.jpg"));
        QCOMPARE(patterns.removeDuplicates(), 0);
    }

    // The real panel, offscreen: its texts, files only, and what it returns.
    void linuxPanelShowsTheRequest()
    {
        TempHome home;
        const QString picture = makeJpeg(home.filePath("a.jpg"));
        const ImportPanel::Request request{
            "Import Local Wallpaper Images", "Supports JPG (a message)", "Import", {"image/jpeg", "image/png"}};
        LinuxImportPanel panel;
        QString seen;
        // Queued before the panel opens: the timer fires once waitFor runs the event loop, when
        // the dialog is already up. A QVERIFY inside the function leaves only the function, not
        // the test.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Collected here and compared after the panel has closed, so that a wrong text does
            // not stop the function before it accepts the dialog, which would leave the test
            // waiting.
            seen = dialog->windowTitle() + "|" + dialog->labelText(QFileDialog::Accept) + "|"
                   + dialog->nameFilters().join(",");
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [&](QLabel *label) { return label->text() == request.message; }));
            // The folder comes first because selectFile is given a bare name, which is looked up
            // in the dialog's current folder.
            dialog->setDirectory(home.path());
            dialog->selectFile("a.jpg");
            // accept() is protected in QFileDialog, but as a slot it can be called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(QCoro::waitFor(panel.chooseFiles(request, nullptr)), QList<QUrl>{QUrl::fromLocalFile(picture)});
        QVERIFY2(seen.startsWith("Import Local Wallpaper Images|Import|*.jpg *.jpeg *.jpe"), qPrintable(seen));
        QVERIFY2(seen.endsWith("*.png"), qPrintable(seen));

        // Closing the dialog counts as cancelling and gives an empty list.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QVERIFY(QCoro::waitFor(panel.chooseFiles(request, nullptr)).isEmpty());

        // Over a presenter: modal to that window, and cancelled when it goes
        // away while the panel is open.
        auto presenter = std::make_unique<QWindow>();
        presenter->resize(400, 300);
        presenter->show();
        QWindow *transientParent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            transientParent = dialog->windowHandle()->transientParent();
            modality = dialog->windowModality();
            dialog->setDirectory(home.path());
            dialog->selectFile("a.jpg");
            // The window goes away while the panel is still open and a file is already selected.
            // The panel must then end by itself with an empty list, since nothing here closes it.
            presenter.reset();
        });
        QVERIFY(QCoro::waitFor(panel.chooseFiles(request, presenter.get())).isEmpty());
        // The pointer is only tested for having been set. The window it named has been destroyed
        // and must not be used through it.
        QVERIFY(transientParent != nullptr);
        QCOMPARE(modality, Qt::WindowModal);
    }

    // The real panel opens large enough for its columns (within the
    // screen), in the Pictures folder, then where the last import came
    // from; its own words follow the interface language, also when it
    // changes while the program runs.
    void linuxPanelFolderSizeAndWords()
    {
        TempHome home;
        // The panel is expected to find this folder through the temporary home, so nothing from
        // the real user's folders plays a part.
        const QString pictures = home.filePath("Pictures");
        const QString elsewhere = home.filePath("elsewhere");
        QDir().mkpath(pictures);
        QDir().mkpath(elsewhere);
        const QString picture = makeJpeg(elsewhere + "/b.jpg");
        // This object drives QtTranslations: changing its language further down has to install or
        // remove Qt's own translations without a restart.
        AppLocalization l10n;
        l10n.setLanguage(AppLanguage::zh);
        QtTranslations translations(l10n);
        const ImportPanel::Request request{"Import", "message", "Import", {"image/jpeg"}};
        LinuxImportPanel panel;

        // What the dialog showed, copied while it was open so that the checks can run after it has
        // closed.
        struct Seen
        {
            QString folder;
            QSize size;
            QString lookIn;
            QString cancel;
            QList<QUrl> chosen;
        };
        // Opens the panel and chooses `file` in it (none: cancels).
        auto open = [&](const QString &file) {
            // The timer function refers to `seen` and `file` in this call. Both stay alive long
            // enough because waitFor does not return before the dialog has been answered.
            Seen seen;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                seen = {dialog->directory().absolutePath(),
                        dialog->size(),
                        dialog->labelText(QFileDialog::LookIn),
                        dialog->labelText(QFileDialog::Reject),
                        {}};
                if (file.isEmpty()) {
                    dialog->close();
                    return;
                }
                // Moving to the file's folder and accepting there is what makes the next panel
                // open in that folder.
                dialog->setDirectory(QFileInfo(file).path());
                dialog->selectFile(QFileInfo(file).fileName());
                QMetaObject::invokeMethod(dialog, "accept");
            });
            seen.chosen = QCoro::waitFor(panel.chooseFiles(request, nullptr));
            return seen;
        };

        // The first opening shows Pictures, since nothing has been chosen before; choosing b.jpg
        // then makes "elsewhere" the last folder.
        const Seen first = open(picture);
        QCOMPARE(first.chosen, QList<QUrl>{QUrl::fromLocalFile(picture)});
        QCOMPARE(first.folder, QDir(pictures).absolutePath());
        // The panel leaves 40 pixels free in each direction. On a screen of 800 by 800 its limit
        // is 760 by 760, and boundedTo takes the smaller value for width and height separately.
        const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size() - QSize(40, 40);
        QCOMPARE(first.size, LinuxImportPanel::openSize.boundedTo(room));
        // Opened only to look, then cancelled.
        const Seen second = open(QString());
        QCOMPARE(second.folder, QDir(elsewhere).absolutePath());
        // The remembered folder no longer exists, so the start folder falls back to Pictures, and
        // once that is gone too, to the home folder.
        QDir(elsewhere).removeRecursively();
        QCOMPARE(LinuxImportPanel::startFolder(), pictures);
        QDir(pictures).removeRecursively();
        QCOMPARE(LinuxImportPanel::startFolder(), QDir::homePath());

        // Placed after the checks of folder and size, which need no translations, so those run on
        // each machine.
        if (!translations.isInstalled())
            QSKIP("Qt's Chinese translations are not installed (qt6-translations-l10n)");
        // "Look in:" is Qt's English wording; seeing it here would mean that the Chinese
        // translation did not reach the dialog.
        QVERIFY2(first.lookIn != "Look in:", qPrintable(first.lookIn));
        QVERIFY2(first.cancel != "Cancel" && !first.cancel.isEmpty(), qPrintable(first.cancel));
        // The switch takes effect on the next panel opened by the same LinuxImportPanel object.
        l10n.setLanguage(AppLanguage::en);
        QVERIFY(!translations.isInstalled());
        const Seen english = open(QString());
        QCOMPARE(english.lookIn, QString("Look in:"));
        QCOMPARE(english.cancel, QString("Cancel"));
    }

    // The store waits for a panel left open without blocking the program
    // and imports what it answers, for the presenter it was given.
    void panelAnsweringLater()
    {
        Fixture f;
        f.panel.answerLater = true;
        QWindow presenter;
        // The call runs up to the point where it waits for the panel and returns there, so the
        // panel is already open while the task is unfinished.
        auto opening = f.store->openImportPanel(false, &presenter);
        QVERIFY(!opening.isReady());
        QCOMPARE(f.panel.openCount(), 1);
        QCOMPARE(f.panel.presenters.value(0), QPointer<QWindow>(&presenter));
        // Lets the waiting task go on. The presenter was checked before this, while the panel was
        // still open.
        f.panel.answer(urls({makeJpeg(f.file("later.jpg"))}));
        const QList<WallpaperItem> imported = QCoro::waitFor(opening);
        QCOMPARE(imported.size(), 1);
        QCOMPARE(f.store->importedWallpapers().first().id, imported.first().id);
    }

    // ---- removal

    void removalCleansEveryList()
    {
        Fixture f;
        const QList<WallpaperItem> imported = f.import({makeJpeg(f.file("gone.jpg")), makeJpeg(f.file("kept.jpg"))});
        const WallpaperItem gone = imported.at(0), kept = imported.at(1);
        const QString id = gone.id;
        // State that names the import everywhere, as a restart would see it.
        Settings settings;
        // Written to the settings and read by the rebuilt store, as after a restart. The id is
        // listed twice because both entries have to go.
        settings.setValue(StoreKeys::recentRotatedIDs, QStringList{id, "other", id});
        f.build();
        f.store->setFavoriteIDs({id, "other"});
        f.store->setCustomRotateIDs({id, kept.id});
        f.store->setWeekdayAssignments(
            {{RotationWeekday::monday, id}, {RotationWeekday::tuesday, "other"}, {RotationWeekday::wednesday, id}});
        f.store->setActiveWallpaperID(id);
        f.store->setScreenAssignments({{"DP-1", id}});
        // The spy and the write counter are created after the state is set up, so they count only
        // what the removal does.
        QSignalSpy planChanges(f.store.get(), &WallpaperManager::weekdayAssignmentsChanged);
        FileWriteCounter writes(Settings::filePath());

        f.store->removeImportedWallpaper(gone);
        QCOMPARE(writes.count(), 1); // every list it left: one write

        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{kept});
        QCOMPARE(f.store->favoriteIDs(), QSet<QString>{"other"});
        QCOMPARE(f.store->customRotateIDs(), QSet<QString>{kept.id});
        QCOMPARE(f.store->weekdayAssignments(), (QMap<RotationWeekday, QString>{{RotationWeekday::tuesday, "other"}}));
        // The removed import was planned for Monday and Wednesday. The signal comes twice, yet the
        // settings file is written only once, as counted above.
        QCOMPARE(planChanges.size(), 2); // one write per planned day
        QCOMPARE(f.store->recentRotatedIDs(), QStringList{"other"});
        QCOMPARE(f.store->activeWallpaperID(), std::nullopt);
        QCOMPARE(f.store->screenAssignments().value("DP-1"), id); // left as it was
        QCOMPARE(settings.value(StoreKeys::recentRotatedIDs).toStringList(), QStringList{"other"});
        QCOMPARE(settings.value(StoreKeys::favoriteIDs).toStringList(), QStringList{"other"});
        // The key is removed, not stored as an empty text.
        QVERIFY(!settings.contains(StoreKeys::activeWallpaperID));
        // Tuesday is stored under the key "3"; the keys of the two cleared days are gone.
        QCOMPARE(settings.value(StoreKeys::weekdayAssignments).toMap(), (QVariantMap{{"3", "other"}}));
        QVERIFY(!QFileInfo::exists(f.folderOf(gone)));
        QVERIFY(QFileInfo::exists(f.folderOf(kept)));
        QCOMPARE(indexIDs(f.store->importsIndexURL()), QStringList{kept.id});
        QCOMPARE(f.store->statusToast(), std::optional<QString>("Removed local wallpaper: gone"));

        useLanguage("zh-CN");
        f.store->removeImportedWallpaper(kept);
        QCOMPARE(f.store->statusToast(), std::optional<QString>("已移除本地壁纸：kept"));
        // An empty list would also result if the file were missing, so this shows only that no id
        // is left.
        QCOMPARE(indexIDs(f.store->importsIndexURL()), QStringList());
    }

    // Anything that is not one of the imports changes nothing, shows nothing.
    void removingWhatIsNoImportChangesNothing()
    {
        Fixture f;
        const WallpaperItem real = f.import({makeJpeg(f.file("mine.jpg"))}).value(0);
        // A marker: if either removal showed a message, this one would be replaced.
        f.store->showToast("before");
        f.store->setFavoriteIDs({real.id, "catalog-1"});
        const QByteArray index = readFile(f.store->importsIndexURL());

        WallpaperItem catalog = real;
        catalog.isLocalImport = std::nullopt; // a catalog item with the same id
        f.store->removeImportedWallpaper(catalog);
        WallpaperItem claims;
        // A well-formed id that no record has. The form and the flag alone must not be enough; the
        // item has to be in the store's list.
        claims.id = "local_0000beef"; // claims to be an import, is none of ours
        claims.isLocalImport = true;
        claims.heicFileName = "original.jpg";
        f.store->removeImportedWallpaper(claims);

        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{real});
        QCOMPARE(f.store->favoriteIDs(), (QSet<QString>{real.id, "catalog-1"}));
        QCOMPARE(f.store->statusToast(), std::optional<QString>("before"));
        // Compared byte for byte, so rewriting the index with other content would be noticed.
        QCOMPARE(readFile(f.store->importsIndexURL()), index);
        QVERIFY(QFileInfo::exists(f.folderOf(real)));
    }

    void deletedOriginalDropsTheRecordAtNextStart()
    {
        Fixture f;
        const QList<WallpaperItem> imported = f.import({makeJpeg(f.file("a.jpg")), makeJpeg(f.file("b.jpg"))});
        // The picture disappears behind the store's back, as when a user deletes it in a file
        // manager. Missing pictures are looked for at the start and not while the store runs.
        QVERIFY(QFile::remove(f.folderOf(imported.at(0)) + "/original.jpg"));
        // Nothing changes until the next start.
        QCOMPARE(f.store->importedWallpapers().size(), 2);

        f.build();
        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{imported.at(1)});
        // The index on disk is brought up to date during the start itself, not at the next import.
        QCOMPARE(indexIDs(f.store->importsIndexURL()), QStringList{imported.at(1).id});
        // Its folder, named by no record any more, goes too.
        QVERIFY(!QFileInfo::exists(f.folderOf(imported.at(0))));
        QVERIFY(QFileInfo::exists(f.folderOf(imported.at(1)) + "/original.jpg"));
    }

    // ---- mended faults and records edited by hand

    // A drawn id whose folder exists already is not used: another is drawn,
    // and the other import's folder is untouched.
    void idCollisionDrawsANewId()
    {
        TempHome home;
        const QString imports = home.filePath("imports");
        QVERIFY(QDir().mkpath(imports + "/local_aaaaaaaa"));
        QFile other(imports + "/local_aaaaaaaa/original.jpg");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's picture");
        other.close();
        // A plain file that has the name of an id. It blocks that id just as a folder would.
        QFile plain(imports + "/local_dddddddd");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        // The draws are used up in this order: the first has a folder already, "../evil" is no
        // valid id, the third is refused by `taken`, the fourth is a plain file, and only
        // local_cccccccc is free.
        QStringList draws{"local_aaaaaaaa", "../evil", "local_bbbbbbbb", "local_dddddddd", "local_cccccccc"};
        // When the list is used up, the same occupied id is drawn again and again. The second call
        // below can end only because createImportFolder limits its attempts.
        auto next = [&draws] { return draws.isEmpty() ? QString("local_aaaaaaaa") : draws.takeFirst(); };
        auto taken = [](const QString &id) { return id == "local_bbbbbbbb"; };
        QCOMPARE(ImportFolders::createImportFolder(imports, taken, next), std::optional<QString>("local_cccccccc"));
        QVERIFY(QFileInfo(imports + "/local_cccccccc").isDir());
        QCOMPARE(readFile(imports + "/local_aaaaaaaa/original.jpg"), QByteArray("someone else's picture"));

        // Only taken ids: it gives up instead of sharing a folder.
        QCOMPARE(ImportFolders::createImportFolder(imports, taken, next), std::nullopt);
    }

    // An index that does not decode is moved aside before anything can
    // overwrite it; the list starts empty and the next import writes a new one.
    void indexThatDoesNotDecodeIsKept()
    {
        Fixture f;
        const WallpaperItem item = f.import({makeJpeg(f.file("a.jpg"))}).value(0);
        QByteArray broken = readFile(f.store->importsIndexURL());
        // Still valid JSON, but vol is now a number where the decoder expects text. One wrong
        // field in one record makes the whole index undecodable.
        broken.replace("\"vol\": \"LOCAL\"", "\"vol\": 7");
        QFile index(f.store->importsIndexURL());
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(broken);
        index.close();

        f.build();
        QVERIFY(f.store->importedWallpapers().isEmpty());
        // The suffix is the fake clock's time, 6 May 2024 at 09:30:00, which is why the name can
        // be written out here.
        const QString keptAs = f.store->importsDir() + "/imports.json.bad-20240506-093000";
        QCOMPARE(readFile(keptAs), broken);
        // The file is moved, not copied: no index is left in its place until the next import
        // writes one.
        QVERIFY(!QFile::exists(f.store->importsIndexURL()));

        const WallpaperItem next = f.import({makeJpeg(f.file("b.jpg"))}).value(0);
        QCOMPARE(indexIDs(f.store->importsIndexURL()), QStringList{next.id});
        QCOMPARE(readFile(keptAs), broken);
        // The first import is in no current record, but its folder stays because the index that
        // was set aside still mentions its id.
        QVERIFY(QFileInfo::exists(f.folderOf(item)));

        // Another bad index in the same second gets a name of its own.
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Cut-off JSON this time. The clock has not moved, so the plain name is taken and the
        // second file gets the suffix "-2".
        index.write("{");
        index.close();
        f.build();
        QCOMPARE(readFile(keptAs + "-2"), QByteArray("{"));
        QCOMPARE(readFile(keptAs), broken);
    }

    // Records edited by hand name paths only through a valid id and file
    // name; the others are dropped like missing pictures, and removing them
    // deletes nothing.
    void tamperedIndexDeletesNothingOutsideItsFolder()
    {
        Fixture f;
        const WallpaperItem real = f.import({makeJpeg(f.file("real.jpg"))}).value(0);
        // The folder that contains the imports folder. The forged id ".." would lead here, to the
        // original.jpg placed next.
        const QString support = QFileInfo(f.store->importsDir()).absolutePath();
        // Files the forged records point at: all must survive.
        makeJpeg(support + "/original.jpg");
        QVERIFY(QDir().mkpath(support + "/victim"));
        makeJpeg(support + "/victim/original.jpg");
        // The folder exists and holds a picture, so its record can be refused only because of the
        // upper-case digits in the id.
        QVERIFY(QDir().mkpath(f.store->importsDir() + "/local_ABCDEF12"));
        makeJpeg(f.store->importsDir() + "/local_ABCDEF12/original.jpg");
        const QStringList supportBefore = folderEntries(support);

        // Each forgery is a copy of the real record with just the id, file name or flag changed,
        // so nothing else can be the cause of its being dropped.
        auto forged = [&real](const QString &id, const QString &fileName, std::optional<bool> flag = true) {
            WallpaperItem item = real;
            item.id = id;
            item.heicFileName = fileName;
            item.isLocalImport = flag;
            return item;
        };
        const QList<WallpaperItem> records{
            forged("..", "original.jpg"),
            forged("local_12345678", "../../original.jpg"),
            forged("local_12345678", "../victim/original.jpg"),
            forged("local_ABCDEF12", "original.jpg"),
            forged(real.id, "original.jpg", std::nullopt), // no longer claims to be an import
            real,
        };
        // Written with the normal encoder so that the index does decode; otherwise it would be
        // moved aside as a whole and the single records would not be judged.
        QVERIFY(writeFileAtomically(f.store->importsIndexURL(), WallpaperCoding::encodeWallpaperItems(records)));

        f.build();
        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{real});
        QCOMPARE(indexIDs(f.store->importsIndexURL()), QStringList{real.id});

        // The first four forgeries only. The fifth carries the real import's id, whose folder has
        // to stay.
        for (const WallpaperItem &record : records.mid(0, 4)) {
            QCOMPARE(f.store->importedPicturePath(record), std::nullopt);
            f.store->removeImportedWallpaper(record);
        }
        // Nothing was removed from the parent folder, and nothing was added either.
        QCOMPARE(folderEntries(support), supportBefore);
        QVERIFY(QFileInfo(support + "/original.jpg").isFile());
        QVERIFY(QFileInfo(support + "/victim/original.jpg").isFile());
        QVERIFY(QFileInfo(f.store->importsDir() + "/local_ABCDEF12/original.jpg").isFile());
        QVERIFY(QFileInfo(f.folderOf(real) + "/original.jpg").isFile());
        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{real});

        // A catalog entry that calls itself an import never reaches the folder.
        WallpaperItem catalog;
        // The id and the flag are both right, but the file name does not have the form
        // original.<extension>, so no path is returned. All three have to fit.
        catalog.id = real.id;
        catalog.isLocalImport = true;
        catalog.heicFileName = "0123456789abcdef.heic";
        QCOMPARE(f.store->importedPicturePath(catalog), std::nullopt);
        QCOMPARE(f.store->importedPicturePath(real), f.folderOf(real) + "/original.jpg");
    }

    // ---- left-overs, an index that cannot be read, pictures by content

    // The rules: a folder is a left-over when it is named like an import, no
    // record names it and no kept index mentions it.
    void unrecordedFolderRule()
    {
        // Three mentions, of which one counts: "xlocal_0000bbbb" has a letter directly before the
        // id and "local_0000cccc1" a ninth digit after it, so neither names an import.
        const QByteArray kept = "[{\"id\": \"local_0000aaaa\", \"vol\": 7}, \"xlocal_0000bbbb\", \"local_0000cccc1\"]";
        QCOMPARE(ImportRules::importIDsIn(kept), QSet<QString>{"local_0000aaaa"});
        // Of these, aaaa is mentioned in the kept index and dddd is recorded; local_ABCDEF12,
        // notes and local_0000cccc1 are not named like imports. That leaves bbbb and cccc.
        const QStringList folders{"local_0000aaaa", "local_0000bbbb", "local_0000cccc", "local_0000dddd",
                                  "local_ABCDEF12", "notes",          "local_0000cccc1"};
        QCOMPARE(ImportRules::unrecordedFolders(folders, {"local_0000dddd"}, ImportRules::importIDsIn(kept)),
                 QStringList({"local_0000bbbb", "local_0000cccc"}));
        // The form with a counter, used for a second bad index in the same second, has to be
        // recognised too, or the folders it mentions would be taken for left-overs.
        QVERIFY(ImportRules::isBadIndexFileName("imports.json.bad-20240506-093000-2"));
        QVERIFY(!ImportRules::isBadIndexFileName("imports.json"));
    }

    // At start, folders of imports that never got a record (a program that
    // ended in the middle of one) are removed, with what a cut-short index
    // write left; a folder a running import holds, one a kept index
    // mentions, and anything not named like an import stay.
    void leftoversAreRemovedAtStart()
    {
        Fixture f;
        const WallpaperItem kept = f.import({makeJpeg(f.file("kept.jpg"))}).value(0);
        const QString imports = f.store->importsDir();
        // Each folder gets a picture, so that an empty folder is not the reason for removing it.
        const auto folderWith = [&imports](const QString &name) {
            QVERIFY(QDir().mkpath(imports + "/" + name));
            makeJpeg(imports + "/" + name + "/original.jpg");
        };
        folderWith("local_0000dead"); // an import killed before its record
        folderWith("local_0000beef"); // one that is running now
        folderWith("local_0000cafe"); // named in a kept index
        folderWith("local_ABCDEF12"); // not an import's name
        // The text stops in the middle and cannot be parsed as JSON, so the id in it has to be
        // found by searching the text.
        QVERIFY(writeFileAtomically(imports + "/imports.json.bad-20240101-000000", "[{\"id\": \"local_0000cafe\""));
        // The index's name with six more characters, as a temporary file has when a write was cut
        // short. It is neither the index nor a kept one, and is removed.
        QVERIFY(writeFileAtomically(imports + "/imports.json.QwErTy", "[{\"id\": "));
        // Named like an import, but a file and not a folder, so the clean-up leaves it.
        QFile plain(imports + "/local_0000f00d");
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        {
            // The claim lasts until the end of this block, so the store built inside it sees a
            // folder that is in use, and the one built after it does not.
            const std::optional<ImportFolderClaim> running = ImportFolderClaim::tryClaim(imports + "/local_0000beef");
            QVERIFY(running);
            QVERIFY(!ImportFolderClaim::tryClaim(imports + "/local_0000beef")); // held
            f.build();
            QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{kept});
            // Missing from this list are local_0000dead and the temporary imports.json.QwErTy, the
            // two entries the start has removed.
            QStringList expected{"imports.json",      "imports.json.bad-20240101-000000",
                                 "imports.json.lock", kept.id,
                                 "local_0000beef",    "local_0000cafe",
                                 "local_0000f00d",    "local_ABCDEF12"};
            // The id of the kept import is random, so its place among the others is known only
            // after sorting.
            expected.sort();
            QCOMPARE(folderEntries(imports), expected);
        }
        // Once it is let go of (its program ended), the next start removes it.
        f.build();
        QVERIFY(!QFileInfo::exists(imports + "/local_0000beef"));
        QVERIFY(QFileInfo::exists(f.folderOf(kept) + "/original.jpg"));
        QCOMPARE(indexIDs(f.store->importsIndexURL()), QStringList{kept.id});
    }

    // An index that exists but cannot be read is never replaced, and says
    // so: the list is empty, importing and removing fail with the reason,
    // and no folder is taken for a left-over. The same from qiro-tool,
    // within seconds.
    void anIndexThatCannotBeReadIsLeftAlone_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("reason");
        // Shared by the folder, the pipe and the device: the kind of file is what is reported, not
        // what reading it would have done.
        const QString notRegular = "The file couldn't be opened because it is not a regular file (it is a folder, a "
                                   "pipe or a device).";
        QTest::newRow("a folder") << "folder" << notRegular;
        QTest::newRow("a pipe") << "fifo" << notRegular;
        QTest::newRow("a link to /dev/zero") << "zero" << notRegular;
        QTest::newRow("too large") << "large"
                                   << "The file couldn't be opened because it is too large.";
        // The superuser can read a file without the permission, so as root this row would not
        // produce the error it expects.
        if (geteuid() != 0) // permissions do not bind the superuser
            QTest::newRow("no permission")
                << "unreadable"
                << "The file couldn't be opened because you don't have permission to view it.";
    }
    void anIndexThatCannotBeReadIsLeftAlone()
    {
        QFETCH(QString, form);
        QFETCH(QString, reason);
        Fixture f;
        // A real import first, so that there is an index worth keeping and a folder that could be
        // mistaken for a left-over while the index is unreadable.
        const WallpaperItem earlier = f.import({makeJpeg(f.file("earlier.jpg"))}).value(0);
        const QString index = f.store->importsIndexURL();
        const QByteArray before = readFile(index);
        QVERIFY(QFile::remove(index));
        if (form == "folder")
            QVERIFY(QDir().mkpath(index + "/inside"));
        // No program writes to this pipe, so a plain open for reading would wait without end. The
        // time limits below would show that.
        if (form == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(index).constData(), 0600), 0);
        // Reading /dev/zero never reaches an end. The index is a link here, so it is the target's
        // kind that has to be checked.
        if (form == "zero")
            QVERIFY(QFile::link("/dev/zero", index));
        if (form == "large" || form == "unreadable") {
            QFile file(index);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
            // One byte over the limit. The file starts with the valid index, so its size is the
            // reason for refusing it.
            if (form == "large")
                QVERIFY(file.resize(ImportsIndex::kMaxBytes + 1));
            file.close();
        }
        // The owner keeps the right to write but not to read, so replacing the file would be
        // possible although reading it is not.
        if (form == "unreadable")
            QFile::setPermissions(index, QFile::WriteOwner);
        // Gives the permissions back when a failed check leaves the test early. It is dismissed
        // near the end, where the permissions are restored in the normal course.
        auto allowAgain = qScopeGuard([&] { QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner); });
        const QFileInfo was(index);
        const QString message = "The list of imported wallpapers (imports.json) cannot be read: " + reason
                                + " It was left as it is; local wallpapers cannot be imported or removed until it "
                                  "can be read.";

        QElapsedTimer clock;
        clock.start();
        f.build();
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(f.store->importedWallpapers().isEmpty());
        QCOMPARE(f.store->statusToast(), std::optional<QString>(message));

        // The picture itself is fine; the import fails because its record could not be added to
        // the list. The list of entries below shows that it leaves no folder behind.
        QVERIFY(f.import({makeJpeg(f.file("new.jpg"))}).isEmpty());
        QCOMPARE(f.store->statusToast(), std::optional<QString>("Import failed: " + message));
        QVERIFY(f.store->statusToastIsError());
        QVERIFY(f.store->importedWallpapers().isEmpty());
        f.store->removeImportedWallpaper(earlier); // not listed: nothing happens
        const QFileInfo now(index);
        QCOMPARE(now.isDir(), was.isDir());
        QCOMPARE(now.isSymLink(), was.isSymLink());
        QCOMPARE(now.size(), was.size());
        QCOMPARE(now.lastModified(), was.lastModified());
        // The earlier import's folder stays; nothing new is left.
        QCOMPARE(folderEntries(f.store->importsDir()), QStringList({"imports.json", "imports.json.lock", earlier.id}));

        // The same three operations in a separate program: listing, removing and importing each
        // end with status 1 and give the reason, within the time limit.
        for (const QStringList &command : {QStringList{"imports"}, QStringList{"remove-import", earlier.id},
                                           QStringList{"import", makeJpeg(f.file("tool.jpg"))}}) {
            clock.restart();
            const ToolRun run = runTool(command);
            QVERIFY(clock.elapsed() < 10000);
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains("The list of imported wallpapers (imports.json) cannot be read: " + reason),
                     qPrintable(run.err));
        }
        // Three more programs have started since the last look, and each start could have cleared
        // away folders without a record. The earlier import's folder is still there.
        QCOMPARE(folderEntries(f.store->importsDir()), QStringList({"imports.json", "imports.json.lock", earlier.id}));

        // Readable again: nothing was lost.
        allowAgain.dismiss();
        QFile::setPermissions(index, QFile::ReadOwner | QFile::WriteOwner);
        if (form == "folder")
            QVERIFY(QDir(index).removeRecursively());
        else
            QVERIFY(QFile::remove(index));
        // The saved bytes go back in place of the obstacle, and the next start has to find the
        // earlier import complete, its picture included.
        QVERIFY(writeFileAtomically(index, before));
        f.build();
        QCOMPARE(f.store->importedWallpapers(), QList<WallpaperItem>{earlier});
    }

    // Pictures are opened by what they hold, not by their names.
    void picturesAreKnownByTheirContent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("extension");
        // A number of its own, because the stored extension and the content can disagree about
        // whether a wallpaper is dynamic.
        QTest::addColumn<int>("stages");
        QTest::newRow("JPEG named .heic") << "morning.heic"
                                          << "jpeg"
                                          << "heic" << 1;
        QTest::newRow("PNG named .heif") << "noon.heif"
                                         << "png"
                                         << "heif" << 1;
        // makeHeic writes three frames here, yet one stage is expected: under a .jpg name the
        // picture is imported as a still, although it is decoded as the HEIC it is.
        QTest::newRow("HEIC named .jpg") << "dusk.jpg"
                                         << "heic"
                                         << "jpg" << 1;
    }
    void picturesAreKnownByTheirContent()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, extension);
        QFETCH(int, stages);
        Fixture f;
        const QString path = f.file(name);
        // Large enough to be a usable import: a corner of noise.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(paletteColor(5));
        // A fixed seed, so that each run produces the same picture. Noise compresses badly and
        // makes the file large enough, while the corner of 60 by 60 pixels leaves the middle,
        // which paletteIndexOf samples, in plain colour 5.
        QRandomGenerator noise(7);
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x)
                picture.setPixel(x, y, noise.generate());
        }
        if (content == "heic")
            makeHeic(path, 3);
        else
            QVERIFY(picture.save(path, content == "jpeg" ? "JPEG" : "PNG"));

        const QList<WallpaperItem> imported = f.import({path});
        QCOMPARE(imported.size(), 1);
        const WallpaperItem &item = imported.first();
        QCOMPARE(item.title, QFileInfo(name).completeBaseName());
        // The name's extension is kept even where it contradicts the content.
        QCOMPARE(item.heicFileName, "original." + extension);
        QCOMPARE(item.stageCount, stages);
        QCOMPARE(f.store->statusToast(), std::optional<QString>("Imported: " + item.title));
        QVERIFY(f.store->isValidWallpaperFile(f.folderOf(item) + "/original." + extension, true));
        // The HEIC's thumbnail shows its frame 0, and the other two show the filled picture. A
        // right colour proves that the content was decoded in spite of the name.
        QCOMPARE(paletteIndexOf(f.folderOf(item) + "/thumb.jpg", 16), content == "heic" ? 0 : 5);
    }

    // The folder removal itself: a direct child named by an import id only,
    // and a link in its place is removed without following it.
    void folderRemovalStaysInsideTheImportsFolder()
    {
        TempHome home;
        const QString imports = home.filePath("data/imports");
        const QString outside = home.filePath("data/precious");
        QVERIFY(QDir().mkpath(imports + "/local_00000001"));
        QVERIFY(QDir().mkpath(outside));
        makeJpeg(outside + "/keep.jpg");
        makeJpeg(imports + "/local_00000001/original.jpg");
        // The link has a valid import name but leads to a folder outside. Deleting through it
        // would destroy keep.jpg.
        QVERIFY(QFile::link(outside, imports + "/local_0000000f"));

        // Each of these would lead to the imports folder itself, its parent or a neighbour once
        // joined to the path. The name is refused, even though "local_00000001/.." begins with a
        // valid id.
        for (const char *bad : {"..", "../precious", "", "local_00000001/..", "."})
            QVERIFY2(!ImportFolders::removeImportFolder(imports, QString::fromUtf8(bad)), bad);
        QVERIFY(ImportFolders::removeImportFolder(imports, "local_0000000f"));
        QVERIFY(QFileInfo(outside + "/keep.jpg").isFile());
        QVERIFY(!QFileInfo(imports + "/local_0000000f").isSymLink());
        QVERIFY(ImportFolders::removeImportFolder(imports, "local_00000001"));
        // The imports folder itself stays, now empty.
        QCOMPARE(folderEntries(imports), QStringList());
        QCOMPARE(folderEntries(home.filePath("data")), QStringList({"imports", "precious"}));
    }

    // ---- qiro-tool

    void toolImportListAndRemove()
    {
        TempHome home;
        // The tool is a separate process, so the language provider set in init() does not reach
        // it; it takes the language from the settings in the shared temporary home.
        Settings().setValue("appLanguage", "en");
        // The tab in the name would add a column to the tool's tab-separated output, so the title
        // is expected with a blank in its place.
        const QString heic = makeHeic(home.filePath("Dawn\tPatrol.heic"), 6);
        const QString jpeg = makeJpeg(home.filePath("noon.jpg"));

        const ToolRun imported = runTool({"import", heic, jpeg});
        QCOMPARE(imported.status, 0);
        const QStringList lines = imported.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QStringList first = lines.at(0).split('\t'), second = lines.at(1).split('\t');
        QVERIFY2(ImportRules::isImportID(first.at(0)), qPrintable(lines.at(0)));
        // Six frames give five stages, and the last column is the number of stages.
        QCOMPARE(first.mid(1), QStringList({"Dawn Patrol", "5"}));
        QCOMPARE(second.mid(1), QStringList({"noon", "1"}));

        const ToolRun listed = runTool({"imports"});
        QCOMPARE(listed.status, 0);
        // Listing prints the same lines in the same order as the import did, so scripts can read
        // both in one way.
        QCOMPARE(listed.out, imported.out);

        const ToolRun removed = runTool({"remove-import", first.at(0)});
        QCOMPARE(removed.status, 0);
        QCOMPARE(removed.out, QString("Removed local wallpaper: Dawn Patrol\n"));
        QCOMPARE(runTool({"imports"}).out, lines.at(1) + "\n");

        // The id is well formed but belongs to no import. The tool reports it with status 1,
        // whereas the store's own removal passes over it silently.
        const ToolRun unknown = runTool({"remove-import", "local_00000000"});
        QCOMPARE(unknown.status, 1);
        QVERIFY(unknown.err.contains("local_00000000"));
        const ToolRun nothing = runTool({"import", home.filePath("missing.jpg")});
        QCOMPARE(nothing.status, 1);
        QVERIFY2(nothing.err.contains("No valid image files found"), qPrintable(nothing.err));
    }

    // Programs importing and removing at the same time lose nothing: every
    // id an import reported is in the index, every removed one is gone, and
    // no folder is left without a record.
    void programsImportingAndRemovingAtOnceLoseNothing()
    {
        TempHome home;
        const QString a = makeJpeg(home.filePath("a.jpg"));
        const QString b = makeJpeg(home.filePath("b.jpg"), QColor(200, 60, 30));
        constexpr int kRounds = 20;
        // One run imports the same picture 20 times and so prepares an id for each round to
        // remove.
        const ToolRun seeded = runTool(QStringList{"import"} + QStringList(kRounds, a));
        QCOMPARE(seeded.status, 0);
        const QStringList toRemove = reportedIDs(seeded.out);
        QCOMPARE(toRemove.size(), kRounds);

        QStringList reported;
        for (int round = 0; round < kRounds; ++round) {
            const QList<QStringList> commands{{"import", a}, {"import", b}, {"remove-import", toRemove.at(round)}};
            std::vector<std::unique_ptr<QProcess>> tools;
            // All three programs are started before any of them is waited for, so that their
            // changes to the index overlap.
            for (const QStringList &args : commands)
                tools.push_back(startTool(args));
            for (const auto &tool : tools) {
                QVERIFY(tool->waitForFinished(60000));
                QVERIFY2(tool->exitStatus() == QProcess::NormalExit && tool->exitCode() == 0,
                         tool->readAllStandardError().constData());
            }
            // The first two commands are the imports. The third prints a removal message, which
            // has no id to collect.
            reported += reportedIDs(QString::fromUtf8(tools[0]->readAllStandardOutput()));
            reported += reportedIDs(QString::fromUtf8(tools[1]->readAllStandardOutput()));
        }
        QCOMPARE(reported.size(), 2 * kRounds);
        const QString imports = AppPaths::appSupportFolder() + "/imports";
        QStringList indexed = indexIDs(imports + "/imports.json");
        indexed.sort();
        reported.sort();
        // Equality covers both directions: an id missing from the index is a lost import, and one
        // too many is a seeded import that came back after its removal.
        QCOMPARE(indexed, reported);
        // Each record has its folder and each folder its record.
        QCOMPARE(importFolders(imports), indexed);
    }

    // Imports killed in the middle leave folders without a record; the next
    // program to start removes them.
    void killedImportsLeaveNothingBehind()
    {
        TempHome home;
        // Frames large enough that each import takes a moment to make.
        const QString heic = home.filePath("dawn.heic");
        // The longer an import takes, the better the chance of killing it between making its
        // folder and writing its record.
        QVERIFY(writeTestHeic(heic, 6, QSize(960, 540)));
        const QString imports = AppPaths::appSupportFolder() + "/imports";
        QVERIFY(QDir().mkpath(imports));
        int cutShort = 0;
        for (int round = 0; round < 8; ++round) {
            // Folders left by earlier rounds may still be here, so a new one is recognised by
            // comparison with this list.
            const QStringList before = importFolders(imports);
            const auto tool = startTool({"import", heic});
            // Killed as soon as its folder shows (or when it is done).
            const auto madeOne = [&] {
                const QStringList now = importFolders(imports);
                return std::any_of(now.begin(), now.end(), [&](const QString &id) { return !before.contains(id); });
            };
            QElapsedTimer limit;
            limit.start();
            // Ends when a new folder shows, when the tool has finished, or after 20 seconds.
            // waitForFinished(0) only asks and does not wait.
            while (!madeOne() && limit.elapsed() < 20000 && !tool->waitForFinished(0))
                QThread::usleep(100);
            // On Linux this sends SIGKILL, so the tool gets no chance to tidy up after itself.
            tool->kill();
            tool->waitForFinished(10000);
            const QStringList indexed = indexIDs(imports + "/imports.json");
            // A folder without a record means that the import was stopped in between. A kill that
            // came too late leaves both and adds nothing.
            for (const QString &folder : importFolders(imports))
                cutShort += indexed.contains(folder) ? 0 : 1;
        }
        // Without at least one interrupted import the final comparison would prove nothing, so
        // that case fails instead of passing unnoticed.
        QVERIFY2(cutShort > 0, "no import was cut short");

        // Listing alone is enough: the clean-up belongs to the start and does not need another
        // import.
        QCOMPARE(runTool({"imports"}).status, 0);
        QStringList indexed = indexIDs(imports + "/imports.json");
        indexed.sort();
        QCOMPARE(importFolders(imports), indexed);
    }
};

// The version of the macro that creates a QApplication, needed because the panel tests open a real
// QFileDialog and a QWindow.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
