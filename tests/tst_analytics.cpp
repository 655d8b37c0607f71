// The usage-analytics client against a loopback capture server, and the
// qiro-tool analytics commands against a loopback server in another thread.
#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "doubles/FakeClock.h"
#include "services/AnalyticsService.h"
#include "support/CaptureServer.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"
#include "support/ToolRun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <mutex>

namespace {

// makeService stores both values in the settings, and the tests expect them back unchanged in the
// payload and in the x-umami headers.
const QString kWebsite = QStringLiteral("0b5c3a7e-1111-4222-8333-944455556666");
const QString kHostname = QStringLiteral("app.qiro.test");

// A service configured for `endpoint`, with a fixed screen.
std::unique_ptr<AnalyticsService> makeService(Clock &clock, const QUrl &endpoint, bool sendingAllowed = true)
{
    {
        // The block ends the life of this Settings object before the service is built, so the
        // three values are in place when the service's constructor runs.
        Settings settings;
        settings.setValue(AnalyticsService::endpointKey, endpoint.toString());
        settings.setValue(AnalyticsService::websiteIDKey, kWebsite);
        settings.setValue(AnalyticsService::hostnameKey, kHostname);
    }
    auto service = std::make_unique<AnalyticsService>(clock, nullptr, sendingAllowed);
    // A fixed size keeps the payload independent of the machine's display; the tests expect it as
    // "1920x1080".
    service->setScreenSizeProvider([] { return std::optional<QSize>(QSize(1920, 1080)); });
    return service;
}

// A body that is not a JSON object gives an empty object here, so a malformed request shows up as
// a failed comparison in the test.
QJsonObject bodyOf(const CapturedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Levels that are absent come back as empty objects, so an event without data gives an empty
// object. payloadFallbacks therefore looks at the payload itself to tell absent data from empty
// data.
QJsonObject dataOf(const CapturedRequest &request)
{
    return bodyOf(request).value("payload").toObject().value("data").toObject();
}

// Sends through `send` and waits for the reply to be handled.
bool sendAndWait(AnalyticsService &service, const std::function<bool()> &send)
{
    // The spy is connected before the event is sent. When `send` returns false nothing is on its
    // way, and the function returns at once without spending the 5 seconds. The wait counts only
    // signals that arrive after it begins, so it relies on sendFinished coming from the event loop
    // and not from inside `send`.
    QSignalSpy finished(&service, &AnalyticsService::sendFinished);
    return send() && finished.wait(5000);
}

} // namespace

// Tests that touch the settings create their TempHome first. It is then destroyed last, after the
// service and the server, so a service never sees the real home, and no test inherits the install
// ID, switch or launch day of another.
class TestAnalytics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The first language is the one the events report:
    // "en-GB" in the payload's language member and "en" as the lang of the event data.
    void init()
    {
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-GB", "zh-CN"}; });
    }
    // Runs after failed tests too, so a provider that a test has put in, such as the empty list of
    // payloadFallbacks, does not reach the next one.
    void cleanup() { AppLocalization::setPreferredLanguagesProvider({}); }

