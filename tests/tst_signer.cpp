// The download-URL signer against a loopback signing endpoint that checks
// every signature with its own HMAC: the query, the headers, the cache of
// signed addresses and its 60-second margin, and the reply rules.
#include "core/AppLocalization.h"
#include "core/Settings.h"
#include "core/WaitForResult.h"
#include "core/WallpaperURLSigner.h"
#include "doubles/FakeClock.h"
#include "models/WallpaperModels.h"
#include "services/DownloadURLSigner.h"
#include "services/URLErrors.h"
#include "services/WallpaperErrors.h"
#include "support/CaptureServer.h"
#include "support/SigningServer.h"
#include "support/TempHome.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// Repeating the 32 hex digits four times gives 128 digits, or 64 bytes. The invalid-key rows
// further down derive their values from this length.
const QByteArray kKey = QByteArray::fromHex(QByteArray("00112233445566778899aabbccddeeff").repeated(4));
// The fake clock starts here, in UTC, so timestamps and expiry times can be compared exactly,
// whatever the time zone of the machine.
const QDateTime kNow(QDate(2024, 5, 6), QTime(9, 30), QTimeZone::utc());

// A signer with a fake clock and its own network access, pointed at a
// loopback endpoint, in a temporary home with the key configured.
struct Fixture
{
    // Member order matters. The home comes first, so it exists before any setting is written and
    // goes last. The signer comes last, so it is destroyed before the clock and the network object
    // that it was given as plain pointers.
    TempHome home;
    FakeClock clock{kNow};
    SigningServer server{kKey};
    QNetworkAccessManager network;
    std::unique_ptr<DownloadURLSigner> signer;

    // Without a key the signer alone lacks it; the server still has its own. The constructor also
    // sets the process-wide endpoint, so a test that wants another endpoint must set it after
    // creating the fixture.
    explicit Fixture(bool withKey = true)
    {
        if (withKey)
            Settings().setValue(WallpaperURLSigner::signingKeyKey, QString::fromLatin1(kKey.toHex()));
        server.start();
        WallpaperURLSigner::setEndpoint(server.endpoint());
        DownloadURLSigner::Options options;
        options.clock = &clock;
        options.network = &network;
        signer = std::make_unique<DownloadURLSigner>(options);
    }
    // Runs before any member is destroyed, so kept-alive connections are dropped while the
    // loopback server still exists.
    ~Fixture() { network.clearConnectionCache(); }

    Result<QUrl> resolve(const QString &id, bool force = false)
    {
        return waitForResult(signer->resolveDownloadURL(id, force));
    }

    // Plants an entry directly in the shared cache, without a request. The lifetime counts from
    // the fake clock, so a negative value makes an entry that has already expired.
    void cache(const QString &id, const QString &url, qint64 secondsLeft)
    {
        WallpaperURLSigner::storeCachedURL(id, CachedSignedURL{QUrl(url), clock.now().addSecs(secondsLeft)});
    }
};

