// make-demo-wallpapers: draws the built-in demo wallpapers and writes the
// built-in catalog that points at them.
//
//   make-demo-wallpapers --out DIR [--base-url URL | --base-path PATH]
//                        [--quality Q] [--size WxH] [--catalog-only | --previews-only]
//
// Writes into DIR:
//   catalog.json                 the catalog document
//   wallpapers/<id>.heic         one multi-frame HEIC per wallpaper (frame i = stage i)
//   thumbs/<id>.jpg              the thumbnail of each wallpaper (its hero stage),
//                                also what the image cache serves as a built-in thumbnail
//   previews/<id>-<index>.jpg    one preview picture per stage
// Every address in the catalog is <base>/<relative path>. The base is
// --base-url, or the file URL of --base-path, or the file URL of DIR. The
// install step runs the tool again with --catalog-only and the installed
// folder as base: it rewrites catalog.json from the files already there.
// --previews-only draws the pictures and writes the previews and thumbnails
// only (no HEIC, no catalog): a quick look while changing the drawings.
#include "Scenes.h"
#include "imaging/HeicWriter.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"

#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QUrl>
#include <QtConcurrent/QtConcurrentMap>

#include <functional>

namespace {

// One stage of a wallpaper. The clock text and the decimal hour are entered separately and nothing
// here compares them, so they have to be changed together: "18:15" goes with 18.25, since 15 / 60
// = 0.25. The hour decides what gets drawn; both values go into the catalog.
struct StageText
{
    QString time;
    double hour;
    QString label, labelEn;
    QString desc, descEn;
};

// Filled by position in demoWallpapers(). Most members are QStrings, so two swapped texts still
// compile and only show up as wrong catalog fields.
struct Wallpaper
{
    // Also the stem of the file names and part of the catalog addresses, where it is inserted
    // without escaping. Keep it unique and limited to characters that are plain in both.
    QString id;
    QString vol;
    QString title, titleEn;
    QString subtitle, subtitleEn;
    QString location, locationEn;
    QString mode; // "solar", "appearance" or "static"
    // Zero-based position in stages. It must be smaller than the number of stages, because
    // makeWallpaper() writes the thumbnail only when its loop reaches this index.
    int heroIndex;
    // Called from worker threads, with different wallpapers being drawn at the same time, so a
    // drawing function must not change shared state.
    std::function<QImage(QSize, double)> draw;
    QList<StageText> stages;
};

// The order of this list is the order of the catalog entries and of the featured ids. The order of
// the stages inside a wallpaper sets the HEIC frame number, the preview number and the "index"
// field, so moving a stage also means checking heroIndex.
QList<Wallpaper> demoWallpapers()
{
    return {
        {"qiro-demo-alpine-lake",
         "DEMO 01",
         "高山湖泊",
         "Alpine Lake",
         "雪峰倒映在静水之上",
         "Snow peaks mirrored in still water",
         "云岭湖 · 演示",
         "Cloud Ridge Lake (demo)",
         "solar",
         4,
         scenes::alpineLake,
         {
             {"05:45", 5.75, "黎明", "Dawn", "天边泛起第一抹橙红，湖面升起薄雾。",
              "The first orange glow lights the sky as mist rises from the lake."},
             {"08:00", 8.0, "清晨", "Morning", "阳光越过山脊，雪峰染上金色。",
              "Sunlight clears the ridge and gilds the snowy peaks."},
             {"12:00", 12.0, "正午", "Noon", "晴空高远，湖水映出群山。",
              "A high clear sky; the lake mirrors the mountains."},
             {"16:00", 16.0, "午后", "Afternoon", "斜阳拉长山影，湖面泛起微光。",
              "The lowering sun stretches the shadows and the water glitters."},
             {"18:15", 18.25, "黄昏", "Dusk", "晚霞烧红天际，山峰只剩剪影。",
              "Afterglow fires the sky and the peaks turn to silhouettes."},
             {"21:30", 21.5, "夜晚", "Night", "月亮升起，星光洒满湖面。",
              "The moon rises and starlight scatters across the lake."},
         }},
        {"qiro-demo-dune-sea",
         "DEMO 02",
         "沙丘日夜",
         "Dune Sea",
         "风把光影刻进沙里",
         "Wind carves light and shadow into the sand",
         "金沙海 · 演示",
         "Golden Sand Sea (demo)",
         "solar",
         3,
         scenes::dunes,
         {
             {"06:30", 6.5, "日出", "Sunrise", "太阳从沙海尽头升起，沙脊镶上金边。",
              "The sun rises over the sand sea and rims every crest with gold."},
             {"10:00", 10.0, "上午", "Morning", "光影分明，风纹清晰可见。",
              "Crisp light and shadow reveal the wind ripples."},
             {"13:00", 13.0, "正午", "Midday", "烈日当空，沙丘一片明亮。", "The sun stands high and the dunes glare."},
             {"17:30", 17.5, "日落", "Sunset", "落日把沙丘染成琥珀色。", "The setting sun turns the dunes to amber."},
             {"22:00", 22.0, "星夜", "Starry Night", "银河横跨夜空，沙海一片静谧。",
              "The Milky Way arches over a silent sea of sand."},
         }},
        {"qiro-demo-lighthouse-coast",
         "DEMO 03",
         "海岸灯塔",
         "Lighthouse Coast",
         "白昼蔚蓝，夜里灯塔守望",
         "Blue by day, a lighthouse keeps watch by night",
         "望潮岬 · 演示",
         "Tidewatch Point (demo)",
         "appearance",
         0,
         scenes::coast,
         {
             {"11:00", 11.0, "浅色", "Light", "晴空碧海，白色灯塔立在岬角。",
              "Blue sea under a clear sky, the white lighthouse on the headland."},
             {"22:00", 22.0, "深色", "Dark", "月光铺在海面，灯塔的光束扫过夜空。",
              "Moonlight paves the sea as the lighthouse beam sweeps the night."},
         }},
        {"qiro-demo-misty-hills",
         "DEMO 04",
         "雾中山丘",
         "Misty Hills",
         "晨雾里层层叠叠的山",
         "Layer upon layer of hills in the morning mist",
         "青岚谷 · 演示",
         "Azure Haze Valley (demo)",
         "static",
         0,
         scenes::mistyHills,
         {
             {"06:40", 6.67, "晨雾", "Morning Mist", "薄雾在山谷间缓缓流动。",
              "Soft mist drifts slowly through the valleys."},
         }},
    };
}

// Parsed command line. main() makes outDir absolute and fills baseUrl before it calls run(); the
// values below stand when an option is not given.
struct Options
{
    QString outDir;
    QString baseUrl;
    int quality = 70;
    QSize size{1920, 1080};
    bool catalogOnly = false;
    bool previewsOnly = false;
};

// This path and the two below are relative because each has two uses: joined to the output folder
// it is a file, appended to the base it is a catalog address. Changing one here moves both
// together, but files written earlier stay under their old names.
QString heicPath(const QString &id)
{
    return QStringLiteral("wallpapers/%1.heic").arg(id);
}
QString thumbPath(const QString &id)
{
    return QStringLiteral("thumbs/%1.jpg").arg(id);
}
// The index is the zero-based stage position: stage 3 of "qiro-demo-dune-sea" becomes
// previews/qiro-demo-dune-sea-3.jpg.
QString previewPath(const QString &id, int index)
{
    return QStringLiteral("previews/%1-%2.jpg").arg(id).arg(index);
}

// Pixel limits handed to limitLongerSide() for the thumbnail and the previews. The HEIC frames do
// not pass through it and keep the size given by --size.
constexpr int kThumbSide = 640;
constexpr int kPreviewSide = 1280;

// Draws every stage of one wallpaper, writes its previews, thumbnail and HEIC.
// Returns an error text, empty on success.
QString makeWallpaper(const Wallpaper &wp, const Options &options)
{
    const QDir out(options.outDir);
    // Holds the full-size frames of all stages until writeHeic() takes them as one list, so memory
    // use grows with the picture size and the stage count, and again with the number of wallpapers
    // being made in parallel.
    QList<QImage> frames;
    for (int i = 0; i < wp.stages.size(); ++i) {
        QImage frame = wp.draw(options.size, wp.stages[i].hour);
        QString error;
        // The first failed write ends this wallpaper. Pictures written before it stay on disk.
        if (!writeJpeg(limitLongerSide(frame, kPreviewSide), out.filePath(previewPath(wp.id, i)), 82, &error))
            return error;
        // The hero stage gets its thumbnail in addition to its preview, both from the same drawn
        // frame. The index test comes first, so for other stages nothing is scaled or written
        // here.
        if (i == wp.heroIndex
            && !writeJpeg(limitLongerSide(frame, kThumbSide), out.filePath(thumbPath(wp.id)), 82, &error))
            return error;
        // The move empties frame, so it has to follow both JPEG writes. Appending in loop order is
        // what makes frame i equal stage i.
        frames.append(std::move(frame));
    }
    // Tested after the loop, so a previews-only run still has its previews and thumbnail.
    if (options.previewsOnly)
        return {};
    QString error;
    if (!writeHeic(out.filePath(heicPath(wp.id)), frames, options.quality, &error))
        return error;
    return {};
}

// Builds the catalog object of one wallpaper. The base must already end in a slash, because paths
// are appended by plain concatenation; run() takes care of that. The file size is passed in since
// it comes from the finished HEIC on disk.
QJsonObject catalogEntry(const Wallpaper &wp, const QString &base, qint64 fileSize)
{
    QJsonArray stages;
    for (int i = 0; i < wp.stages.size(); ++i) {
        const StageText &st = wp.stages[i];
        stages.append(QJsonObject{
            {"index", i},
            {"time", st.time},
            {"hour", st.hour},
            {"label", st.label},
            {"desc", st.desc},
            {"labelEn", st.labelEn},
            {"descEn", st.descEn},
            {"previewURL", base + previewPath(wp.id, i)},
        });
    }
    // QJsonObject keeps its keys sorted, so the order of the lines here has no effect on the
    // written file.
    return QJsonObject{
        {"id", wp.id},
        {"vol", wp.vol},
        {"title", wp.title},
        {"subtitle", wp.subtitle},
        {"location", wp.location},
        {"titleEn", wp.titleEn},
        {"subtitleEn", wp.subtitleEn},
        {"locationEn", wp.locationEn},
        {"heroIndex", wp.heroIndex},
        {"stageCount", int(wp.stages.size())},
        {"fileSizeBytes", fileSize},
        {"heicFileName", wp.id + QStringLiteral(".heic")},
        {"thumbURL", base + thumbPath(wp.id)},
        {"heicURL", base + heicPath(wp.id)},
        {"stages", stages},
        {"mode", wp.mode},
    };
}

// Works in two steps: draw the pictures, then describe the files on disk. The second step relies
// only on the files and the list, not on results of the first, which is why --catalog-only can
// skip the drawing. Returns the exit code, 0 on success and 1 on failure.
int run(const Options &options)
{
    QTextStream err(stderr);
    const QList<Wallpaper> wallpapers = demoWallpapers();
    const QDir out(options.outDir);
    if (!options.catalogOnly) {
        // mkpath() also creates missing parents, the output folder included, and accepts folders
        // that already exist, so the tool can be run again over its own output.
        for (const char *sub : {"wallpapers", "thumbs", "previews"})
            out.mkpath(QString::fromLatin1(sub));
        QElapsedTimer timer;
        timer.start();
        // Each wallpaper is one task on the global thread pool. The call blocks until all tasks
        // have ended, which keeps the captured reference to options valid, and the results come
        // back in input order, so errors[i] belongs to wallpapers[i].
        const QList<QString> errors = QtConcurrent::blockingMapped(
            wallpapers, [&options](const Wallpaper &wp) { return makeWallpaper(wp, options); });
        // Only the first error in list order is printed, even if several wallpapers failed. The
        // other tasks have already run to their end by now.
        for (int i = 0; i < errors.size(); ++i) {
            if (!errors[i].isEmpty()) {
                err << "make-demo-wallpapers: " << wallpapers[i].id << ": " << errors[i] << Qt::endl;
                return 1;
            }
        }
        err << "make-demo-wallpapers: " << wallpapers.size() << " wallpapers in " << timer.elapsed() << " ms"
            << Qt::endl;
        if (options.previewsOnly)
            return 0;
    }

    QString base = options.baseUrl;
    // A base given by --base-url may lack the final slash. Without this, "demo" and "thumbs/a.jpg"
    // would join to "demothumbs/a.jpg".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QJsonArray entries;
    QJsonArray featured;
    for (const Wallpaper &wp : wallpapers) {
        const QFileInfo heic(out.filePath(heicPath(wp.id)));
        // Checked after a fresh drawing run as well as with --catalog-only. A missing HEIC ends
        // the run before catalog.json is touched, so an existing catalog stays as it was. Previews
        // and thumbnails are not checked.
        if (!heic.isFile()) {
            err << "make-demo-wallpapers: missing " << heic.filePath() << Qt::endl;
            return 1;
        }
        entries.append(catalogEntry(wp, base, heic.size()));
        // Only wallpapers that follow the hour are featured; with the present list these are the
        // lake and the dunes.
        if (wp.mode == QLatin1String("solar"))
            featured.append(wp.id);
    }
    // The time stamp is a constant, so the same HEIC sizes and the same base give the same
    // document on every run. It has to be edited by hand to change.
    const QJsonObject catalog{
        {"version", 1},          {"updatedAt", "2025-01-01T00:00:00Z"}, {"baseURL", base}, {"featuredIDs", featured},
        {"wallpapers", entries},
    };
    QString error;
    if (!writeFileAtomically(out.filePath(QStringLiteral("catalog.json")),
                             QJsonDocument(catalog).toJson(QJsonDocument::Indented), &error)) {
        err << "make-demo-wallpapers: " << error << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

// Parses the options, settles the base address and hands over to run(). Exit code 2 means wrong
// usage; 0 and 1 come from run().
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    const auto usage = [&err]() {
        err << "usage: make-demo-wallpapers --out DIR [--base-url URL | --base-path PATH] [--quality Q]"
               " [--size WxH] [--catalog-only | --previews-only]"
            << Qt::endl;
        return 2;
    };
    Options options;
    QString basePath;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // Takes the next argument whatever it looks like, even another option. At the end of the
        // line it yields an empty string, which --out, --quality and --size turn into a usage
        // error, while an empty --base-url or --base-path counts as not given.
        const auto value = [&args]() { return args.isEmpty() ? QString() : args.takeFirst(); };
        if (arg == QLatin1String("--out")) {
            options.outDir = value();
        } else if (arg == QLatin1String("--base-url")) {
            options.baseUrl = value();
        } else if (arg == QLatin1String("--base-path")) {
            basePath = value();
        } else if (arg == QLatin1String("--quality")) {
            bool ok = false;
            options.quality = value().toInt(&ok);
            if (!ok || options.quality < 1 || options.quality > 100)
                return usage();
        } else if (arg == QLatin1String("--size")) {
            // value(i) returns an empty string for a missing part, so "1920" parses as 1920 by 0
            // and fails the minimum of 16. "800x600x2" yields two good numbers and is turned down
            // by the part count instead.
            const QStringList parts = value().split(QLatin1Char('x'));
            options.size = QSize(parts.value(0).toInt(), parts.value(1).toInt());
            if (parts.size() != 2 || options.size.width() < 16 || options.size.height() < 16)
                return usage();
        } else if (arg == QLatin1String("--catalog-only")) {
            options.catalogOnly = true;
        } else if (arg == QLatin1String("--previews-only")) {
            options.previewsOnly = true;
        } else {
            return usage();
        }
    }
    if (options.outDir.isEmpty() || (!options.baseUrl.isEmpty() && !basePath.isEmpty()))
        return usage();
    // Made absolute before it can serve as the base, since a file URL built from a relative folder
    // would not locate the files.
    options.outDir = QDir(options.outDir).absolutePath();
    if (options.baseUrl.isEmpty()) {
        // cleanPath() drops a trailing slash, so "/opt/demo/" gets exactly one back below. It does
        // not make the path absolute, so --base-path should be given as an absolute path. The
        // folder need not exist, as nothing here looks at it.
        const QString folder = basePath.isEmpty() ? options.outDir : QDir::cleanPath(basePath);
        // Full encoding turns a space in the folder into %20, so the later concatenation extends a
        // valid URL.
        options.baseUrl = QUrl::fromLocalFile(folder + QLatin1Char('/')).toString(QUrl::FullyEncoded);
    }
    return run(options);
}
