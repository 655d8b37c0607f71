// A plain X11 session: `xwallpaper --output NAME --zoom FILE`, one display
// at a time, after `xrandr` says the output is there (xwallpaper ignores a
// missing output and still succeeds).

#include "platform/DesktopBackends.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QFileInfo>

namespace {

const QString kXwallpaper = QStringLiteral("xwallpaper");
const QString kXrandr = QStringLiteral("xrandr");

class X11Backend final : public PerDisplayBackend
{
public:
    DesktopBackendKind kind() const override { return DesktopBackendKind::x11; }

    // The root window's picture lasts as long as the X server.
    QString sessionKey(const QProcessEnvironment &environment) const override
    {
        return QStringLiteral("x11|") + environment.value(QStringLiteral("DISPLAY")) + QLatin1Char('|')
               + environment.value(QStringLiteral("XDG_SESSION_ID"));
    }

protected:
    QCoro::Task<std::optional<QiroError>> setOne(DesktopContext &context, DisplayInfo display, QString shown) override
    {
        const QStringList queryArguments{QStringLiteral("--query")};
        const ProgramResult query = co_await context.programs.run(kXrandr, queryArguments);
        if (!query.started)
            co_return DesktopError::make(DesktopError::toolMissing, kXrandr);
        if (!query.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         kXrandr + QStringLiteral(": ") + query.failureText());
        if (display.connector.isEmpty()
            || !DesktopRules::xrandrActiveOutputs(QString::fromUtf8(query.out)).contains(display.connector))
            co_return DesktopError::make(DesktopError::displayMissing,
                                         display.connector.isEmpty() ? display.name : display.connector);

        const QStringList setArguments{QStringLiteral("--output"), display.connector, QStringLiteral("--zoom"), shown};
        const ProgramResult set = co_await context.programs.run(kXwallpaper, setArguments);
        if (!set.started)
            co_return DesktopError::make(DesktopError::toolMissing, kXwallpaper);
        if (!set.succeeded())
            co_return DesktopError::make(DesktopError::toolFailed,
                                         kXwallpaper + QStringLiteral(": ") + set.failureText());
        co_return std::nullopt;
    }
};

} // namespace

std::unique_ptr<DesktopBackend> makeX11Backend()
{
    return std::make_unique<X11Backend>();
}
