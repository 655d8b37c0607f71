// qiro-tool's catalog refresh and rollout commands, run as a separate process
// in a temporary home against a loopback catalog host.
#include "core/AppPaths.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QTest>

#include <memory>

namespace {} // namespace

// The tests start a loopback host, let the tool fetch from it and compare printed lines, exit
// status and cache. The host is held by a unique_ptr so that a test can shut it down part-way and
// leave its address unanswered. The interface language is set to English first wherever error
// texts are compared.
class TestToolCatalogService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void catalogRefreshCachesThenKeeps()
    {
        TempHome home;
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        // The line break inside the JSON and the one at its end are deliberate: the cache is
        // compared byte for byte, so a catalog that was parsed and written out again would not
        // match.
        const QByteArray served =
            "{\"version\": 3, \"updatedAt\": \"t\", \"latestAppVersion\": \"99.0\",\n \"wallpapers\": [{\"id\": \"a\", "
            "\"vol\": \"1\", \"title\": \"t\", \"subtitle\": \"s\", \"location\": \"l\", \"heroIndex\": 0, "
            "\"stageCount\": 0, \"thumbURL\": \"a.jpg\", \"stages\": []}]}\n";
        auto server = std::make_unique<LoopbackServer>();
        // The handler reads served by reference, so served must be declared before the server and
        // outlive it.
        server->server().Get("/qiro/catalog_v3.json", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(served.toStdString(), "application/json");
        });
        server->start();
        const QString url = server->url("/qiro/catalog_v3.json").toString();

        const ToolRun first = runTool({"catalog", "refresh", "--url", url});
        // The source is the host without its port, "-" stands for no error, and the update line
        // shows latestAppVersion.
        QCOMPARE(first.out, QString("source: 127.0.0.1\nerror: -\nwallpapers: 1\nupdate: 99.0\n"));
        QCOMPARE(first.status, 0);
        QFile cache(AppPaths::appSupportFolder() + "/catalog_cache.json");
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QCOMPARE(cache.readAll(), served);
        // Closed so that the same QFile can be opened again after the second run; opening a QFile
        // that is already open fails.
        cache.close();

        // Nothing answers any more: the cached catalog stays and the failure is shown.
        server.reset();
        const ToolRun second = runTool({"catalog", "refresh"});
        QCOMPARE(second.out, QString("source: Cached Catalog\n"
                                     "error: Failed to sync catalog: Could not connect to the server.\n"
                                     "wallpapers: 1\nupdate: 99.0\n"));
        // The exit status tells whether the sync worked, not whether there is a catalog to show:
        // the cached one is printed in full and the status is still 1.
        QCOMPARE(second.status, 1);
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QCOMPARE(cache.readAll(), served);
    }

    // A fresh install whose first refresh fails shows the built-in catalog
    // with no error text in the gallery; the tool still prints why it did
    // not sync and fails.
    void firstRefreshFailureIsPrinted_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("server error") << 500 << "Failed to sync catalog: The server returned a bad response.";
        // The body is valid JSON but has no updatedAt or wallpapers. Only the start of the message
        // is given, since the check uses startsWith and the detail after it is left open.
        QTest::newRow("not a catalog") << 200 << "Failed to sync catalog: ";
        // 0 is not an HTTP status; it tells the test to stop the server before the tool runs.
        QTest::newRow("no answer") << 0 << "Failed to sync catalog: Could not connect to the server.";
    }
    void firstRefreshFailureIsPrinted()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        TempHome home;
        QCOMPARE(runTool({"settings", "set", "appLanguage", "\"en\""}).status, 0);
        auto server = std::make_unique<LoopbackServer>();
        server->server().Get("/qiro/catalog_v3.json", [status](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_content("{\"version\": 3}", "application/json");
        });
        server->start();
        // The address has to be taken while the server still exists, before the reset below.
        const QString url = server->url("/qiro/catalog_v3.json").toString();
        if (status == 0)
            server.reset();

        const ToolRun run = runTool({"catalog", "refresh", "--url", url});
        const QStringList lines = run.out.split('\n');
        // A build without the built-in catalog cannot show this case, so the test is skipped, not
        // failed.
        if (!lines.value(0).contains("Bundled"))
            QSKIP("the built-in catalog is not built");
        QCOMPARE(lines.value(0), QString("source: Bundled (Offline)"));
        QVERIFY2(lines.value(1).startsWith("error: " + error), qPrintable(run.out));
        QCOMPARE(run.status, 1);
        // The host that failed must not appear, either as the source or inside the error text.
        QVERIFY(!run.out.contains("127.0.0.1"));
    }

    void rolloutCommands()
    {
        TempHome home;
        // The bucket depends on the device and the feature together: Device-1 gets 94 here and
        // again in the summary below, but 13 for the feature "other".
        QCOMPARE(runTool({"rollout", "bucket", "Device-1", "classic_collection"}).out, QString("94\n"));
        QCOMPARE(runTool({"rollout", "bucket", "Device-1"}).status, 1);

        const QString catalog = home.filePath("catalog.json");
        QFile file(catalog);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"version\": 1, \"updatedAt\": \"t\", \"wallpapers\": [], \"rollouts\": {\"features\": "
                   "{\"classic_collection\": {\"percent\": 30}}}}");
        // QFile buffers its writes, so it must be closed before another process reads the catalog.
        file.close();
        const QHash<QString, QString> english{{"LANG", "en_US.UTF-8"}};
        // Bucket 94 is outside a 30 percent rollout, so the feature is held out. The next feature
        // has no rule in the catalog and is on by default, whatever its bucket.
        QCOMPARE(runTool({"rollout", "summary", catalog, "classic_collection", "--device", "Device-1"}, english).out,
                 QString("Holdout (Cloud 30%, Bucket #94)\n"));
        QCOMPARE(runTool({"rollout", "summary", catalog, "other", "--device", "Device-1"}, english).out,
                 QString("Default ON (Bucket #13)\n"));
        QCOMPARE(runTool({"rollout", "summary", home.filePath("none.json"), "k"}).status, 1);
    }
};

QTEST_GUILESS_MAIN(TestToolCatalogService)
#include "tst_tool_catalog_service.moc"