    void eventBodyAndHeaderOrder()
    {
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"));

        // The lambda passes on the result of track, so a refused event fails here at once and not
        // after a timeout.
        QVERIFY(sendAndWait(*service, [&] {
            return service->track("app_wallpaper_apply", {{"wallpaper_id", "w1"}, {"count", 3}});
        }));
        QCOMPARE(server.requests.size(), 1);
        const CapturedRequest request = server.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/send"));

        // QJsonObject keeps its keys sorted, so the order of the members below does not matter and
        // the compact text is the same on each run. The install ID is random per home and has to
        // be read from the service.
        const QJsonObject expected{
            {"type", "event"},
            {"payload", QJsonObject{{"website", kWebsite},
                                    {"hostname", kHostname},
                                    {"screen", "1920x1080"},
                                    {"language", "en-GB"},
                                    {"title", "Qiro macOS App"},
                                    {"url", "/app"},
                                    {"referrer", ""},
                                    {"id", service->installID()},
                                    {"name", "app_wallpaper_apply"},
                                    {"data", QJsonObject{{"wallpaper_id", "w1"}, {"count", 3}}}}},
        };
        // Compact JSON, exactly these members.
        QCOMPARE(request.body, QJsonDocument(expected).toJson(QJsonDocument::Compact));

        // Our headers go out in this order, whatever the network layer adds.
        const QList<QByteArray> ours{"content-type", "x-umami-website-id", "x-umami-hostname", "user-agent",
                                     "x-umami-cache"};
        // Keeps the order of arrival and drops the headers added by the network layer. The names
        // in `ours` are lower case and compared as bytes, so this relies on headerNames giving
        // lower-case names.
        QList<QByteArray> sent;
        for (const QByteArray &name : request.headerNames()) {
            if (ours.contains(name))
                sent.append(name);
        }
        QCOMPARE(sent, ours.mid(0, 4)); // no cache token on the first event
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("x-umami-website-id"), kWebsite.toUtf8());
        QCOMPARE(request.header("x-umami-hostname"), kHostname.toUtf8());
        QCOMPARE(request.header("User-Agent"),
                 QByteArray("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                            "(KHTML, like Gecko) Version/18.0 Safari/605.1.15"));
    }

    // Covers the values used when the system offers none: no screen size gives "1440x900", and no
    // preferred language gives "zh-CN".
    void payloadFallbacks()
    {
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"));
        // Replaces the fixed size that makeService has set; an empty optional stands for an
        // unknown screen.
        service->setScreenSizeProvider([] { return std::optional<QSize>(); });
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList(); });

        // Without a data argument the payload has no data member at all, as opposed to an empty
        // object.
        QVERIFY(sendAndWait(*service, [&] { return service->track("app_empty"); }));
        const QJsonObject payload = bodyOf(server.requests.last()).value("payload").toObject();
        QVERIFY(!payload.contains("data"));
        QCOMPARE(payload.value("screen").toString(), QString("1440x900"));
        QCOMPARE(payload.value("language").toString(), QString("zh-CN"));

