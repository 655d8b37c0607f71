// qiro-tool's sign-url, download and cache commands, run as a separate
// process in a temporary home: the built-in demo catalog's local files, and a
// cached catalog whose files come through a loopback signing endpoint.
#include "core/AppPaths.h"
#include "core/WallpaperURLSigner.h"
#include "imaging/HeicWriter.h"
#include "support/SigningServer.h"
#include "support/TempHome.h"
#include "support/TestWallpapers.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

namespace {

// The 16 hex digits are 8 bytes; repeated 8 times they make a 64-byte key. The tool, the signing
// server and the expected signature all use this one value.
const QByteArray kKey = QByteArray::fromHex(QByteArray("fedcba9876543210").repeated(8));

// Stores the key in the current home, so a TempHome must exist first. The value is wrapped in
// quotes because settings set takes JSON. A QCOMPARE that fails here leaves only this helper: the
// test goes on, already marked as failed.
void setKey()
{
    QCOMPARE(
        runTool({"settings", "set", "config.signingKeyHex", "\"" + QString::fromLatin1(kKey.toHex()) + "\""}).status,
        0);
}

// Returns an empty array when the file cannot be opened, which then differs from the real content
// it is compared with.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of a failing command (Qt may warn before it).
QString lastLine(const QString &text)
{
    // Trimming first drops the final line break, which would otherwise make the last piece empty.
    // Splitting an empty text still gives one piece, so last() has something to return.
    return text.trimmed().split('\n').last();
}

} // namespace

