/*
 * Commands that refresh the catalog once and that show how rollouts fall for a device. The refresh
 * runs a CatalogService to completion with QCoro::waitFor and then reads the outcome from the
 * service's accessors, so the order matters: store the address, build the service, refresh, print.
 * The rollout commands do not use the service; they call the Rollouts functions directly, with a
 * context put together from the options, the app version and the settings.
 */
#include "Tool.h"

#include "core/AppEnvironment.h"
#include "core/AppLocalization.h"
#include "core/AppVersion.h"
#include "core/Settings.h"
#include "core/WallpaperURLSigner.h"
#include "services/CatalogRollouts.h"
#include "services/CatalogService.h"

#include <QFile>

#include <qcoro/qcorotask.h>

using namespace tool;

namespace {

ToolCommand catalogRefresh("catalog refresh",
                           "[--url URL]  runs one visible refresh (storing URL as catalogURL) and prints the outcome",
                           [](const QStringList &arguments) {
    QStringList args = arguments;
    const QString url = takeOption(args, QStringLiteral("--url"));
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: catalog refresh [--url URL]"));
    if (!url.isEmpty()) {
        // The address stays in the settings after the command ends, so it is not a one-time
        // override. It is written before the service is built, so that both construction and
        // refresh come after the change.
        Settings settings;
        settings.setValue(QStringLiteral("catalogURL"), url);
        settings.sync();
    }
    CatalogService service(CatalogServiceOptions::loadedAtOnce());
    QCoro::waitFor(service.refresh(false));
    const QString dash = QStringLiteral("-");
    // A refresh that ended on the built-in catalog did not sync, though the
    // gallery shows no error text then: its reason is printed and fails.
    std::optional<QString> error = service.errorMessage();
    // An error the service already shows takes precedence; the fallback is read only when there is
    // none. A built-in catalog with a recorded failure thus prints that reason and exits with 1,
    // while one with no recorded failure prints a dash and exits with 0.
    if (!error && service.catalogOrigin() == CatalogOrigin::builtIn)
        error = service.lastRefreshFailure();
    // The same four lines are printed on success and on failure, with a dash or 0 for what is
    // absent, so a script can rely on the labels.
    out() << "source: " << service.sourceLabel() << '\n'
          << "error: " << error.value_or(dash) << '\n'
          << "wallpapers: " << (service.hasCatalog() ? service.catalog()->wallpapers.size() : 0) << '\n'
          << "update: " << service.availableUpdateVersion().value_or(dash) << Qt::endl;
    // Only the error decides the exit code; an available update or an empty catalog does not.
    return error ? 1 : 0;
});

ToolCommand rolloutBucket("rollout bucket", "DEVICE KEY  prints the device's bucket (0-99) for the key",
                          [](const QStringList &args) {
    if (args.size() != 2)
        return fail(QStringLiteral("usage: rollout bucket DEVICE KEY"));
    // Neither argument is checked against a catalog, so a made-up device or key gets a bucket too.
    out() << Rollouts::rolloutBucket(args[0], args[1]) << Qt::endl;
    return 0;
});

ToolCommand rolloutSummary("rollout summary",
                           "CATALOG KEY [--device ID]  prints the rollout line of a feature for a catalog file",
                           [](const QStringList &arguments) {
    QStringList args = arguments;
    // Taken out first, so that the two positional arguments are counted without the option and its
    // value.
    const QString deviceOption = takeOption(args, QStringLiteral("--device"));
    if (args.size() != 2)
        return fail(QStringLiteral("usage: rollout summary CATALOG KEY [--device ID]"));
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(args[0], file.errorString()));
    const auto catalog = WallpaperCoding::decodeCatalog(file.readAll());
    if (!catalog.ok())
        return fail(QStringLiteral("not a catalog: %1").arg(catalog.error().description));

    Rollouts::RolloutContext context;
    // Without --device this asks for the machine's own id, which creates and stores one when
    // absent. Passing --device avoids that and shows the line as another device would get it.
    context.deviceID = deviceOption.isEmpty() ? WallpaperURLSigner::anonymousDeviceID() : deviceOption;
    context.appVersion = AppVersion::comparableCurrent();
    context.isDev = AppEnvironment::isDev();
    // A missing or unknown stored value yields no enum case, and the context then keeps its
    // default simulation.
    if (const auto stored =
            fromRawValue<DevRolloutSimulation>(Settings().string(QStringLiteral("devRolloutSimulation_v1"))))
        context.simulation = *stored;
    out() << Rollouts::featureRolloutSummary(args[1], AppLocalization::isEnglishCurrent(), &catalog.value(), context)
          << Qt::endl;
    return 0;
});

} // namespace
