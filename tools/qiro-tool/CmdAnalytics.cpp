/*
 * Sends analytics events from the command line and reports what became of them. Each command
 * checks its arguments, starts a send on the shared AnalyticsService and passes the returned flag
 * to waitForSend(), which runs an event loop until the service signals the end. The wait is needed
 * because the process would otherwise exit with the request still under way.
 */
#include "Tool.h"

#include "core/Settings.h"
#include "services/AnalyticsService.h"

#include <QEventLoop>
#include <QTimer>

using namespace tool;

namespace {

// Waits at most 10 s for the send started just before; the service's own
// limits end every send sooner. Returns the HTTP status, or 0 when dropped.
int waitForSend(AnalyticsService &service, bool started)
{
    // Without a started send no signal would be due, and the loop would sit out the full timeout.
    if (!started)
        return 0;
    int status = 0;
    QEventLoop loop;
    // Using the loop as context cuts the connection when it goes out of scope, so the shared
    // service cannot later call into these dead locals. The send has already begun at this point,
    // so its signal is caught only if it is emitted from the event loop.
    QObject::connect(&service, &AnalyticsService::sendFinished, &loop, [&](int s) {
        status = s;
        loop.quit();
    });
    // On timeout status is still 0, so track reports it as dropped.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return status;
}

ToolCommand track("analytics track", "NAME [KEY=VALUE ...]  sends one event; prints the HTTP status or dropped",
                  [](const QStringList &args) {
    // An equals sign in the first argument means the event name was left out.
    if (args.isEmpty() || args.first().isEmpty() || args.first().contains(QLatin1Char('=')))
        return fail(QStringLiteral("usage: analytics track NAME [KEY=VALUE ...]"));
    QVariantMap data;
    for (const QString &pair : args.mid(1)) {
        // Splits at the first equals sign: "a=b=c" gives key "a" and value "b=c". "=x" and "x" are
        // refused, "a=" is an empty text, and a repeated key keeps its last value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return fail(QStringLiteral("not KEY=VALUE: %1").arg(pair));
        const QString value = pair.mid(eq + 1);
        bool isNumber = false;
        // Whole numbers are sent as numbers, so "007" becomes 7; "4.2" or a number too large for
        // 64 bits stays text.
        const qlonglong number = value.toLongLong(&isNumber);
        data.insert(pair.left(eq), isNumber ? QVariant(number) : QVariant(value));
    }
    AnalyticsService &service = AnalyticsService::shared();
    const int status = waitForSend(service, service.track(args.first(), data));
    out() << (status > 0 ? QString::number(status) : QStringLiteral("dropped")) << Qt::endl;
    return 0;
});

ToolCommand launch("analytics launch",
                   "[--engine macos_native|app_clock]  the once-a-day launch event; prints sent or skipped",
                   [](const QStringList &input) {
    QStringList args = input;
    // Noted before takeOption() removes the option from args, to tell --engine without a value, an
    // error, from no --engine at all.
    const bool given = args.contains(QStringLiteral("--engine"));
    QString engine = takeOption(args, QStringLiteral("--engine"));
    if (!args.isEmpty() || (given && engine != QLatin1String("macos_native") && engine != QLatin1String("app_clock")))
        return fail(QStringLiteral("usage: analytics launch [--engine macos_native|app_clock]"));
    if (!given) {
        // Like the application: the stored engine text as it is, else the native one.
        engine = Settings().string(QStringLiteral("engineMode_v2"));
        if (engine.isEmpty())
            engine = QStringLiteral("macos_native");
    }
    AnalyticsService &service = AnalyticsService::shared();
    // False means no event was started today's way, and "skipped" is printed. The word appears
    // before the wait, so the HTTP status does not alter the output or the exit code.
    const bool sent = service.trackDailyLaunch(engine);
    out() << (sent ? "sent" : "skipped") << Qt::endl;
    waitForSend(service, sent);
    return 0;
});

} // namespace