// The tests look at the files the tool leaves behind as well as at its output. Expected paths come
// from AppPaths in the test process, so test and tool must resolve the same temporary home; each
// slot therefore creates its TempHome first.
class TestToolFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInDemoWallpaperIsDownloadedAndCached()
    {
        TempHome home;
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        const QString id = "qiro-demo-alpine-lake";
        const ToolRun run = runTool({"download", id});
        QCOMPARE(run.status, 0);
        // Each wallpaper has a folder of its own, named by its id, and in it a file named by the
        // id's cache file name.
        const QString expected =
            AppPaths::appSupportFolder() + "/wallpapers/" + id + "/" + WallpaperURLSigner::cacheFileName(id);
        // Standard output holds the path and nothing else, so a script can use it directly.
        QCOMPARE(run.out, expected + "\n");
        QCOMPARE(readFile(expected), readFile(QStringLiteral(QIRO_DEMO_DIR "/wallpapers/") + id + ".heic"));

        // The size is given in whole megabytes, so a small cached file is listed by id and still
        // reads 0 MB. The line is therefore the same before and after clearing; the missing file
        // is the proof.
        QCOMPARE(runTool({"cache"}).out, id + "\nsize: 0 MB\n");
        QCOMPARE(runTool({"cache", "clear"}).out, QString("size: 0 MB\n"));
        QVERIFY(!QFile::exists(expected));
        QCOMPARE(runTool({"cache", "sideways"}).status, 1);
    }

    void aCatalogFileNamingABrokenLocalFileFails()
    {
        TempHome home;
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        QFile small(home.filePath("small.heic"));
        QVERIFY(small.open(QIODevice::WriteOnly));
        // The file exists and can be read but holds no image, so the failure is about its content
        // and not about a missing file.
        small.write(QByteArray(5000, 'x'));
        small.close();
        QFile catalog(home.filePath("catalog.json"));
        QVERIFY(catalog.open(QIODevice::WriteOnly));
        catalog.write(R"({"version": 1, "updatedAt": "t", "wallpapers": [{"id": "small", "vol": "1", "title": "t",
            "subtitle": "s", "location": "l", "heroIndex": 0, "stageCount": 1, "thumbURL": "t.jpg",
            "heicURL": "small.heic", "stages": []}]})");
        catalog.close();

        const ToolRun run = runTool({"download", "small", "--catalog", catalog.fileName()});
        QCOMPARE(run.status, 1);
        QCOMPARE(lastLine(run.err),
                 QString("Qiro 105: Downloaded wallpaper file is invalid or corrupted. Please try again."));
        // An id that the catalog does not contain fails as well.
        QCOMPARE(runTool({"download", "other", "--catalog", catalog.fileName()}).status, 1);
    }

    void signingAndDownloadingThroughTheCatalogsEndpoint()
    {
        TempHome home;
        setKey();
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        QTemporaryDir files;
        QVERIFY(writeTestHeic(files.filePath("lake.heic"), 2, QSize(256, 256)));
        // Large enough to count as a wallpaper.
        const QByteArray heic = readFile(files.filePath("lake.heic"));
        // Padding in the form of a "free" box, which HEIC readers skip, so the image stays valid:
        // 4 bytes for the size, 4 for the type and 200000 of filler.
        QByteArray padded = heic + QByteArray(4, '\0') + "free" + QByteArray(200000, '\0');
        // The box size is big-endian and includes its own header: 4 + 4 + 200000 = 200008. It
        // overwrites the four zero bytes placed right after the original file.
        qToBigEndian(quint32(200008), padded.data() + heic.size());

        SigningServer server(kKey);
        // The signing server also serves the files themselves, on another path. The handler uses
        // padded by reference, so padded must outlive the server.
        server.http().server().Get(R"(/files/(.+))", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(padded.toStdString(), "image/heic");
        });
        server.start();
        // A catalog from the network, cached: its files come through the
        // signer at its endpoint.
        QDir().mkpath(AppPaths::appSupportFolder());
        QFile cache(AppPaths::appSupportFolder() + "/catalog_cache.json");
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // The entry has no heicURL and no stages, so its file can only be reached through the
        // signer at downloadEndpoint. The space in the id "lake 1" tests the escaping.
        cache.write(R"({"version": 1, "updatedAt": "t", "downloadEndpoint": ")" + server.endpoint().toUtf8()
                    + R"(", "wallpapers": [{"id": "lake 1", "vol": "1", "title": "t", "subtitle": "s",
                    "location": "l", "heroIndex": 0, "stageCount": 2, "thumbURL": "t.jpg", "stages": []}]})");
        cache.close();

        // A fixed time makes the signature predictable, so the whole address can be compared.
        const ToolRun dry = runTool({"sign-url", "lake 1", "--ts", "1700000000", "--dry-run"});
        // The signature covers the id and the time joined by a colon, with the id unescaped: "lake
        // 1:1700000000". Only the address carries it as lake%201.
        const QByteArray sig =
            QMessageAuthenticationCode::hash("lake 1:1700000000", kKey, QCryptographicHash::Sha256).toHex();
        QCOMPARE(dry.out, server.endpoint() + "?id=lake%201&ts=1700000000&kid=v1&sig=" + sig + "\n");
        // A dry run builds the address but sends nothing.
        QCOMPARE(server.requestCount(), 0);

        const ToolRun signedURL = runTool({"sign-url", "lake 1"});
        QCOMPARE(signedURL.status, 0);
        QCOMPARE(signedURL.out, server.http().baseUrl() + "/files/lake%201\n");
        // value(0) gives a default entry when no request arrived, where at(0) would abort the test
        // program.
        QVERIFY(server.requests().value(0).signatureValid);

        const ToolRun download = runTool({"download", "lake 1"});
        QCOMPARE(download.status, 0);
        QCOMPARE(readFile(download.out.trimmed()), padded);
        QCOMPARE(runTool({"cache"}).out, QString("lake 1\nsize: 0 MB\n"));

        // Without a key nothing is sent.
        QCOMPARE(runTool({"settings", "set", "config.signingKeyHex", "\"\""}).status, 0);
        const ToolRun noKey = runTool({"sign-url", "lake 1"});
        QCOMPARE(noKey.status, 1);
        QVERIFY(lastLine(noKey.err).startsWith("Qiro.Config 1: No valid download signing key is configured"));
        // One request from sign-url and one from download. Neither the dry run nor the attempt
        // without a key adds to the count.
        QCOMPARE(server.requestCount(), 2);
    }

    // Something else in place of one of our small files (a pipe without a
    // writer, a link to an endless device, a folder) fails clearly within
    // seconds, and is left where it is.
    void oddThingsInPlaceOfOurFilesFailClearly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("form");
        // Three files in three forms make nine rows. addRow formats the row name as printf does,
        // and the plain C strings are stored as QString, matching the columns.
        for (const char *file : {"imports index", "desktop record", "catalog file"}) {
            for (const char *form : {"pipe", "link to /dev/zero", "folder"})
                QTest::addRow("%s, %s", file, form) << file << form;
        }
    }
    void oddThingsInPlaceOfOurFilesFailClearly()
    {
        QFETCH(QString, file);
        QFETCH(QString, form);
        TempHome home;
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        const QString path = file == "imports index"    ? AppPaths::appSupportFolder() + "/imports/imports.json"
                             : file == "desktop record" ? home.path() + "/.local/state/qiro/desktop-pictures.json"
                                                        : home.filePath("catalog/catalog.json");
        // Only the parent folder is made here; the path itself stays free for the pipe, link or
        // folder.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (file == "catalog file") {
            // Shown once, so that a failed refresh keeps it and says why.
            QFile catalog(path);
            QVERIFY(catalog.open(QIODevice::WriteOnly));
            catalog.write(R"({"version": 1, "updatedAt": "t", "wallpapers": [{"id": "a", "vol": "1", "title": "t",
                "subtitle": "s", "location": "l", "heroIndex": 0, "stageCount": 1, "thumbURL": "t.jpg",
                "heicURL": "a.heic", "stages": []}]})");
            catalog.close();
            // This refresh must succeed to leave a catalog to fall back on. The file is then
            // removed, since neither mkfifo nor a link can be created over an existing one.
            QCOMPARE(runTool({"catalog", "refresh", "--url", QUrl::fromLocalFile(path).toString()}).status, 0);
            QVERIFY(QFile::remove(path));
        }
        // Opening a pipe for reading normally waits until someone writes to it, and reading
        // /dev/zero never reaches an end. A tool that opened either without checking would hang.
        if (form == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (form == "link to /dev/zero")
            QVERIFY(QFile::link("/dev/zero", path));
        if (form == "folder")
            QVERIFY(QDir().mkpath(path));
        const QString reason = "The file couldn't be opened because it is not a regular file (it is a folder, a "
                               "pipe or a device).";

        QElapsedTimer clock;
        // Started after the preparation, so the ten-second limit covers only the run being tested.
        clock.start();
        if (file == "imports index") {
            const ToolRun run = runTool({"imports"});
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains("(imports.json) cannot be read: " + reason), qPrintable(run.err));
        } else if (file == "desktop record") {
            // An unreadable desktop record is only a warning: the command still succeeds and gives
            // the reason on standard error. The imports index and the catalog file make their
            // commands fail.
            const ToolRun run = runTool({"desktop", "get", "--backend", "recording"});
            QCOMPARE(run.status, 0);
            QVERIFY2(run.err.contains("desktop record not read: " + reason), qPrintable(run.err));
        } else {
            // refresh prints its report on standard output, so the reason is looked for there and
            // not in the error stream.
            const ToolRun run = runTool({"catalog", "refresh", "--url", QUrl::fromLocalFile(path).toString()});
            QCOMPARE(run.status, 1);
            QVERIFY2(run.out.contains("error: Failed to sync catalog: " + reason), qPrintable(run.out));
        }
        QVERIFY(clock.elapsed() < 10000);
        // Read after the run, so it describes what is at the path now: the folder must still be a
        // folder and the link still a link.
        const QFileInfo after(path);
        QCOMPARE(after.isDir(), form == "folder");
        QCOMPARE(after.isSymLink(), form == "link to /dev/zero");
    }

    // A relative XDG folder is ignored, as the XDG rules say: Qiro's folders
    // stay under the home folder, whatever the current folder, so what they
    // hold is still inside them and a wallpaper can be applied.
    void relativeXdgFoldersAreIgnored()
    {
        TempHome home;
        const QString heic = home.filePath("pictures/lake.heic");
        QVERIFY(TestWallpapers::writeHeic(heic, 1));
        WallpaperCatalog catalog;
        catalog.version = 1;
        catalog.updatedAt = "2024-05-06T00:00:00Z";
        catalog.wallpapers = {TestWallpapers::make("lake", WallpaperMode::staticPhoto, {12}, heic)};
        const QString catalogFile = home.filePath("catalog.json");
        QFile written(catalogFile);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(QJsonDocument(WallpaperCoding::toJson(catalog)).toJson());
        written.close();
        // The later desktop get names no back-end, so it depends on this setting, as apply does.
        QCOMPARE(runTool({"settings", "set", "config.desktopBackend", "\"recording\""}).status, 0);
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);

        const QString current = home.filePath("current");
        QVERIFY(QDir().mkpath(current));
        // Starts the tool through its own QProcess because these runs need a chosen working folder
        // as well as changed variables. Each variable gets a value such as relative/XDG_DATA_HOME.
        // The exit code and the output are read only after waiting, for up to 60 seconds.
        const auto run = [&](const QStringList &args) {
            QProcess tool;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            for (const char *name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
                environment.insert(name, QStringLiteral("relative/") + QString::fromLatin1(name));
            tool.setProcessEnvironment(environment);
            tool.setWorkingDirectory(current);
            tool.start(QStringLiteral(QIRO_TOOL_PATH), args);
            tool.waitForFinished(60000);
            return std::pair{tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
        };
        const auto [pathsStatus, paths] = run({"paths"});
        QCOMPARE(pathsStatus, 0);
        QVERIFY2(paths.startsWith("appSupport: " + home.path() + "/.local/share/Qiro\nimageCache: " + home.path()
                                  + "/.cache/"),
                 qPrintable(paths));
        const auto [applyStatus, applied] = run({"apply", "lake", "--catalog", catalogFile});
        QCOMPARE(applyStatus, 0);
        QVERIFY2(applied.startsWith("Applied wallpaper: "), qPrintable(applied));
        const auto [getStatus, shown] = run({"desktop", "get"});
        QCOMPARE(getStatus, 0);
        QVERIFY2(shown.contains("\t" + home.path() + "/.local/share/Qiro/wallpapers/lake/"), qPrintable(shown));
        // A relative folder taken literally would be created under the working folder, so that
        // folder must still be empty after all three runs.
        QCOMPARE(QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestToolFiles)
#include "tst_tool_files.moc"