// Builds a reply body by hand. With an expiry of 5 the result is {"url": "...", "expiresAt": 5,
// "other": [1]}; without one that member is absent rather than null. The address is not escaped,
// so it must hold no quote or backslash. The extra member checks that unknown keys are tolerated.
QByteArray json(const QString &url, std::optional<qint64> expiresAt = std::nullopt)
{
    QByteArray body = "{\"url\": \"" + url.toUtf8() + "\"";
    if (expiresAt)
        body += ", \"expiresAt\": " + QByteArray::number(*expiresAt);
    return body + ", \"other\": [1]}";
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, running it once per row. init() and cleanup() surround every row, not just every
// function.
class TestSigner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Endpoint and cache are static and outlive a fixture, so each row must start from a clean
    // state. The language is pinned because replyRules() compares an English message literally.
    void init()
    {
        AppLocalization::setPreferredLanguagesProvider([] { return QStringList{"en-US"}; });
        WallpaperURLSigner::resetEndpoint();
        WallpaperURLSigner::clearURLCache();
    }
    void cleanup()
    {
        WallpaperURLSigner::resetEndpoint();
        WallpaperURLSigner::clearURLCache();
        AppLocalization::setPreferredLanguagesProvider({});
    }

    void theEndpointVerifiesTheSignature_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "abc";
        QTest::newRow("blanks") << "two words here";
        QTest::newRow("non-ASCII letters") << "湖光 Lake Ærø";
        QTest::newRow("plus") << "a+b";
        // These characters would split the query or start a fragment if sent raw. The literal %41
        // would turn into "A" if the id were decoded once too often.
        QTest::newRow("delimiters") << "a&b=c#d?e/f%41";
    }
    void theEndpointVerifiesTheSignature()
    {
        QFETCH(QString, id);
        Fixture f;
        const Result<QUrl> url = f.resolve(id);
        // The message may be evaluated on success too, so error() is asked for only when there is
        // an error.
        QVERIFY2(url.ok(), qPrintable(url ? QString() : url.error().description));
        QCOMPARE(*url, QUrl(f.server.http().baseUrl() + "/files/" + QUrl::toPercentEncoding(id)));

        const QList<SigningRequest> requests = f.server.requests();
        QCOMPARE(requests.size(), 1);
        const SigningRequest &request = requests.first();
        // A list comparison, so the order of the parameters is checked along with their names, and
        // a repeated or additional one fails.
        QCOMPARE(request.paramNames, (QStringList{"id", "ts", "kid", "sig"}));
        QCOMPARE(request.id, id); // decoded by the server as it was signed
        QCOMPARE(request.ts, QString::number(kNow.toSecsSinceEpoch()));
        QCOMPARE(request.kid, QString("v1"));
        QVERIFY(QRegularExpression("^[0-9a-f]{64}$").match(request.sig).hasMatch());
        QVERIFY(request.signatureValid);
        QCOMPARE(request.userAgent, QByteArray("Qiro-macOS/1.0"));
        QCOMPARE(request.device, WallpaperURLSigner::anonymousDeviceID().toUtf8());
        // Nothing of the id is left unencoded in the query.
        const QByteArray idValue = request.target.mid(request.target.indexOf("?id=") + 4).split('&').first();
        // Compares the raw bytes, since a decoded value would hide a missing escape. For example,
        // "a+b" must travel as a%2Bb and the literal %41 as %2541.
        QCOMPARE(idValue, QUrl::toPercentEncoding(id));
    }

    void anEndpointsOwnQueryIsReplaced()
    {
        Fixture f;
        // The endpoint brings its own id and sig as well as a fragment. If they were kept, the
        // server would see duplicate names or a different order.
        WallpaperURLSigner::setEndpoint(f.server.endpoint() + "?v=2&id=other&sig=x#top");
        QVERIFY(f.resolve("abc").ok());
        const SigningRequest request = f.server.requests().value(0);
        QVERIFY(request.target.startsWith(QByteArray(SigningServer::path) + "?id=abc&ts="));
        QCOMPARE(request.paramNames, (QStringList{"id", "ts", "kid", "sig"}));
        QVERIFY(request.signatureValid);
    }

    void aCachedAddressIsReusedWhileMoreThanAMinuteIsLeft_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("reused");
        // The two rows on either side of the limit fix the comparison as strict: 61 seconds left
        // is reused, exactly 60 is signed again.
        QTest::newRow("61 s") << qint64(61) << true;
        QTest::newRow("60 s") << qint64(60) << false;
        QTest::newRow("expired") << qint64(-5) << false;
    }
    void aCachedAddressIsReusedWhileMoreThanAMinuteIsLeft()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, reused);
        Fixture f;
        f.cache("abc", "https://files.example/cached", secondsLeft);
        const Result<QUrl> url = f.resolve("abc");
        QVERIFY(url.ok());
        QCOMPARE(f.server.requestCount(), reused ? 0 : 1);
        // The host tells the two sources apart: the planted address has a made-up host, while a
        // fresh one points at the loopback server.
        QCOMPARE(url->host(), reused ? QString("files.example") : QString("127.0.0.1"));
        // A new signing replaces the entry.
        QCOMPARE(WallpaperURLSigner::cachedURL("abc")->url, *url);
    }

    void forceRefreshAlwaysSignsAndReplaces()
    {
        Fixture f;
        // With 500 seconds left the entry would normally be reused, so only the force flag can
        // explain the request counted below.
        f.cache("abc", "https://files.example/cached", 500);
        const Result<QUrl> url = f.resolve("abc", true);
        QVERIFY(url.ok());
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(url->host(), QString("127.0.0.1"));
        QCOMPARE(WallpaperURLSigner::cachedURL("abc")->url, *url);
        // The new entry serves the next call.
        QCOMPARE(*f.resolve("abc"), *url);
        QCOMPARE(f.server.requestCount(), 1);
    }

    void expiryComesFromTheReplyOrIsNineMinutes()
    {
        Fixture f;
        const QString address = f.server.http().baseUrl() + "/files/x";
        // A queued reply takes the place of the server's default one for a single request.
        f.server.enqueue({200, json(address)});
        QVERIFY(f.resolve("x").ok());
        // The reply named no expiry, so 9 × 60 = 540 seconds are added to the fake clock's time.
        QCOMPARE(WallpaperURLSigner::cachedURL("x")->expiresAt, kNow.addSecs(540));

        f.server.enqueue({200, json(address, kNow.toSecsSinceEpoch() + 3600)});
        QVERIFY(f.resolve("y").ok());
        QCOMPARE(WallpaperURLSigner::cachedURL("y")->expiresAt, kNow.addSecs(3600));

        // Already expired: returned once, signed again on the next call.
        f.server.enqueue({200, json(address, kNow.toSecsSinceEpoch() - 10)});
        QCOMPARE(*f.resolve("z"), QUrl(address));
        QVERIFY(f.resolve("z").ok());
        // One request each for x and y and two for z, whose expired entry could not serve the
        // second call.
        QCOMPARE(f.server.requestCount(), 4);
    }

    void replyRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        const QString decoding = WallpaperCoding::errorDomain;
        // A perfectly usable body, paired with 429 and 404 to show that the status is judged
        // before the content.
        const QByteArray good = "{\"url\": \"https://files.example/a\"}";
        QTest::newRow("429 whatever its body") << 429 << good << "Qiro" << 429;
        QTest::newRow("404") << 404 << good << URLError::domain << int(URLError::badServerResponse);
        QTest::newRow("500") << 500 << QByteArray("{}") << URLError::domain << int(URLError::badServerResponse);
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << decoding << int(WallpaperCoding::notJson);
        QTest::newRow("no url") << 200 << QByteArray("{\"expiresAt\": 1}") << decoding
                                << int(WallpaperCoding::missingKey);
        QTest::newRow("url not a text") << 200 << QByteArray("{\"url\": 5}") << decoding
                                        << int(WallpaperCoding::wrongType);
        // The expiry may be absent, but one of the wrong type rejects the whole reply, even though
        // the address is good.
        QTest::newRow("expiresAt not an integer")
            << 200 << QByteArray("{\"url\": \"https://a.example/x\", \"expiresAt\": \"soon\"}") << decoding
            << int(WallpaperCoding::wrongType);
        QTest::newRow("url does not parse")
            << 200 << QByteArray("{\"url\": \"http://a b:x\"}") << URLError::domain << int(URLError::badURL);
        // This address and the ftp one below parse correctly; they are refused for their scheme.
        QTest::newRow("file url") << 200 << QByteArray("{\"url\": \"file:///etc/passwd\"}") << URLError::domain
                                  << int(URLError::badURL);
        QTest::newRow("other scheme") << 200 << QByteArray("{\"url\": \"ftp://files.example/a\"}") << URLError::domain
                                      << int(URLError::badURL);
    }
    void replyRules()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, domain);
        QFETCH(int, code);
        Fixture f;
        f.cache("abc", "https://files.example/old", 10); // too old to reuse; must survive the failure
        f.server.enqueue({status, body});
        const Result<QUrl> url = f.resolve("abc");
        QVERIFY(!url.ok());
        QCOMPARE(url.error().domain, domain);
        QCOMPARE(url.error().code, code);
        QVERIFY(!url.error().description.contains("127.0.0.1"));
        // A failed signing neither removes nor overwrites the entry, even one too old to be
        // reused.
        QCOMPARE(WallpaperURLSigner::cachedURL("abc")->url, QUrl("https://files.example/old"));
        if (code == 429)
            QCOMPARE(url.error().description,
                     QString("Too many download requests. Please wait a moment and try again."));
    }

    void withoutAValidKeyNothingIsSent_data()
    {
        QTest::addColumn<QVariant>("stored");
        // An invalid variant stands for a setting that is never written.
        QTest::newRow("absent") << QVariant();
        QTest::newRow("127 digits") << QVariant(QString::fromLatin1(kKey.toHex()).left(127));
        // Keeps the full 128 digits, so only the foreign character can cause the rejection.
        QTest::newRow("not hex") << QVariant(QString::fromLatin1(kKey.toHex()).replace(0, 1, "g"));
        QTest::newRow("not a text") << QVariant(42);
    }
    void withoutAValidKeyNothingIsSent()
    {
        QFETCH(QVariant, stored);
        Fixture f(false);
        if (stored.isValid())
            Settings().setValue(WallpaperURLSigner::signingKeyKey, stored);
        const Result<QUrl> url = f.resolve("abc");
        QVERIFY(!url.ok());
        QCOMPARE(url.error().domain, QString("Qiro.Config"));
        QCOMPARE(url.error().code, 1);
        // The key is checked before anything goes out on the network.
        QCOMPARE(f.server.requestCount(), 0);
    }

    void endpointAndTransportFailuresArePassedOn_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<int>("code");
        QTest::newRow("refused") << CaptureServer::refusingUrl("/sign").toString()
                                 << int(URLError::cannotConnectToHost);
        QTest::newRow("not a web address") << "file:///tmp/sign" << int(URLError::badURL);
        QTest::newRow("does not parse") << "http://a b/sign" << int(URLError::badURL);
    }
    void endpointAndTransportFailuresArePassedOn()
    {
        QFETCH(QString, endpoint);
        QFETCH(int, code);
        Fixture f;
        WallpaperURLSigner::setEndpoint(endpoint);
        const Result<QUrl> url = f.resolve("abc");
        QVERIFY(!url.ok());
        QCOMPARE(url.error().domain, URLError::domain);
        QCOMPARE(url.error().code, code);
        // init() emptied the cache, so an entry here could only come from the failed call.
        QVERIFY(!WallpaperURLSigner::cachedURL("abc"));
    }

    void invalidatingDropsTheEntry()
    {
        Fixture f;
        QVERIFY(f.resolve("abc").ok());
        DownloadURLSigner::invalidateCachedURL("abc");
        QVERIFY(!WallpaperURLSigner::cachedURL("abc"));
        QVERIFY(f.resolve("abc").ok());
        // Without the invalidation the second call would be answered from the cache and the count
        // would stay at 1.
        QCOMPARE(f.server.requestCount(), 2);
    }
};

// Supplies a main() with an event loop for the network traffic but no GUI, so the tests need no
// display.
QTEST_GUILESS_MAIN(TestSigner)
#include "tst_signer.moc"
