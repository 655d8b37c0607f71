/*
 * Small commands that print the interface language, read and write single settings, and list the
 * app's folders. Each one is a ToolCommand object that holds a name, a help text and a lambda; the
 * lambda gets the arguments and returns the exit code. Results go to out(), while errors return
 * whatever fail() returns. The two settings commands share one JSON convention: a bare value is
 * wrapped in an array because that makes scalars work in both directions.
 */
#include "Tool.h"

#include "core/AppLocalization.h"
#include "core/AppPaths.h"
#include "core/BuiltInResources.h"
#include "core/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

using namespace tool;

namespace {

ToolCommand language("language", "  prints en or zh, the current interface language", [](const QStringList &) {
    out() << (AppLocalization::isEnglishCurrent() ? "en" : "zh") << Qt::endl;
    return 0;
});

ToolCommand settingsGet("settings get", "KEY  prints the stored value as compact JSON", [](const QStringList &args) {
    if (args.size() != 1)
        return fail(QStringLiteral("usage: settings get KEY"));
    Settings settings;
    // A key that is merely absent exits with 1 and prints nothing; a message appears only when
    // lastError() has text.
    if (!settings.contains(args[0]))
        return Settings::lastError().isEmpty() ? 1 : fail(Settings::lastError());
    const QJsonValue value = QJsonValue::fromVariant(settings.value(args[0]));
    // Wrap in an array so scalars serialise too, then strip the brackets.
    const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The stored text en becomes ["en"], 6 bytes, and mid(1, 4) leaves "en" with its quotes.
    out() << QString::fromUtf8(json.mid(1, json.size() - 2)) << Qt::endl;
    return 0;
});

ToolCommand settingsSet("settings set", "KEY JSON  stores the JSON value with its type", [](const QStringList &args) {
    if (args.size() != 2)
        return fail(QStringLiteral("usage: settings set KEY JSON"));
    QJsonParseError error{};
    // The brackets let a bare scalar such as 5 or true parse. The size check then rejects empty
    // input, which parses as an array of 0, and 1,2, which parses as an array of 2.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + args[1].toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1)
        return fail(QStringLiteral("not a JSON value: %1").arg(args[1]));
    Settings settings;
    settings.setValue(args[0], doc.array().first().toVariant());
    if (!settings.sync())
        return fail(Settings::lastError());
    return 0;
});

ToolCommand paths("paths", "  prints the Application Support, image-cache and built-in resources folders",
                  [](const QStringList &) {
    const QString resources = builtInResourcesFolder();
    out() << "appSupport: " << AppPaths::appSupportFolder() << '\n'
          << "imageCache: " << AppPaths::imageCacheFolder() << '\n'
          << "builtInResources: " << (resources.isEmpty() ? QStringLiteral("none") : resources) << Qt::endl;
    return 0;
});

} // namespace
