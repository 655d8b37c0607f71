// Catalog documents, wallpaper texts and the signer's small services.
// The "catalog" group reads a catalog file given on the command line; more
// "catalog ..." commands can be added here with their own ToolCommand.
#include "Tool.h"

#include "core/AppLocalization.h"
#include "core/WallpaperURLSigner.h"
#include "models/WallpaperModels.h"
#include "models/WallpaperTexts.h"

#include <QFile>

#include <optional>

using namespace tool;

namespace {

// The decoded catalog of FILE, or nothing after printing why to stderr.
std::optional<WallpaperCatalog> readCatalogFile(const QString &path)
{
    // Closes itself on every return, because QFile's destructor closes the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // fail() is called for its message alone and its result is dropped; the commands below
        // return 1 themselves when they get no catalog.
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    Result<WallpaperCatalog> catalog = WallpaperCoding::decodeCatalog(file.readAll());
    if (!catalog) {
        // The path leads the message because the decoder is handed only bytes and cannot name the
        // file itself.
        fail(QStringLiteral("%1: %2").arg(path, catalog.error().description));
        return std::nullopt;
    }
    // The Result is not needed after this line, so the catalog is taken from it as an rvalue.
    return std::move(catalog).value();
}

// One field of a tab-separated line: tabs and line breaks become blanks.
QString field(QString text)
{
    // Replaces characters in the by-value copy one for one, so the length stays the same and the
    // caller's string is untouched: "a<tab>b" comes out as "a b". Without this a title holding a
    // tab would add a column to its line.
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

ToolCommand
    catalogDecode("catalog decode",
                  "FILE  decodes a catalog and prints it re-encoded (sorted keys); exit 1 when it does not decode",
                  [](const QStringList &args) {
    if (args.size() != 1)
        return fail(QStringLiteral("usage: catalog decode FILE"));
    const auto catalog = readCatalogFile(args[0]);
    if (!catalog)
        return 1;
    // The output comes from the decoded model and not from the file's text, so it shows what the
    // decoder kept. No line end is added here, since indented QJsonDocument output already ends
    // with one.
    out() << QString::fromUtf8(QJsonDocument(WallpaperCoding::toJson(*catalog)).toJson(QJsonDocument::Indented));
    return 0;
    });

ToolCommand
    catalogTexts("catalog texts",
                 "FILE [--lang en|zh]  one line per wallpaper: id, title, subtitle, location, region (tab-separated)",
                 [](const QStringList &arguments) {
    // A copy, because takeOption() edits the list it is given and the lambda receives a const one.
    QStringList args = arguments;
    const QString lang = takeOption(args, QStringLiteral("--lang"));
    // Checked once --lang has been taken out, so exactly the file name may remain. A language
    // other than en or zh is refused here, before the file is opened.
    if (args.size() != 1 || !(lang.isEmpty() || lang == u"en" || lang == u"zh"))
        return fail(QStringLiteral("usage: catalog texts FILE [--lang en|zh]"));
    // After the check above a non-empty lang is en or zh, so comparing with en settles both cases.
    const bool isEnglish = lang.isEmpty() ? AppLocalization::isEnglishCurrent() : lang == u"en";
    const auto catalog = readCatalogFile(args[0]);
    if (!catalog)
        return 1;
    for (const WallpaperItem &item : catalog->wallpapers) {
        // The four text columns pass through field(); the fifth is the raw value of the region
        // that classify() derives from the item, independent of the chosen language.
        out() << field(item.id) << '\t' << field(item.localizedTitle(isEnglish)) << '\t'
              << field(item.localizedSubtitle(isEnglish)) << '\t' << field(item.localizedLocation(isEnglish)) << '\t'
              << rawValue(WallpaperRegions::classify(item)) << '\n';
    }
    return 0;
    });

ToolCommand catalogSearch("catalog search", "FILE QUERY  prints the ids of the wallpapers that match, in catalog order",
                          [](const QStringList &args) {
    if (args.size() != 2)
        return fail(QStringLiteral("usage: catalog search FILE QUERY"));
    const auto catalog = readCatalogFile(args[0]);
    if (!catalog)
        return 1;
    for (const WallpaperItem &item : catalog->wallpapers) {
        // No match is not an error: the command then prints nothing and still exits with 0.
        if (item.matchesSearchQuery(args[1]))
            out() << field(item.id) << '\n';
    }
    return 0;
});

ToolCommand cacheFileName("cache-file-name", "ID  prints the cache-file name of a wallpaper id",
                          [](const QStringList &args) {
    if (args.size() != 1)
        return fail(QStringLiteral("usage: cache-file-name ID"));
    // Works from the id alone; no catalog is read, so an id that no catalog lists is not reported.
    out() << WallpaperURLSigner::cacheFileName(args[0]) << '\n';
    return 0;
});

ToolCommand deviceID("device-id", "  prints the anonymous device id (created and stored when absent)",
                     [](const QStringList &) {
    // Not a pure query: the first call on a machine without an id also stores one, so later calls
    // print the same id.
    out() << WallpaperURLSigner::anonymousDeviceID() << '\n';
    return 0;
});

} // namespace