        // With no preferred language the interface is Chinese.
        QVERIFY(sendAndWait(*service, [&] {
            // The result of the preview call is not looked at, so the lambda returns true itself
            // to let sendAndWait go on to the wait. If nothing were sent, the wait would time out
            // and fail the check.
            service->trackWallpaperPreview("w2", "VOL.02");
            return true;
        }));
        QCOMPARE(dataOf(server.requests.last()),
                 (QJsonObject{{"wallpaper_id", "w2"}, {"vol", "VOL.02"}, {"lang", "zh"}}));
    }

    void wallpaperEvents()
    {
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"));
        // Three events go out without a wait between them, so one spy counts all replies.
        // sendAndWait would handle just one event at a time.
        QSignalSpy finished(service.get(), &AnalyticsService::sendFinished);

        WallpaperItem item;
        item.id = "w1";
        item.vol = "VOL.01";
        service->trackWallpaperFavorite(item, true);
        service->trackWallpaperFavorite(item, false);
        service->trackAutoRotateConfig(false, AutoRotateSchedule::every3Days, AutoRotatePool::weeklyPlan);
        QTRY_COMPARE(finished.size(), 3);

        // Requests sent close together may arrive in any order, so they are looked up by
        // "name:action" and not by position. The action separates the two favorite events; the
        // auto-rotate event has none, which leaves its key ending in a colon.
        QHash<QString, QJsonObject> byAction;
        for (const CapturedRequest &request : server.requests) {
            const QJsonObject payload = bodyOf(request).value("payload").toObject();
            byAction.insert(payload.value("name").toString() + ":" + dataOf(request).value("action").toString(),
                            dataOf(request));
        }
        QCOMPARE(byAction.value("app_wallpaper_favorite:add"),
                 (QJsonObject{{"wallpaper_id", "w1"}, {"vol", "VOL.01"}, {"action", "add"}, {"lang", "en"}}));
        QCOMPARE(byAction.value("app_wallpaper_favorite:remove").value("action").toString(), QString("remove"));
        // Values are sent as text: false becomes "0", and the weeklyPlan pool becomes
        // "weekly_plan", while every3Days keeps its spelling.
        QCOMPARE(byAction.value("app_autorotate_config:"),
                 (QJsonObject{{"enabled", "0"}, {"schedule", "every3Days"}, {"pool", "weekly_plan"}, {"lang", "en"}}));
    }

    // The server hands out a token in the "cache" member of a reply, and the service sends it back
    // in the x-umami-cache header of the next event. Replies that are failed, malformed or
    // unsuitable for a header must leave the previous token in place.
    void cacheTokenIsEchoedAndGuarded()
    {
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"));
        // One character over the limit and otherwise plain ASCII, so the length is the one reason
        // to refuse it.
        const QByteArray longToken(AnalyticsService::kMaxCacheTokenLength + 1, 'a');

        // Each reply, and the token the next event must carry.
        const QList<QPair<CannedReply, QByteArray>> steps{
            {{200, "{\"cache\":\"tok-1\"}"}, "tok-1"},
            {{200, "{\"cache\":\"\"}"}, "tok-1"}, // empty: kept
            {{200, "{\"other\":1}"}, "tok-1"},    // absent: kept
            {{200, "{\"cache\":5}"}, "tok-1"},    // not text: kept
            {{200, "not json"}, "tok-1"},
            {{500, "{\"cache\":\"tok-err\"}"}, "tok-1"},           // failed status: ignored
            {{200, "{\"cache\":\"a\\r\\nX-Evil: 1\"}"}, "tok-1"},  // control characters: ignored
            {{200, "{\"cache\":\"t\\u00e9\"}"}, "tok-1"},          // not ASCII: ignored
            {{200, "{\"cache\":\"" + longToken + "\"}"}, "tok-1"}, // too long: ignored
            {{202, "{\"cache\":\"tok-2\"}"}, "tok-2"},
        };
        // This event is answered by the server's default reply, which must leave the service
        // without a token.
        QVERIFY(sendAndWait(*service, [&] { return service->track("first"); }));
        QVERIFY(!server.requests.last().hasHeader("x-umami-cache"));
        QVERIFY(!service->umamiCacheToken());
        QCOMPARE(server.requests.last().headerNames().contains("x-umami-cache"), false);

        // The first reply is the default one; script the rest.
        server.setDefaultReply(steps.first().first);
        // Takes "tok-1" from the first step's reply. The request itself still goes out without a
        // token, so the loop starts at step 1.
        QVERIFY(sendAndWait(*service, [&] { return service->track("e"); }));
        // A reply can only be judged by the following request, so each round queues the reply of
        // step i and checks the token of step i - 1. In round 1 the empty token is queued while
        // the request carries "tok-1" from step 0. In round 9 the request still carries "tok-1"
        // and its reply brings "tok-2", which no later request shows, hence the direct check after
        // the loop.
        for (qsizetype i = 1; i < steps.size(); ++i) {
            server.enqueue(steps[i].first);
            QVERIFY(sendAndWait(*service, [&] { return service->track("e"); }));
            // This request carried the token of the step before.
            QCOMPARE(server.requests.last().header("x-umami-cache"), steps[i - 1].second);
        }
        QCOMPARE(service->umamiCacheToken().value_or(QString()), QString("tok-2"));
        // The token is the last of our headers.
        QCOMPARE(server.requests.last().headerNames().indexOf("x-umami-cache"),
                 server.requests.last().headerNames().indexOf("user-agent") + 1);

        // Each run starts without a token.
        auto next = makeService(clock, server.url("/api/send"));
        // The new service shares the home and settings of the old one, so this also shows that the
        // token is not restored from the settings.
        QVERIFY(!next->umamiCacheToken());
    }

    void switchOffSendsNothing()
    {
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"));
        QVERIFY(service->isEnabled());
        // The switch is on by default, and reading it does not write the key.
        QVERIFY(!Settings().contains(AnalyticsService::enabledKey));

        QSignalSpy changed(service.get(), &AnalyticsService::isEnabledChanged);
        service->setIsEnabled(false);
        QCOMPARE(changed.size(), 1);
        // A refused event is reported by the return value, right away.
        QVERIFY(!service->track("e"));
        QVERIFY(!service->trackDailyLaunch("macos_native"));
        // Runs the event loop for a moment, so a request sent in spite of the return values would
        // have time to reach the server.
        QTest::qWait(100);
        QVERIFY(server.requests.isEmpty());
        // The refused launch must not use up the day, or the launch event at the end of this test
        // could not go out.
        QVERIFY(!Settings().contains(AnalyticsService::lastLaunchDayKey));
        QCOMPARE(Settings().value(AnalyticsService::enabledKey), QVariant(false));

        // The switch is restored, and written on every assignment.
        Settings().remove(AnalyticsService::enabledKey);
        // With the key removed, a new service falls back to on. The older service keeps its own
        // state, off, and does not follow the settings.
        auto restored = makeService(clock, server.url("/api/send"));
        QVERIFY(restored->isEnabled());
        // The value does not change here, but the key must be written all the same.
        restored->setIsEnabled(true);
        QCOMPARE(Settings().value(AnalyticsService::enabledKey), QVariant(true));
        // Again an assignment without a change: this service is already off, while the key was
        // just set to true through `restored`. The service built next reads false only because
        // this call writes.
        service->setIsEnabled(false);
        QVERIFY(!makeService(clock, server.url("/api/send"))->isEnabled());

        // Turned on later the same day, the launch event goes out.
        service->setIsEnabled(true);
        QVERIFY(sendAndWait(*service, [&] { return service->trackDailyLaunch("macos_native"); }));
        // The single request is the launch event just sent, so none of the earlier calls got
        // through late.
        QCOMPARE(server.requests.size(), 1);
    }

    // The permission to send is separate from the user's switch: isEnabled stays true, yet each
    // event is refused and the launch day stays unrecorded.
    void developmentBuildSendsNothing()
    {
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"), /*sendingAllowed=*/false);
        QVERIFY(service->isEnabled());
        QVERIFY(!service->track("e"));
        QVERIFY(!service->trackDailyLaunch("app_clock", QString("on")));
        // The result of this call is not checked, so it is the empty request list below that
        // covers it.
        service->trackWallpaperPreview("w", "v");
        QTest::qWait(100);
        QVERIFY(server.requests.isEmpty());
        QVERIFY(!Settings().contains(AnalyticsService::lastLaunchDayKey));
    }

    // Each row lacks something a web request needs: an address, an http or https scheme, or a
    // host.
    void unusableEndpointSendsNothing_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("none") << QString();
        QTest::newRow("file") << QString("file:///tmp/x");
        QTest::newRow("ftp") << QString("ftp://127.0.0.1/api/send");
        QTest::newRow("no host") << QString("https:///api/send");
        QTest::newRow("relative") << QString("/api/send");
    }

    // No server is needed, as track itself must refuse the event before anything is sent.
    void unusableEndpointSendsNothing()
    {
        QFETCH(QString, endpoint);
        TempHome home;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc()));
        auto service = makeService(clock, QUrl(endpoint));
        QVERIFY(!service->track("e"));
    }

    void launchOncePerLocalDay()
    {
        TempHome home;
        CaptureServer server;
        // 23:59 in Shanghai is 15:59 UTC: the local day is what counts.
        const QTimeZone shanghai("Asia/Shanghai");
        // The clock gets the zone as well as the time, so the service's local day follows Shanghai
        // and not the zone of the machine running the test.
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(23, 59), shanghai), shanghai);
        auto service = makeService(clock, server.url("/api/send"));

        QVERIFY(sendAndWait(*service, [&] { return service->trackDailyLaunch("app_clock"); }));
        QCOMPARE(Settings().string(AnalyticsService::lastLaunchDayKey), QString("2024-05-01"));
        const QJsonObject data = dataOf(server.requests.last());
        QCOMPARE(bodyOf(server.requests.last()).value("payload").toObject().value("name").toString(),
                 QString("app_launch"));
        QCOMPARE(data.value("app_version").toString(), AnalyticsService::appVersion());
        // The value depends on the machine, so only its form of three numbers is checked.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(data.value("os_version").toString()).hasMatch());
        QCOMPARE(data.value("lang").toString(), QString("en"));
        QCOMPARE(data.value("edition").toString(), QString("direct"));
        QCOMPARE(data.value("engine_mode").toString(), QString("app_clock"));
        QVERIFY(!data.contains("classic_group"));

        // Same local day: nothing; a new service in the same day: nothing.
        QVERIFY(!service->trackDailyLaunch("app_clock"));
        // The day is kept in the settings and not in the object, so a new service in the same home
        // is refused too. A different engine mode does not earn a second event.
        QVERIFY(!makeService(clock, server.url("/api/send"))->trackDailyLaunch("macos_native"));
        QTest::qWait(50);
        QCOMPARE(server.requests.size(), 1);

        // After local midnight it goes out again.
        clock.advance(120);
        // The advance takes Shanghai from 1 May into 2 May while it is still 1 May in UTC. A
        // service that counted UTC days would return false here.
        QVERIFY(sendAndWait(*service, [&] { return service->trackDailyLaunch("macos_native"); }));
        QCOMPARE(Settings().string(AnalyticsService::lastLaunchDayKey), QString("2024-05-02"));
        QCOMPARE(dataOf(server.requests.last()).value("engine_mode").toString(), QString("macos_native"));
        QCOMPARE(server.requests.size(), 2);
    }

    // The day is recorded when the launch event is attempted, not when it is delivered. A failed
    // launch event is therefore not tried again on the same day.
    void failedLaunchStillRecordsDay()
    {
        TempHome home;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        auto service = makeService(clock, CaptureServer::refusingUrl("/api/send"));
        QSignalSpy finished(service.get(), &AnalyticsService::sendFinished);
        QVERIFY(service->trackDailyLaunch("macos_native"));
        QVERIFY(finished.wait(5000));
        // The signal's argument is the HTTP status, and 0 means that no usable reply came.
        QCOMPARE(finished.first().first().toInt(), 0);
        QCOMPARE(Settings().string(AnalyticsService::lastLaunchDayKey), QString("2024-05-01"));
        QVERIFY(!service->trackDailyLaunch("macos_native"));
        QVERIFY(!service->umamiCacheToken());
    }

    // The group comes from the argument if that is not empty, else from the stored boolean, sent
    // as "on" or "off". With neither, the member is left out. For example "off" wins over a stored
    // true, while an empty argument with a stored true gives "on".
    void classicGroup_data()
    {
        QTest::addColumn<QVariant>("argument"); // invalid: no group
        QTest::addColumn<QVariant>("stored");   // invalid: key absent
        QTest::addColumn<QString>("expected");  // empty: member absent

        QTest::newRow("argument") << QVariant("on") << QVariant() << "on";
        QTest::newRow("argument wins") << QVariant("off") << QVariant(true) << "off";
        QTest::newRow("empty argument, stored on") << QVariant("") << QVariant(true) << "on";
        QTest::newRow("stored off") << QVariant() << QVariant(false) << "off";
        QTest::newRow("neither") << QVariant() << QVariant() << "";
        QTest::newRow("empty argument only") << QVariant("") << QVariant() << "";
    }

    void classicGroup()
    {
        QFETCH(QVariant, argument);
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        if (stored.isValid())
            Settings().setValue(AnalyticsService::classicRolloutKey, stored);
        auto service = makeService(clock, server.url("/api/send"));
        // Keeps "no argument" and "empty argument" apart: an invalid variant becomes nullopt,
        // while QVariant("") becomes an optional that holds an empty string.
        const std::optional<QString> group =
            argument.isValid() ? std::optional<QString>(argument.toString()) : std::nullopt;
        QVERIFY(sendAndWait(*service, [&] { return service->trackDailyLaunch("macos_native", group); }));
        const QJsonObject data = dataOf(server.requests.last());
        if (expected.isEmpty())
            QVERIFY(!data.contains("classic_group"));
        else
            QCOMPARE(data.value("classic_group").toString(), expected);
    }

    void installID()
    {
        TempHome home;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        // Anchored at both ends and lower case only, so an ID in braces or in capitals fails.
        const QRegularExpression lowerUuid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");

        // Each service here is a temporary that is gone after the statement. The second one can
        // return the same ID only by reading it from the settings.
        const QString first = AnalyticsService(clock).installID();
        QVERIFY2(lowerUuid.match(first).hasMatch(), qPrintable(first));
        QCOMPARE(Settings().string(AnalyticsService::installIDKey), first);
        QCOMPARE(AnalyticsService(clock).installID(), first);

        // An empty stored ID counts as missing: the next service makes a new one and stores it in
        // its place.
        Settings().setValue(AnalyticsService::installIDKey, QString());
        const QString renewed = AnalyticsService(clock).installID();
        QVERIFY(lowerUuid.match(renewed).hasMatch());
        QVERIFY(renewed != first);
        QCOMPARE(Settings().string(AnalyticsService::installIDKey), renewed);
    }

    // A server that sends nothing trips the idle limit. One that keeps sending small pieces
    // restarts the idle limit each time, so only the total limit can end that request.
    void sendTimeLimits_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("silent server: idle limit") << int(CannedReply::Mode::stall);
        QTest::newRow("trickling server: total limit") << int(CannedReply::Mode::trickle);
    }

    void sendTimeLimits()
    {
        QFETCH(int, mode);
        TempHome home;
        CaptureServer server;
        FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        auto service = makeService(clock, server.url("/api/send"));
        // The idle limit is 300 ms and the total limit 700 ms, short enough for a quick test and
        // far enough apart to tell which one ended the request.
        service->setTimeLimits(300, 700);
        CannedReply reply;
        reply.mode = CannedReply::Mode(mode);
        server.setDefaultReply(reply);

        QSignalSpy finished(service.get(), &AnalyticsService::sendFinished);
        // Started before the event is sent, so the measured time covers the whole request.
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(service->track("e"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), 0); // dropped
        // The upper bound leaves room for a slow machine. The lower bound of 650 ms for the
        // trickling server allows 50 ms of timer tolerance below 700, yet lies well above 300, so
        // a request ended by the idle limit would fail it.
        QVERIFY2(elapsed.elapsed() < 2000, qPrintable(QString::number(elapsed.elapsed())));
        if (reply.mode == CannedReply::Mode::trickle)
            QVERIFY(elapsed.elapsed() >= 650); // data kept coming until the total limit
        QVERIFY(!service->umamiCacheToken());
    }

    // The parts are read as numbers, so "22.04" gives 22.4 and not 22.04. Missing parts become 0,
    // parts after the third are dropped, and reading stops at the first text that is not part of a
    // number: "13.5rc1" gives "13.5.0".
    void osVersionText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("major only") << "12"
                                    << "12.0.0";
        QTest::newRow("major.minor") << "22.04"
                                     << "22.4.0";
        QTest::newRow("three") << "14.2.1"
                               << "14.2.1";
        QTest::newRow("more parts") << "1.2.3.4"
                                    << "1.2.3";
        QTest::newRow("kernel") << "6.1.0-18-amd64"
                                << "6.1.0";
        QTest::newRow("suffix") << "13.5rc1"
                                << "13.5.0";
        QTest::newRow("not a number") << "unknown"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void osVersionText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // No version and an empty expected text compare as equal through value_or. This works
        // because a found version is never empty.
        QCOMPARE(AnalyticsService::threePartVersion(input).value_or(QString()), expected);
        // The machine's own version must come out in three parts as well, whatever form the system
        // reports it in.
        QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(AnalyticsService::osVersion()).hasMatch());
    }

    void toolCommands()
    {
        // The checks below expect events to be delivered, which the development build refuses.
        if (AppEnvironment::isDev())
            QSKIP("the development build's tool sends no usage events");
        TempHome home;
        LoopbackServer server;
        // The handler runs on the server's thread and the checks on this one, so both lists are
        // touched only under this lock.
        std::mutex mutex;
        QList<QJsonObject> bodies;
        QList<QByteArray> tokens;
        server.server().Post("/api/send", [&](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(mutex);
            bodies.append(QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object());
            tokens.append(QByteArray::fromStdString(req.get_header_value("x-umami-cache")));
            res.set_content("{\"cache\":\"tool-token\"}", "application/json");
        });
        server.server().Post("/missing", [](const httplib::Request &, httplib::Response &res) { res.status = 404; });
        // The routes are registered before the server starts, so its thread does not see them
        // change.
        server.start();
        {
            // The tool is a separate process and takes the endpoint from the stored settings of
            // this home, so they are written before the first run.
            Settings settings;
            settings.setValue(AnalyticsService::endpointKey, server.url("/api/send").toString());
            settings.setValue(AnalyticsService::websiteIDKey, kWebsite);
        }

        // A value that is a whole number is sent as a JSON number and other values as text:
        // count=42 gives 42, while x=4.5 gives "4.5".
        const ToolRun track = runTool({"analytics", "track", "app_check", "wallpaper_id=w1", "count=42", "x=4.5"});
        QCOMPARE(track.status, 0);
        QCOMPARE(track.out, QString("200\n"));
        {
            // The lock is held for this block alone. Kept during the next tool run, it would block
            // the handler and leave the tool waiting for its reply.
            std::lock_guard lock(mutex);
            QCOMPARE(bodies.size(), 1);
            const QJsonObject payload = bodies.first().value("payload").toObject();
            QCOMPARE(payload.value("name").toString(), QString("app_check"));
            QCOMPARE(payload.value("data").toObject(),
                     (QJsonObject{{"wallpaper_id", "w1"}, {"count", 42}, {"x", "4.5"}}));
            QVERIFY(tokens.first().isEmpty());
        }

        // The day recorded by the first run is in the shared settings, so the second run, a new
        // process, skips the event.
        QCOMPARE(runTool({"analytics", "launch", "--engine", "app_clock"}).out, QString("sent\n"));
        QCOMPARE(runTool({"analytics", "launch"}).out, QString("skipped\n"));
        {
            std::lock_guard lock(mutex);
            // Two bodies in total, one from track and one from launch: the skipped launch sent
            // nothing.
            QCOMPARE(bodies.size(), 2);
            QCOMPARE(bodies.last().value("payload").toObject().value("data").toObject().value("engine_mode").toString(),
                     QString("app_clock"));
        }
        // An unknown engine name and a missing event name both end with status 1.
        QCOMPARE(runTool({"analytics", "launch", "--engine", "other"}).status, 1);
        QCOMPARE(runTool({"analytics", "track"}).status, 1);

        // Any HTTP status is printed as it came, even a failed one. The word "dropped" takes its
        // place when there is no reply to report.
        Settings().setValue(AnalyticsService::endpointKey, server.url("/missing").toString());
        QCOMPARE(runTool({"analytics", "track", "e"}).out, QString("404\n"));
        Settings().setValue(AnalyticsService::endpointKey, CaptureServer::refusingUrl("/api/send").toString());
        QCOMPARE(runTool({"analytics", "track", "e"}).out, QString("dropped\n"));
        Settings().setValue(AnalyticsService::enabledKey, false);
        QCOMPARE(runTool({"analytics", "track", "e"}).out, QString("dropped\n"));
        // Stopped while the mutex and the lists are still alive, because the handler holds
        // references to them.
        server.stop();
    }
};

// Supplies a main function with an application object, whose event loop the signal waits need. The
// moc include follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAnalytics)
#include "tst_analytics.moc"
