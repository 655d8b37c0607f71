/*
 * Prints the wallpaper store's persisted settings and manages the application's login item. The
 * dump reads the values through the store's getters, and small helpers turn sets, maps and missing
 * values into one-line text with a stable order. The login command first finds the application
 * program, then builds a store around a login item for it, so that changes go through the store
 * while the printed status comes from the item itself.
 */
#include "Tool.h"

#include "core/AppEnvironment.h"
#include "core/Settings.h"
#include "engine/WallpaperManager.h"
#include "platform/Displays.h"
#include "platform/LoginItem.h"
#include "platform/SystemPlatform.h"
#include "services/AnalyticsService.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace tool;

namespace {

// Compact JSON has no line breaks, and those inside strings are escaped, so a setting stays on its
// one name=value line.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString sortedSet(const QSet<QString> &ids)
{
    // A QSet has no fixed order; sorting makes equal sets print alike, so b and a give ["a","b"].
    // An empty set gives [].
    QStringList list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return compact(QJsonArray::fromStringList(list));
}

QString optionalText(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("none"));
}

QString optionalNumber(std::optional<int> number)
{
    // The test is for presence, not for zero: a stored 0 prints as 0 and only a missing number as
    // `none`.
    return number ? QString::number(*number) : QStringLiteral("none");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The application program whose login item the tool manages: given with
// --exec, else `qiro` beside this tool (an installation), else the build
// tree's application. Empty when none is found.
QString applicationProgram(QStringList &args)
{
    // Taking the option here also removes it from the caller's list, which then holds only the
    // action.
    const QString given = takeOption(args, QStringLiteral("--exec"));
    // A path given by the user is made absolute but not checked for existence, unlike the
    // candidates below.
    if (!given.isEmpty())
        return QFileInfo(given).absoluteFilePath();
    const QDir toolDir(QCoreApplication::applicationDirPath());
    // The order matters: a program beside the tool wins over the one in the build tree.
    for (const QString &candidate :
         {toolDir.filePath(QStringLiteral("qiro")), toolDir.filePath(QStringLiteral("../../src/app/qiro"))}) {
        const QFileInfo info(candidate);
        // The canonical path resolves links and the "../.." of the second candidate, so the login
        // item gets a direct path.
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

WallpaperManager::Dependencies dependenciesWith(SystemPlatform &platform, LoginItem &loginItem)
{
    WallpaperManager::Dependencies system = WallpaperManager::Dependencies::of(platform);
    // The values are passed by position, so their order must match that of Dependencies. Only the
    // third differs from the platform's own: it is the caller's login item.
    // localWallpaperFilesAllowed is not carried over.
    return {system.clock,    system.scheduler,    loginItem,          system.analytics,
            system.displays, system.systemEvents, system.importPanel, system.desktopPictures,
            system.siblings, system.appearance};
}

ToolCommand dump("store dump", "  builds the wallpaper store and prints each persisted setting as name=value",
                 [](const QStringList &args) {
    if (!args.isEmpty())
        return fail(QStringLiteral("usage: store dump"));
    // The start-up, like the application's, stores its settings in one write.
    const Settings::Batch startUp;
    // The batch above is declared first and so is destroyed last, which keeps it open for the
    // store's whole life.
    SystemPlatform platform;
    const WallpaperManager store(WallpaperManager::Dependencies::of(platform));

    QJsonObject plan;
    const QVariantMap planMap = store.weekdayAssignmentsMap();
    for (auto it = planMap.begin(); it != planMap.end(); ++it)
        plan.insert(it.key(), it.value().toString());
    QJsonObject screens;
    const QMap<QString, QString> assignments = store.screenAssignments();
    for (auto it = assignments.begin(); it != assignments.end(); ++it)
        screens.insert(it.key(), it.value());
    const auto anchor = store.lastAutoRotateDate();

    // The list is complete before the first line is printed, and its order is the order of the
    // output. The rotation date is written as whole seconds since the epoch, so it does not depend
    // on a time zone.
    const QList<std::pair<const char *, QString>> lines{
        {"activeWallpaperID", optionalText(store.activeWallpaperID())},
        {"activeApplyMode", rawValue(store.activeApplyMode())},
        {"lockedStageIndex", optionalNumber(store.lockedStageIndex())},
        {"engineMode", rawValue(store.engineMode())},
        {"applyToAllScreens", boolText(store.applyToAllScreens())},
        {"favoriteIDs", sortedSet(store.favoriteIDs())},
        {"autoRotateEnabled", boolText(store.autoRotateEnabled())},
        {"autoRotateSchedule", rawValue(store.autoRotateSchedule())},
        {"autoRotatePool", rawValue(store.autoRotatePool())},
        {"customRotateIDs", sortedSet(store.customRotateIDs())},
        {"weekdayAssignments", compact(plan)},
        {"recentRotatedIDs", compact(QJsonArray::fromStringList(store.recentRotatedIDs()))},
        {"rotateHour", QString::number(store.rotateHour())},
        {"rotateMinute", QString::number(store.rotateMinute())},
        {"customRotateValue", QString::number(store.customRotateValue())},
        {"customRotateUnit", rawValue(store.customRotateUnit())},
        {"shuffleFavoritesOnly", boolText(store.shuffleFavoritesOnly())},
        {"lastAutoRotateDate", anchor ? QString::number(anchor->toSecsSinceEpoch()) : QStringLiteral("none")},
        {"screenAssignments", compact(screens)},
    };
    for (const auto &[name, value] : lines)
        out() << name << '=' << value << '\n';
    return 0;
});

ToolCommand loginItem("login-item", "on|off|status [--exec PROGRAM]  the login item; prints enabled or notRegistered",
                      [](const QStringList &input) {
    QStringList args = input;
    // This must come before the count below: `on --exec PROGRAM` is three words until the option
    // is taken out.
    const QString program = applicationProgram(args);
    if (args.size() != 1
        || !QStringList{QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("status")}.contains(args.first()))
        return fail(QStringLiteral("usage: login-item on|off|status [--exec PROGRAM]"));
    const QString action = args.first();
    // Only `on` needs a program; `off` and `status` carry on with an empty path.
    if (action == QLatin1String("on") && program.isEmpty())
        return fail(QStringLiteral("the application program was not found; name it with --exec PROGRAM"));

    // The item and the platform are declared before the store that is built on them, so they
    // outlive it.
    LinuxLoginItem item(program, AppEnvironment::applicationId());
    SystemPlatform platform;
    WallpaperManager store(dependenciesWith(platform, item));
    if (action != QLatin1String("status"))
        store.setLaunchAtLogin(action == QLatin1String("on"));
    int status = 0;
    // After a change, a status message from the store is taken as the report of a failure. For
    // `status` nothing was changed, so a message is ignored.
    if (action != QLatin1String("status") && store.statusToast()) {
        err() << "qiro-tool: " << *store.statusToast() << Qt::endl;
        status = 1;
    }
    // The state is read after the change and printed even when that failed, so the output shows
    // what actually holds.
    out() << rawValue(item.status()) << Qt::endl;
    return status;
});

} // namespace
