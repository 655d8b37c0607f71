// KDE Plasma: the shell's scripting interface over D-Bus, one display at a
// time.

#include "imaging/ImageSource.h"
#include "platform/DesktopBackends.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonArray>

#include <qcoro/qcorodbuspendingcall.h>

namespace {

const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
const QString kInterface = QStringLiteral("org.kde.PlasmaShell");
// When the shell takes longer, the call ends in an error reply, which evaluate() reports as
// toolFailed.
constexpr int kCallTimeoutMs = 15000;

// The display's place in the system's list, or -1.
int positionOf(const Displays &displays, const DisplayInfo &display)
{
    const QList<DisplayInfo> all = displays.displays();
    for (int i = 0; i < all.size(); ++i) {
        // Displays are matched by connector name, against a list read afresh for each script
        // because positions can shift as displays come and go.
        if (all[i].connector == display.connector)
            return i;
    }
    return -1;
}

// Supplies the steps for a single display. Setting and reading both get their script from
// DesktopRules and run it through evaluate().
class PlasmaBackend final : public PerDisplayBackend
{
public:
    DesktopBackendKind kind() const override { return DesktopBackendKind::plasma; }

    DesktopCapabilities capabilities() const override
    {
        DesktopCapabilities caps;
        caps.perDisplay = true;
        caps.readsBack = true;
        return caps;
    }

    bool showsAsIs(const QString &file) const override { return !ImageSource::looksLikeHeic(file); }

protected:
    // The context is a reference used across the wait, so the caller must keep it alive until the
    // task ends; display and shown are the coroutine's own copies.
    QCoro::Task<Result<QString>> setOne(DesktopContext &context, DisplayInfo display, QString shown) override
    {
        // A display that is not in the list still goes into the script, with position -1; the
        // count in the answer then decides.
        const QString script =
            DesktopRules::plasmaSetScript(display, positionOf(context.displays, display), DesktopRules::fileUri(shown));
        const Result<QJsonObject> result = co_await evaluate(context, script);
        if (!result)
            co_return result.error();
        // A missing or non-numeric "set" reads as 0, so it counts as a missing display too.
        if (result->value(QStringLiteral("set")).toInt() < 1)
            co_return DesktopError::make(DesktopError::displayMissing, display.connector);
        co_return shown;
    }

    QCoro::Task<ReadBack> readOne(DesktopContext &context, DisplayInfo display) override
    {
        const QString script = DesktopRules::plasmaReadScript(display, positionOf(context.displays, display));
        const Result<QJsonObject> result = co_await evaluate(context, script);
        if (!result)
            co_return ReadBack{};
        ReadBack read;
        // Set only once the shell has answered. With ok true and no file, the shell was asked but
        // named no picture with a local path.
        read.ok = true;
        for (const QJsonValue &image : result->value(QStringLiteral("images")).toArray()) {
            // The first image that yields a local path wins; entries that yield none are passed
            // over.
            if (const std::optional<QString> path = DesktopRules::localPathOf(image.toString())) {
                read.file = path;
                break;
            }
        }
        co_return read;
    }

private:
    // Runs a script in the shell and returns the object it printed.
    static QCoro::Task<Result<QJsonObject>> evaluate(DesktopContext &context, QString script)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("evaluateScript"));
        call << script;
        // Sent without blocking: the coroutine is suspended until the reply, and the event loop
        // keeps running.
        const QDBusPendingCall pending = context.bus.asyncCall(call, kCallTimeoutMs);
        const QDBusMessage reply = co_await pending;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // Nobody owns the service name, so the shell is not running on this bus. Other errors,
            // a timeout among them, mean it could not do the job.
            if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"))
                co_return DesktopError::make(DesktopError::toolMissing, QStringLiteral("plasmashell"));
            co_return DesktopError::make(DesktopError::toolFailed,
                                         QStringLiteral("plasmashell: ") + reply.errorMessage());
        }
        // value(0) gives an empty variant for a reply without arguments, where indexing would go
        // out of range.
        const QString output = reply.arguments().value(0).toString();
        const std::optional<QJsonObject> printed = DesktopRules::plasmaScriptResult(output);
        // A reply without a D-Bus error only shows that the call went through; the printed text
        // must also parse as an object.
        if (!printed)
            co_return DesktopError::make(DesktopError::toolFailed,
                                         QStringLiteral("plasmashell: unexpected answer to the wallpaper script"));
        co_return *printed;
    }
};

} // namespace

std::unique_ptr<DesktopBackend> makePlasmaBackend()
{
    return std::make_unique<PlasmaBackend>();
}
