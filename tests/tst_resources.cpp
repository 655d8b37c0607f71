// The built-in demo catalog made by tools/make-demo-wallpapers at build time:
// every address it names exists, the files match what the catalog says, and
// the install step's catalog rewrite points at the installed copy.
#include "core/BuiltInResources.h"
#include "imaging/ImageSource.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

// Unopened file, broken JSON and a top level that is not an object come back alike, as an empty
// object. Callers need one isEmpty() check, and later key lookups on it yield undefined values
// instead of crashing.
QJsonObject readCatalog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// JSON has one number type, so isDouble() holds for 3 as well as 2.5. toInteger() gives its
// default 0 for a number with a fraction: 2.5 compares with 0 and fails, while 3 compares with 3
// and passes.
bool isIntegral(const QJsonValue &v)
{
    return v.isDouble() && v.toDouble() == double(v.toInteger());
}

// The local path of a file URL text, or empty when it is not one.
QString localPath(const QJsonValue &v)
{
    // The prefix is tested on the raw text, so a web address or a bare path yields empty.
    // toLocalFile() undoes the percent encoding, turning %20 back into a space before the path is
    // used on disk.
    if (!v.isString() || !v.toString().startsWith(QLatin1String("file://")))
        return {};
    return QUrl(v.toString()).toLocalFile();
}

// A missing key is added as an empty string rather than skipped, so a hole in the catalog reaches
// the caller's checks and fails there. A wallpaper with 4 stages contributes 2 + 4 = 6 entries.
QStringList allAddresses(const QJsonObject &catalog)
{
    QStringList out;
    for (const QJsonValue &w : catalog.value("wallpapers").toArray()) {
        out << w["thumbURL"].toString() << w["heicURL"].toString();
        for (const QJsonValue &s : w["stages"].toArray())
            out << s["previewURL"].toString();
    }
    return out;
}

} // namespace

