/*
 * Decides how an import is named, staged and described, working on plain values without touching
 * the disk. A file name becomes a stored extension, which then drives the copied file's name, the
 * dynamic or static choice and the info text; importRecord joins these into one wallpaper record.
 * The id and index-name functions serve the clean-up of the imports folder, where a name that
 * fails their tests is left alone. Nothing is shared between calls but constant patterns and the
 * table of stage times.
 */
#include "engine/imports/ImportRules.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace ImportRules {

namespace {

// Compares with ASCII ranges, because QChar's own letter tests would also accept letters such as
// é. Empty text fails.
bool isLowerAlphanumeric(const QString &text, int maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// One time of day in two forms that must agree: "20:30" is hour 20.5.
struct StageTime
{
    const char *time;
    double hour;
};

// The times of stages 0 to 4 of a dynamic import.
constexpr StageTime stageTimes[maxStages] = {
    {"06:30", 6.5}, {"12:00", 12}, {"18:00", 18}, {"20:30", 20.5}, {"00:00", 0}};

} // namespace

QString newImportID()
{
    // Without braces the first 8 characters are the UUID's first group, so no hyphen gets into the
    // id.
    return QStringLiteral("local_") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

bool isImportID(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^local_[0-9a-f]{8}$"));
    return pattern.match(id).hasMatch();
}

bool isImportFileName(const QString &name)
{
    // "original." is 9 characters long, so mid(9) is the extension. A second dot fails the test:
    // "original.tar.gz" is refused.
    return name.startsWith(QLatin1String("original.")) && isLowerAlphanumeric(name.mid(9), 10);
}

QString fileExtension(const QString &fileName)
{
    // "a.tar.gz" gives "gz"; ".heic" has its dot at 0 and gives nothing, as does "photo.", which
    // ends with its dot.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

QString storedExtension(const QString &fileName)
{
    // "IMG.HEIC" gives "heic", while "photo" or an extension with a space gives "jpg". Only the
    // name is looked at, so "jpg" says nothing about the picture's real format.
    const QString extension = fileExtension(fileName).toLower();
    return isLowerAlphanumeric(extension, 10) ? extension : QStringLiteral("jpg");
}

QString originalFileName(const QString &storedExtension)
{
    return QStringLiteral("original.") + storedExtension;
}

QString importTitle(const QString &fileName, bool isEnglish)
{
    // ".jpg" stays whole as a title, since its dot comes first; " .jpg" leaves only a space, which
    // trims to nothing and gets the fallback.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString title = (dot > 0 ? fileName.left(dot) : fileName).trimmed();
    if (!title.isEmpty())
        return title;
    return isEnglish ? QStringLiteral("Local Photo") : QStringLiteral("本地图片");
}

bool isDynamic(int frameCount, const QString &storedExtension)
{
    return frameCount > 1 && storedExtension == QLatin1String("heic");
}

QList<int> stageFrames(int frameCount)
{
    QList<int> frames;
    // A short file uses each frame once, in order; a count of zero gives an empty list.
    if (frameCount <= maxStages) {
        for (int m = 0; m < frameCount; ++m)
            frames.append(m);
        return frames;
    }
    // m * (count - 1) / 4, rounded half away from zero in whole numbers:
    // (2n + 4) / 8 rounds n / 4 half up for n >= 0.
    for (int m = 0; m < maxStages; ++m) {
        // 64-bit, so a large frame count cannot overflow the products. For 16 frames and m = 3: 3
        // * 15 = 45, then (90 + 4) / 8 = 11. For m = 4 the result is the last frame.
        const qint64 numerator = qint64(m) * (frameCount - 1);
        frames.append(int((numerator * 2 + 4) / 8));
    }
    return frames;
}

QString infoText(QSize pixelSize, const QString &storedExtension)
{
    const QString type = storedExtension.toUpper();
    // An invalid QSize has sides of -1 and falls through to the type alone.
    if (pixelSize.width() >= 1 && pixelSize.height() >= 1)
        return QStringLiteral("%1×%2 · %3").arg(pixelSize.width()).arg(pixelSize.height()).arg(type);
    return type;
}

WallpaperItem importRecord(const ImportFacts &facts)
{
    const QString info = infoText(facts.pixelSize, facts.extension);
    const QString original = facts.folder + u'/' + originalFileName(facts.extension);
    const QString thumbnail = facts.thumbnailWritten ? facts.folder + QStringLiteral("/thumb.jpg") : original;
    // Decided by the stage list and not by frameCount: a file with several frames but an empty
    // list gets the static record.
    const bool dynamic = !facts.stagesWritten.isEmpty();

    WallpaperItem item;
    item.id = facts.id;
    item.vol = QStringLiteral("LOCAL");
    item.title = facts.title;
    item.location = info;
    item.titleEn = facts.title;
    item.locationEn = info;
    item.heroIndex = 0;
    item.fileSizeBytes = facts.fileSizeBytes;
    item.heicFileName = originalFileName(facts.extension);
    item.thumbURL = thumbnail;
    // A file URL, unlike thumbURL and previewURL, which hold plain paths.
    item.heicURL = QUrl::fromLocalFile(original).toString();
    item.isLocalImport = true;

    if (dynamic) {
        const QString frames = QString::number(facts.frameCount);
        item.subtitle = frames + QStringLiteral(" 帧本地动态壁纸 · ") + info;
        item.subtitleEn = frames + QStringLiteral("-frame local dynamic wallpaper · ") + info;
        // The second bound keeps m inside stageTimes, which has maxStages entries.
        for (int m = 0; m < facts.stagesWritten.size() && m < maxStages; ++m) {
            WallpaperStage stage;
            stage.index = m;
            stage.time = QString::fromLatin1(stageTimes[m].time);
            stage.hour = stageTimes[m].hour;
            stage.label = QStringLiteral("时段 %1").arg(m + 1);
            stage.desc = QStringLiteral("本地导入动态壁纸 · 共 %1 帧").arg(facts.frameCount);
            stage.labelEn = QStringLiteral("Stage %1").arg(m + 1);
            stage.descEn = QStringLiteral("Imported dynamic wallpaper · %1 frames").arg(facts.frameCount);
            // A stage whose picture was not written keeps its place and shows the thumbnail, so
            // index, time and stage_<m>.jpg stay in step.
            stage.previewURL =
                facts.stagesWritten[m] ? facts.folder + QStringLiteral("/stage_%1.jpg").arg(m) : thumbnail;
            item.stages.append(stage);
        }
    } else {
        item.subtitle = QStringLiteral("本地导入静态壁纸 · ") + info;
        item.subtitleEn = QStringLiteral("Imported local wallpaper · ") + info;
        WallpaperStage stage;
        stage.index = 0;
        stage.time = QStringLiteral("STATIC");
        stage.hour = 12;
        stage.label = QStringLiteral("本地原图");
        stage.desc = info;
        stage.labelEn = QStringLiteral("Local Photo");
        stage.descEn = info;
        stage.previewURL = thumbnail;
        item.stages.append(stage);
    }
    item.stageCount = item.stages.size();
    return item;
}

QString badIndexFileName(const QDateTime &time)
{
    return QStringLiteral("imports.json.bad-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool isBadIndexFileName(const QString &fileName)
{
    // A prefix test, so names with an added "-2" or "-3" match too.
    return fileName.startsWith(QLatin1String("imports.json.bad-"));
}

QSet<QString> importIDsIn(const QByteArray &text)
{
    // The look-arounds reject longer words without consuming text:
    // "imports/local_0123abcd/thumb.jpg" yields the id, "local_0123abcd9" does not.
    static const QRegularExpression pattern(QStringLiteral("(?<![0-9A-Za-z_])local_[0-9a-f]{8}(?![0-9A-Za-z_])"));
    QSet<QString> ids;
    for (auto it = pattern.globalMatch(QString::fromUtf8(text)); it.hasNext();)
        ids.insert(it.next().captured());
    return ids;
}

QStringList unrecordedFolders(const QStringList &folderNames, const QSet<QString> &recordedIDs,
                              const QSet<QString> &mentionedIDs)
{
    QStringList out;
    for (const QString &name : folderNames) {
        if (isImportID(name) && !recordedIDs.contains(name) && !mentionedIDs.contains(name))
            out.append(name);
    }
    return out;
}

} // namespace ImportRules
