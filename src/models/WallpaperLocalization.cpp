/*
 * Supplies English texts for wallpapers and stages whose catalog records have none. The built-in
 * table is turned into a hash on first use, and other ids can be made into a title by splitting
 * them into words. For a stage, a given English text wins, then a keyword in its Chinese label,
 * then the hour. The label and description functions use the same order but not quite the same
 * hour bands, so a change to one usually concerns the other.
 */
#include "models/WallpaperLocalization.h"

#include "models/BuiltInWallpapers.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace WallpaperLocalization {

namespace {

// An empty text counts as missing, so a blank field in the catalog still gets a fallback.
bool given(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

const QString kAurora = QStringLiteral("极光");
const QString kMilkyWay = QStringLiteral("银河");

// The first user-perceived character upper-cased (fully: "ß" becomes "SS"),
// the rest unchanged.
QString capitalised(const QString &piece)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    const qsizetype end = finder.toNextBoundary();
    // The finder returns -1 when there is no further boundary, as for an empty piece; the whole
    // piece is then taken.
    const qsizetype first = end > 0 ? end : piece.size();
    return piece.left(first).toUpper() + piece.mid(first);
}

} // namespace

const QHash<QString, EnMeta> &enMap()
{
    static const QHash<QString, EnMeta> map = [] {
        QHash<QString, EnMeta> m;
        for (const BuiltInWallpapers::Row &row : BuiltInWallpapers::rows)
            m.insert(QString::fromUtf16(row.id),
                     EnMeta{QString::fromUtf16(row.title), QString::fromUtf16(row.location)});
        return m;
    }();
    return map;
}

QString titleFromSlug(const QString &id)
{
    // With the Unicode option, \d also matches decimal digits of other scripts. At most one
    // separator goes with the prefix: "VOL7-old_town" leaves "old_town", which becomes "Old Town".
    static const QRegularExpression prefix(QStringLiteral("^vol\\d+[_-]?"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    QString rest = id;
    const QRegularExpressionMatch match = prefix.match(rest);
    if (match.hasMatch())
        rest.remove(0, match.capturedLength());
    // Skipping empty parts makes doubled or trailing separators harmless and means that
    // capitalised() gets no empty piece.
    const QStringList pieces = rest.split(separators, Qt::SkipEmptyParts);
    // Nothing is left of ids such as "vol12" or "vol12_"; the id itself is then the title.
    if (pieces.isEmpty())
        return id;
    QStringList words;
    words.reserve(pieces.size());
    for (const QString &piece : pieces)
        words.append(capitalised(piece));
    return words.join(u' ');
}

QString stageLabelEn(const WallpaperStage &stage)
{
    if (given(stage.labelEn))
        return *stage.labelEn;
    // Aurora is tested first, so a label with both keywords counts as aurora.
    if (stage.label.contains(kAurora))
        return QStringLiteral("Midnight Aurora");
    if (stage.label.contains(kMilkyWay))
        return QStringLiteral("Milky Way");
    const double h = stage.hour; // comparisons with NaN are false: last band
    // Each band includes its start and excludes its end: 8 is Soft Daylight, 19.5 is Blue Hour.
    // Hours from 23.5 on and those before 4 reach the last line.
    if (h >= 4 && h < 8)
        return QStringLiteral("Soft Dawn");
    if (h >= 8 && h < 11)
        return QStringLiteral("Soft Daylight");
    if (h >= 11 && h < 16)
        return QStringLiteral("Crisp Midday");
    if (h >= 16 && h < 19.5)
        return QStringLiteral("Golden Sunset");
    if (h >= 19.5 && h < 22)
        return QStringLiteral("Blue Hour");
    if (h >= 22 && h < 23.5)
        return QStringLiteral("Starry Night");
    return QStringLiteral("Midnight Stars");
}

QString stageDescEn(const WallpaperStage &stage)
{
    if (given(stage.descEn))
        return *stage.descEn;
    if (stage.label.contains(kAurora))
        return QStringLiteral("Aurora glow over tranquil night skies · Easy on the eyes");
    if (stage.label.contains(kMilkyWay))
        return QStringLiteral("Milky Way brilliance in calm midnight darkness");
    const double h = stage.hour;
    if (h >= 4 && h < 8)
        return QStringLiteral("Muted morning glow · Gentle eye-comfort palette");
    if (h >= 8 && h < 11)
        return QStringLiteral("Soft low-glare daylight · Comfortable for long sessions");
    if (h >= 11 && h < 16)
        return QStringLiteral("Clear balanced daylight · Crisp & understated");
    if (h >= 16 && h < 19.5)
        return QStringLiteral("Warm golden-hour clouds · Calm evening glow");
    if (h >= 19.5 && h < 22)
        return QStringLiteral("Deep indigo twilight · Refined & serene");
    // No band of its own from 22 to 23.5: the night description.
    return QStringLiteral("Quiet starry night · Dark-mode friendly");
}

} // namespace WallpaperLocalization