// Qt Test runs the slots in the order they are declared. They share no members, but the folder
// override is process-wide state, so a slot that sets it has to clear it for those that follow.
class TestResources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderIsFoundFromTheBuildTree()
    {
        const QString folder = builtInResourcesFolder();
        QVERIFY2(!folder.isEmpty(), "no built-in resources (is the demo_wallpapers target built?)");
        // Both sides are made canonical so that a symbolic link or a ".." in one of the paths does
        // not count as a difference.
        QCOMPARE(QDir(folder).canonicalPath(), QDir(QStringLiteral(QIRO_DEMO_DIR)).canonicalPath());
        QCOMPARE(builtInCatalogPath(), folder + QStringLiteral("/catalog.json"));
        QCOMPARE(builtInThumbnailsFolder(), folder + QStringLiteral("/thumbs"));

        // The catalog path follows the override without a look at the disk. Passing an empty
        // string ends the override and brings the first answer back, which the remaining slots
        // depend on.
        overrideBuiltInResourcesFolder(QStringLiteral("/nowhere"));
        QCOMPARE(builtInCatalogPath(), QStringLiteral("/nowhere/catalog.json"));
        overrideBuiltInResourcesFolder({});
        QCOMPARE(builtInResourcesFolder(), folder);
    }

    void catalogDocumentIsComplete()
    {
        const QJsonObject catalog = readCatalog(builtInCatalogPath());
        QVERIFY(!catalog.isEmpty());
        QVERIFY(isIntegral(catalog["version"]));
        QVERIFY(catalog["updatedAt"].isString());
        const QJsonArray wallpapers = catalog["wallpapers"].toArray();
        // Four is the sum of the per-mode minimums checked at the end of this slot: two solar, one
        // appearance, one static.
        QVERIFY(wallpapers.size() >= 4);

        QSet<QString> ids;
        QHash<QString, int> modes;
        for (const QJsonValue &value : wallpapers) {
            const QJsonObject w = value.toObject();
            const QString id = w["id"].toString();
            QVERIFY2(id.startsWith(QLatin1String("qiro-demo-")), qPrintable(id));
            // Ids have to be unique because the thumbnail and the HEIC file are named after them;
            // two equal ids would claim the same files.
            QVERIFY(!ids.contains(id));
            ids.insert(id);
            for (const char *key : {"vol", "title", "subtitle", "location", "titleEn", "subtitleEn", "locationEn",
                                    "heicFileName", "thumbURL", "heicURL"}) {
                QVERIFY2(w[key].isString() && !w[key].toString().isEmpty(), key);
            }
            for (const char *key : {"heroIndex", "stageCount", "fileSizeBytes"})
                QVERIFY2(isIntegral(w[key]), key);
            const QString mode = w["mode"].toString();
            QVERIFY2(QStringList({"solar", "appearance", "static"}).contains(mode), qPrintable(mode));
            modes[mode]++;

            const QJsonArray stages = w["stages"].toArray();
            QCOMPARE(stages.size(), w["stageCount"].toInteger());
            // The hero index counts from zero: with 4 stages 0 to 3 pass and 4 fails. An empty
            // stage list fails for whatever index is given.
            QVERIFY(w["heroIndex"].toInteger() >= 0 && w["heroIndex"].toInteger() < stages.size());
            if (mode == QLatin1String("solar"))
                QVERIFY(stages.size() >= 4 && stages.size() <= 8);
            else
                QCOMPARE(stages.size(), mode == QLatin1String("appearance") ? 2 : 1);
            // Starting at -1 lets the first stage sit at hour 0. After that hours must rise
            // strictly and stay below 24, so 0, 6, 12, 18 passes while 6, 6 or a final 24 fails.
            double lastHour = -1;
            for (int i = 0; i < stages.size(); ++i) {
                const QJsonObject st = stages[i].toObject();
                // The default of -1 keeps a missing index in the first stage from passing as 0.
                QCOMPARE(st["index"].toInteger(-1), i);
                QVERIFY(st["hour"].isDouble());
                QVERIFY(st["hour"].toDouble() > lastHour && st["hour"].toDouble() < 24);
                lastHour = st["hour"].toDouble();
                for (const char *key : {"time", "label", "desc", "labelEn", "descEn", "previewURL"})
                    QVERIFY2(st[key].isString() && !st[key].toString().isEmpty(), key);
            }
        }
        QVERIFY(modes.value("solar") >= 2);
        QVERIFY(modes.value("appearance") >= 1);
        QVERIFY(modes.value("static") >= 1);
        for (const QJsonValue &id : catalog["featuredIDs"].toArray())
            QVERIFY(ids.contains(id.toString()));
    }

    void everyAddressIsAFileThatMatches()
    {
        const QString folder = builtInResourcesFolder();
        const QJsonObject catalog = readCatalog(builtInCatalogPath());
        for (const QString &address : allAddresses(catalog)) {
            const QString path = localPath(address);
            QVERIFY2(!path.isEmpty(), qPrintable(address));
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
            // Canonical paths expose links that lead out of the folder. The added slash keeps a
            // sibling such as "demo2" from matching the prefix "demo".
            QVERIFY2(QFileInfo(path).canonicalFilePath().startsWith(QDir(folder).canonicalPath() + QLatin1Char('/')),
                     qPrintable(path));
        }
        for (const QJsonValue &value : catalog["wallpapers"].toArray()) {
            const QJsonObject w = value.toObject();
            const QString id = w["id"].toString();
            const QString heic = localPath(w["heicURL"]);
            QCOMPARE(QFileInfo(heic).size(), w["fileSizeBytes"].toInteger());
            // The size comparison above would also pass for a tiny file recorded with its true
            // size, so a floor is checked separately.
            QVERIFY(QFileInfo(heic).size() > 100000);
            QCOMPARE(w["heicFileName"].toString(), id + QStringLiteral(".heic"));
            const auto source = ImageSource::open(heic);
            QVERIFY2(source, qPrintable(heic));
            QVERIFY(source->isHeic());
            // The file holds one frame per stage, which is what lets a stage's index double as a
            // frame index when brightness is measured below.
            QCOMPARE(source->frameCount(), int(w["stageCount"].toInteger()));
            for (int i = 0; i < source->frameCount(); ++i)
                QCOMPARE(source->frameSize(i), QSize(1920, 1080));

            // The built-in thumbnail the image cache looks up by id.
            const QString thumb = builtInThumbnailsFolder() + QLatin1Char('/') + id + QStringLiteral(".jpg");
            QImageReader thumbReader(thumb);
            QVERIFY2(thumbReader.canRead(), qPrintable(thumb));
            QCOMPARE(thumbReader.size(), QSize(640, 360));
            for (const QJsonValue &stage : w["stages"].toArray()) {
                // No canRead() check is needed here: a missing or unreadable preview reports an
                // invalid size, which differs from 1280 by 720.
                QImageReader preview(localPath(stage["previewURL"]));
                QCOMPARE(preview.size(), QSize(1280, 720));
            }
        }
    }

    void stageFramesFollowTheHour()
    {
        // Night frames are darker than noon frames: the drawing follows the
        // stage's hour.
        const QJsonObject catalog = readCatalog(builtInCatalogPath());
        for (const QJsonValue &value : catalog["wallpapers"].toArray()) {
            const QJsonObject w = value.toObject();
            if (w["mode"].toString() != QLatin1String("solar"))
                continue;
            const auto source = ImageSource::open(localPath(w["heicURL"]));
            QVERIFY(source);
            const QJsonArray stages = w["stages"].toArray();
            int night = -1, day = -1;
            for (int i = 0; i < stages.size(); ++i) {
                const double hour = stages[i]["hour"].toDouble();
                // The night window runs across midnight, hence "or" where the noon window uses
                // "and". The last match wins: with hours 2, 13 and 22 the night frame is the one
                // at 22.
                if (hour >= 20 || hour < 4)
                    night = i;
                if (hour >= 10 && hour <= 14)
                    day = i;
            }
            // Both must be found before measuring, otherwise -1 would be handed to thumbnail() as
            // a frame index.
            QVERIFY(night >= 0 && day >= 0);
            // Averages the gray value, 0 to 255, over a small thumbnail, which is far cheaper than
            // reading a full frame. The RGB32 conversion gives pixel() one layout to read whatever
            // format the thumbnail has.
            const auto brightness = [&](int index) {
                const QImage small = source->thumbnail(index, 64).value().convertToFormat(QImage::Format_RGB32);
                double sum = 0;
                for (int y = 0; y < small.height(); ++y)
                    for (int x = 0; x < small.width(); ++x)
                        sum += qGray(small.pixel(x, y));
                return sum / (small.width() * small.height());
            };
            QVERIFY2(brightness(day) > brightness(night) + 60, qPrintable(w["id"].toString()));
        }
    }

    void installedCatalogNamesTheInstalledFolder()
    {
        // What the install step does: copy the folder, rewrite the catalog
        // for its new place (here a path with a space and Chinese letters).
        TempHome home;
        const QString target = home.filePath(QStringLiteral("share dir/壁纸/demo"));
        const QString source = builtInResourcesFolder();
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(source).relativeFilePath(file);
            // The catalog is left out of the copy, so the one read further down can only come from
            // the generator run.
            if (relative == QLatin1String("catalog.json"))
                continue;
            // QFile::copy() does not create directories, so the parent is made first.
            QVERIFY(QDir().mkpath(QFileInfo(target + QLatin1Char('/') + relative).path()));
            QVERIFY(QFile::copy(file, target + QLatin1Char('/') + relative));
        }
        QProcess generator;
        // Arguments go to the process as a list, with no shell between, so the space in the target
        // path does not split it.
        generator.start(QStringLiteral(QIRO_DEMO_GENERATOR),
                        {"--catalog-only", "--out", target, "--base-path", target});
        QVERIFY(generator.waitForFinished(60000));
        QCOMPARE(generator.exitCode(), 0);

        const QJsonObject catalog = readCatalog(target + QStringLiteral("/catalog.json"));
        const QJsonObject original = readCatalog(builtInCatalogPath());
        QCOMPARE(catalog["wallpapers"].toArray().size(), original["wallpapers"].toArray().size());
        // Full encoding turns the space into %20 and the Chinese letters into percent escapes, the
        // form the catalog must use. The trailing slash makes the prefix test below stop at the
        // folder boundary.
        const QString base = QUrl::fromLocalFile(target + QLatin1Char('/')).toString(QUrl::FullyEncoded);
        QVERIFY(base.contains(QLatin1String("share%20dir")));
        QCOMPARE(catalog["baseURL"].toString(), base);
        for (const QString &address : allAddresses(catalog)) {
            QVERIFY2(address.startsWith(base), qPrintable(address));
            QVERIFY2(QFileInfo(localPath(address)).isFile(), qPrintable(address));
        }
        // Without the pictures there is no catalog to write.
        QVERIFY(QDir(target + QStringLiteral("/wallpapers")).removeRecursively());
        // The same QProcess can be started again because the first run has finished.
        generator.start(QStringLiteral(QIRO_DEMO_GENERATOR), {"--catalog-only", "--out", target});
        QVERIFY(generator.waitForFinished(60000));
        QCOMPARE(generator.exitCode(), 1);
    }
};

// Runs with a core application, so no display is needed. The moc include is required because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
