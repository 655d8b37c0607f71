/*
 * Places wallpapers in gallery regions and picks the texts that are shown and searched for them.
 * Classification asks the imported flag, then a table of built-in ids, then a keyword scan, and
 * the first to answer wins. The text getters prefer the record's own English field and fall back
 * to tables, generated wording or the original text. Search builds on both: it compares the
 * trimmed query with texts of both languages, then with the words of the wallpaper's region. The
 * tables are function-local statics, built on first use and only read afterwards.
 */
#include "models/WallpaperTexts.h"

#include "models/BuiltInWallpapers.h"
#include "models/WallpaperLocalization.h"

namespace {

// An optional text counts only when present and not empty.
bool given(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool containsIgnoringCase(const QString &text, const QString &part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

// Elements must be null-terminated, as string literals are: fromUtf16 is given no length and reads
// up to the terminator.
QStringList words(std::initializer_list<const char16_t *> list)
{
    QStringList out;
    out.reserve(qsizetype(list.size()));
    for (const char16_t *word : list)
        out.append(QString::fromUtf16(word));
    return out;
}

} // namespace

// ---------------------------------------------------------------- regions

namespace WallpaperRegions {

const QHash<QString, WallpaperRegion> &explicitRegionByID()
{
    // Built once from the built-in rows. insert() replaces, so if two rows shared an id the later
    // row's region would count.
    static const QHash<QString, WallpaperRegion> map = [] {
        QHash<QString, WallpaperRegion> m;
        for (const BuiltInWallpapers::Row &row : BuiltInWallpapers::rows)
            m.insert(QString::fromUtf16(row.id), row.region);
        return m;
    }();
    return map;
}

// The order of the regions is part of the result: "Fukuoka, Japan" contains "uk" but gives japan,
// because that list is tried before europe. Words match anywhere in the text, so a short new word
// also hits inside longer ones.
const QList<std::pair<WallpaperRegion, QStringList>> &classificationKeywords()
{
    static const QList<std::pair<WallpaperRegion, QStringList>> lists{
        {WallpaperRegion::china,
         words({u"中国",   u"China",  u"新疆",   u"四川",   u"云南",     u"西藏", u"安徽",  u"广西",
                u"吉林",   u"河北",   u"秦皇岛", u"内蒙古", u"呼伦贝尔", u"青海", u"甘肃",  u"贵州",
                u"浙江",   u"福建",   u"台湾",   u"香港",   u"黄山",     u"桂林", u"大理",  u"九寨沟",
                u"赛里木", u"长白山", u"贡嘎",   u"禾木",   u"纳木错",   u"元阳", u"阿那亚"})},
        {WallpaperRegion::japan, words({u"日本", u"Japan", u"富士", u"北海道", u"美瑛", u"箱根", u"伊豆", u"白川乡",
                                        u"京都", u"东京", u"冲绳"})},
        {WallpaperRegion::nordic, words({u"挪威", u"冰岛", u"法罗", u"丹麦", u"瑞典", u"芬兰", u"Norway", u"Iceland",
                                         u"Faroe", u"Denmark", u"Sweden", u"Finland", u"Lofoten"})},
        {WallpaperRegion::europe,
         words({u"瑞士", u"意大利", u"法国", u"希腊", u"英国", u"苏格兰", u"奥地利", u"德国", u"西班牙", u"阿尔卑斯",
                u"Switzerland", u"Italy", u"France", u"Greece", u"UK", u"Scotland", u"Alps", u"Dolomites"})},
        {WallpaperRegion::americasOceania,
         words({u"美国", u"加拿大", u"玻利维亚", u"智利", u"阿根廷", u"秘鲁", u"新西兰", u"澳大利亚", u"USA", u"Canada",
                u"Bolivia", u"Chile", u"New Zealand", u"Australia", u"Patagonia"})},
    };
    return lists;
}

// Separate from the classification words: these are compared with what the user types, so they
// hold short forms such as "JP" and are matched in both directions.
const QStringList &searchKeywords(WallpaperRegion region)
{
    static const QHash<WallpaperRegion, QStringList> lists{
        {WallpaperRegion::all, {}},
        {WallpaperRegion::china, words({u"中国", u"国内", u"中华", u"China", u"CN"})},
        {WallpaperRegion::japan, words({u"日本", u"日系", u"Japan", u"JP"})},
        {WallpaperRegion::nordic,
         words({u"北欧", u"冰岛", u"挪威", u"法罗", u"Nordic", u"Iceland", u"Norway", u"Faroe"})},
        {WallpaperRegion::europe,
         words({u"欧洲", u"瑞士", u"意大利", u"法国", u"希腊", u"英国", u"苏格兰", u"阿尔卑斯", u"Europe", u"Alps"})},
        {WallpaperRegion::americasOceania, words({u"美洲", u"北美", u"南美", u"美国", u"加拿大", u"新西兰", u"澳大利亚",
                                                  u"澳洲", u"智利", u"玻利维亚", u"USA", u"America", u"Oceania"})},
        {WallpaperRegion::other, words({u"俄罗斯", u"西伯利亚", u"贝加尔湖", u"印尼", u"纳米比亚", u"非洲", u"火山",
                                        u"沙漠", u"Russia", u"Indonesia", u"Namibia"})},
    };
    // Static because a reference is returned; a local list would be gone by then.
    static const QStringList none;
    const auto it = lists.constFind(region);
    return it == lists.cend() ? none : *it;
}

WallpaperRegion classify(const WallpaperItem &item)
{
    // Comes before the table and the keywords, so an imported picture titled "Japan" is still
    // `other`.
    if (item.isImported())
        return WallpaperRegion::other;
    const auto known = explicitRegionByID().constFind(item.id);
    if (known != explicitRegionByID().cend())
        return *known;
    // The raw fields, not the English fallbacks.
    const QString text = item.location + u' ' + item.locationEn.value_or(QString()) + u' ' + item.title + u' '
                         + item.titleEn.value_or(QString());
    // The outer loop runs over regions, so the region order decides, not which word stands first
    // in the text.
    for (const auto &[region, list] : classificationKeywords()) {
        for (const QString &word : list) {
            if (containsIgnoringCase(text, word))
                return region;
        }
    }
    return WallpaperRegion::other;
}

} // namespace WallpaperRegions

// ---------------------------------------------------------------- item texts

QString WallpaperItem::localizedTitle(bool isEnglish) const
{
    // An imported picture keeps its own title in both languages, even if titleEn is set.
    if (!isEnglish || isImported())
        return title;
    if (given(titleEn))
        return *titleEn;
    const auto meta = WallpaperLocalization::enMap().constFind(id);
    if (meta != WallpaperLocalization::enMap().cend())
        return meta->title;
    // Last resort for an id without an English entry: the title is made from the id itself.
    return WallpaperLocalization::titleFromSlug(id);
}

QString WallpaperItem::localizedLocation(bool isEnglish) const
{
    if (!isEnglish || isImported())
        return location;
    if (given(locationEn))
        return *locationEn;
    const auto meta = WallpaperLocalization::enMap().constFind(id);
    if (meta != WallpaperLocalization::enMap().cend())
        return meta->location;
    return location;
}

QString WallpaperItem::localizedSubtitle(bool isEnglish) const
{
    // Imported pictures are no exception here, unlike in the title and location: in English, one
    // without subtitleEn gets one of the sentences below.
    if (!isEnglish)
        return subtitle;
    if (given(subtitleEn))
        return *subtitleEn;
    if (mode == WallpaperMode::appearance)
        return QStringLiteral("Light & Dark adaptive wallpaper");
    // Without a mode the stage count decides: 1 or less reads as a still picture, while 6 goes on
    // to "6-stage solar dynamic wallpaper".
    if (mode == WallpaperMode::staticPhoto || (!mode && stageCount <= 1))
        return QStringLiteral("Imported local wallpaper");
    if (const std::optional<qint64> count = statedStageCount())
        return QString::number(*count) + QStringLiteral("-stage solar dynamic wallpaper");
    // Reached only with a mode set and a stageCount below 1; without a mode such a count has
    // returned above.
    return QStringLiteral("Solar dynamic wallpaper");
}

// English falls back to the original wish text, and an empty text is reported as no value.
std::optional<QString> WallpaperItem::localizedWishedBy(bool isEnglish) const
{
    if (isEnglish && given(wishedByEn))
        return wishedByEn;
    if (given(wishedBy))
        return wishedBy;
    return std::nullopt;
}

bool WallpaperItem::matchesSearchQuery(const QString &query) const
{
    // The blank test comes first to spare the classification when everything matches anyway.
    return query.trimmed().isEmpty() || matchesSearchQuery(query, WallpaperRegions::classify(*this));
}

bool WallpaperItem::matchesSearchQuery(const QString &query, WallpaperRegion region) const
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return true;
    // Both languages are searched whatever the interface shows. localizedTitle(true) also brings
    // in the table and slug titles, so those can be found too.
    for (const QString &field : {title, location, subtitle, localizedTitle(true), localizedLocation(true), vol}) {
        if (containsIgnoringCase(field, q))
            return true;
    }
    // The query is looked for inside this run of words, so "local" and "照片" both find imported
    // pictures.
    if (isImported() && containsIgnoringCase(QStringLiteral("本地导入local自定义照片"), q))
        return true;
    if (mode == WallpaperMode::appearance
        && containsIgnoringCase(
            QStringLiteral("经典浅深双色暗色深色极简抽象macos classic light dark appearance abstract"), q))
        return true;
    // Both directions count: "Jap" lies inside "Japan", and "japan trip" contains it. An empty
    // word must not enter the lists, since every query contains it.
    for (const QString &word : WallpaperRegions::searchKeywords(region)) {
        if (containsIgnoringCase(word, q) || containsIgnoringCase(q, word))
            return true;
    }
    return false;
}
