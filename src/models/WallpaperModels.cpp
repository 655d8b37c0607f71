/*
 * Hashes the wallpaper records and converts them from and to JSON. Decoding goes from bytes
 * through parse() to the read functions, which wrap each object in a Reader; the first bad value
 * throws a QiroError with its key path, and attempt() turns that into a failed Result, so no
 * partly read document comes out. A TextPool lives for one decode and lets records share repeated
 * texts. Encoding mirrors the reading key by key, so a key added or renamed on one side must
 * change on the other too.
 */
#include "models/WallpaperModels.h"

#include "core/AppLocalization.h"
#include "core/WallpaperURLSigner.h"

#include <QJsonParseError>
#include <QSet>

#include <cmath>

// ---------------------------------------------------------------- hashing

namespace {

// The presence flag goes in before the value, so that a missing text and a present but empty one
// feed different data into the hash.
template <typename T>
size_t hashOptional(size_t seed, const std::optional<T> &value)
{
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

} // namespace

// Each step takes the seed of the step before, so all fields contribute to the result. Equal
// stages must hash alike: mix in only fields that equality compares.
size_t qHash(const WallpaperStage &s, size_t seed) noexcept
{
    seed = qHashMulti(seed, s.index, s.time, s.hour, s.label, s.desc);
    seed = hashOptional(seed, s.labelEn);
    seed = hashOptional(seed, s.descEn);
    return qHashMulti(seed, s.previewURL);
}

// Follows the same rule as the stage hash, and reaches that hash through qHashMulti for every
// stage. The cost therefore grows with the number of stages and the length of their texts.
size_t qHash(const WallpaperItem &w, size_t seed) noexcept
{
    seed = qHashMulti(seed, w.id, w.vol, w.title, w.subtitle, w.location);
    seed = hashOptional(seed, w.titleEn);
    seed = hashOptional(seed, w.subtitleEn);
    seed = hashOptional(seed, w.locationEn);
    seed = qHashMulti(seed, w.heroIndex, w.stageCount, w.fileSizeBytes, w.heicFileName, w.thumbURL, w.heicURL);
    // The number of stages goes in ahead of them, which marks where the list ends and the optional
    // fields after it begin.
    seed = qHashMulti(seed, w.stages.size());
    for (const WallpaperStage &stage : w.stages)
        seed = qHashMulti(seed, stage);
    seed = hashOptional(seed, w.wishedBy);
    seed = hashOptional(seed, w.wishedByEn);
    seed = hashOptional(seed, w.isLocalImport);
    seed = hashOptional(seed, w.mode);
    seed = hashOptional(seed, w.series);
    return hashOptional(seed, w.unlockPack);
}

// Keeps the order, first before second, and drops no duplicates. When one list is empty, the other
// is returned as it is: Qt's implicit sharing then saves building a new list and copying the
// items.
QList<WallpaperItem> joinedWallpapers(const QList<WallpaperItem> &first, const QList<WallpaperItem> &second)
{
    if (second.isEmpty())
        return first;
    if (first.isEmpty())
        return second;
    return first + second;
}

size_t qHash(const DisplayTarget &d, size_t seed) noexcept
{
    return qHashMulti(seed, d.id, d.name, d.screenNumber);
}

// ---------------------------------------------------------------- decoding

namespace {

// A value or a key that shows in an error text, cut short so that a long
// text from the network does not flood the message.
QString shown(const QString &text)
{
    // Counts UTF-16 units: 60 pass unchanged, while 61 or more become the first 60 and an
    // ellipsis.
    return text.size() > 60 ? text.left(60) + QStringLiteral("…") : text;
}

// The single place where decoding errors are thrown. Being noreturn, it lets the readers go on
// after a failed check without an else branch. It must run inside attempt(), which catches the
// exception.
[[noreturn]] void raise(WallpaperCoding::ErrorCode code, const QString &zh, const QString &en)
{
    throw QiroError(WallpaperCoding::errorDomain, code, localized(zh, en));
}

// A typed view of one JSON object with the key path that leads to it. Every
// read either returns a value of the asked type or throws a QiroError that
// names the key path; decode* catch it at the top.
class Reader
{
public:
    // Anything but an object is refused here, null and undefined included, so the read methods can
    // rely on m_object. An empty path stands for the top of the document and needs a name of its
    // own in the message.
    Reader(const QJsonValue &value, QString path) : m_path(std::move(path))
    {
        if (!value.isObject())
            wrongType(m_path.isEmpty() ? QStringLiteral("(top level)") : m_path, "an object", "对象");
        m_object = value.toObject();
    }

    // Joins keys with dots, so an error deep in a catalog reads like
    // "wallpapers[3].stages[0].hour". At the top level the key stands alone.
    QString path(const QString &key) const { return m_path.isEmpty() ? key : m_path + u'.' + key; }

    QString requiredString(const QString &key) const { return string(key, required(key)); }
    // A missing key and a JSON null both give no value, but a present value of the wrong type
    // still throws. The other optional reads keep the same rule.
    std::optional<QString> optionalString(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        return isAbsent(v) ? std::nullopt : std::optional(string(key, v));
    }

    qint64 requiredInteger(const QString &key) const { return integer(key, required(key)); }
    std::optional<qint64> optionalInteger(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        return isAbsent(v) ? std::nullopt : std::optional(integer(key, v));
    }

    double requiredNumber(const QString &key) const
    {
        const QJsonValue v = required(key);
        if (!v.isDouble())
            wrongType(path(key), "a number", "数字");
        return v.toDouble();
    }

    std::optional<bool> optionalBool(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        if (isAbsent(v))
            return std::nullopt;
        if (!v.isBool())
            wrongType(path(key), "a boolean", "布尔值");
        return v.toBool();
    }

    QJsonArray requiredArray(const QString &key) const { return array(key, required(key)); }

    std::optional<QStringList> optionalStringList(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        if (isAbsent(v))
            return std::nullopt;
        const QJsonArray items = array(key, v);
        QStringList out;
        out.reserve(items.size());
        // The index becomes part of the key, so a bad third entry is reported as "featuredIDs[2]".
        // Entries are not optional: a null in the list is an error.
        for (qsizetype i = 0; i < items.size(); ++i)
            out.append(string(key + u'[' + QString::number(i) + u']', items.at(i)));
        return out;
    }

    // A present, non-null value of any type, for nested records.
    std::optional<QJsonValue> optionalValue(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        return isAbsent(v) ? std::nullopt : std::optional(v);
    }

    // An unknown text is an error and not a missing value, so one wallpaper with an unknown mode
    // fails the whole document it is in. A new enum case must therefore be in the EnumTable before
    // documents use it.
    template <typename E>
    std::optional<E> optionalEnum(const QString &key) const
    {
        const std::optional<QString> text = optionalString(key);
        if (!text)
            return std::nullopt;
        const std::optional<E> value = fromRawValue<E>(*text);
        if (!value)
            raise(WallpaperCoding::invalidValue,
                  QStringLiteral("键 %1 的值 \"%2\" 无法识别").arg(path(key), shown(*text)),
                  QStringLiteral("Unknown value \"%2\" for key %1").arg(path(key), shown(*text)));
        return value;
    }

    // Static and public, because readRollouts() and readItems() report type errors without having
    // a Reader for the value. The two-argument arg() fills both places in one pass, so a "%2"
    // inside a path from the document is not replaced again.
    [[noreturn]] static void wrongType(const QString &path, const char *en, const char *zh)
    {
        raise(WallpaperCoding::wrongType, QStringLiteral("键 %1 的类型不对，应为%2").arg(path, QString::fromUtf8(zh)),
              QStringLiteral("Wrong type for key %1: expected %2").arg(path, QString::fromUtf8(en)));
    }

private:
    // Value lookup in a QJsonObject gives undefined for a missing key; treating null alike means
    // that a required key set to null is reported as missing.
    static bool isAbsent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }

    QJsonValue required(const QString &key) const
    {
        const QJsonValue v = m_object.value(key);
        if (isAbsent(v))
            raise(WallpaperCoding::missingKey, QStringLiteral("缺少键 %1 的值").arg(path(key)),
                  QStringLiteral("Missing value for key %1").arg(path(key)));
        return v;
    }

    QString string(const QString &key, const QJsonValue &v) const
    {
        if (!v.isString())
            wrongType(path(key), "text", "文本");
        return v.toString();
    }

    // A JSON number that is a whole number representable in 64 bits: 6 and
    // 6.0 are 6; 1.5 and 1e300 are refused.
    qint64 integer(const QString &key, const QJsonValue &v) const
    {
        if (!v.isDouble())
            wrongType(path(key), "an integer", "整数");
        // toInteger() returns the given default, 0, for a number that is not exactly a 64-bit
        // integer. A zero is therefore ambiguous, and the double value settles it: 1.5 gives n = 0
        // but 1.5 as a double and is refused, while a real 0 gives 0 both times and passes.
        const qint64 n = v.toInteger(0);
        if (n == 0 && v.toDouble() != 0.0)
            raise(WallpaperCoding::invalidValue, QStringLiteral("键 %1 的值不是整数").arg(path(key)),
                  QStringLiteral("Value for key %1 is not a whole number").arg(path(key)));
        return n;
    }

    QJsonArray array(const QString &key, const QJsonValue &v) const
    {
        if (!v.isArray())
            wrongType(path(key), "an array", "数组");
        return v.toArray();
    }

    QJsonObject m_object;
    QString m_path;
};

// The texts that repeat across the records of one document (stage times,
// labels and descriptions, locations, series) share one copy, so a catalog of
// thousands of wallpapers holds each such text once.
class TextPool
{
public:
    // Returns the copy already in the set when there is one. QString shares its data implicitly,
    // so the returned strings point to one buffer, which outlives the pool as long as a record
    // uses it. The first occurrence is inserted and returned, and so shares its buffer with the
    // later ones.
    QString shared(const QString &text)
    {
        if (text.isEmpty())
            return text;
        const auto found = m_texts.constFind(text);
        if (found != m_texts.constEnd())
            return *found;
        m_texts.insert(text);
        return text;
    }
    // Keeps the difference between a missing text and an empty one; only a present text goes to
    // the pool.
    std::optional<QString> shared(const std::optional<QString> &text)
    {
        return text ? std::optional(shared(*text)) : std::nullopt;
    }

private:
    QSet<QString> m_texts;
};

QString indexed(const QString &path, qsizetype i)
{
    return path + u'[' + QString::number(i) + u']';
}

// Only labelEn and descEn may be missing. The preview address is not pooled, unlike the texts that
// tend to recur between wallpapers.
WallpaperStage readStage(const QJsonValue &value, const QString &path, TextPool &pool)
{
    const Reader r(value, path);
    WallpaperStage s;
    s.index = r.requiredInteger(QStringLiteral("index"));
    s.time = pool.shared(r.requiredString(QStringLiteral("time")));
    s.hour = r.requiredNumber(QStringLiteral("hour"));
    s.label = pool.shared(r.requiredString(QStringLiteral("label")));
    s.desc = pool.shared(r.requiredString(QStringLiteral("desc")));
    s.labelEn = pool.shared(r.optionalString(QStringLiteral("labelEn")));
    s.descEn = pool.shared(r.optionalString(QStringLiteral("descEn")));
    s.previewURL = r.requiredString(QStringLiteral("previewURL"));
    return s;
}

// Reads one wallpaper, with `path` as the prefix for its errors. Keys are checked in the order
// read, so of several bad ones the first in this order is reported. The id, titles, file name and
// addresses bypass the pool, while fields likely to recur go through it.
WallpaperItem readItem(const QJsonValue &value, const QString &path, TextPool &pool)
{
    const Reader r(value, path);
    WallpaperItem w;
    w.id = r.requiredString(QStringLiteral("id"));
    w.vol = r.requiredString(QStringLiteral("vol"));
    w.title = r.requiredString(QStringLiteral("title"));
    w.subtitle = pool.shared(r.requiredString(QStringLiteral("subtitle")));
    w.location = pool.shared(r.requiredString(QStringLiteral("location")));
    w.titleEn = r.optionalString(QStringLiteral("titleEn"));
    w.subtitleEn = pool.shared(r.optionalString(QStringLiteral("subtitleEn")));
    w.locationEn = pool.shared(r.optionalString(QStringLiteral("locationEn")));
    w.heroIndex = r.requiredInteger(QStringLiteral("heroIndex"));
    w.stageCount = r.requiredInteger(QStringLiteral("stageCount"));
    // These fields are not optional in the record, so a missing key gets a default: 0 for the
    // size, an empty text for heicURL. toJson() then writes the default out, and the key is
    // present after a round trip.
    w.fileSizeBytes = r.optionalInteger(QStringLiteral("fileSizeBytes")).value_or(0);
    // The fallback name is derived from the id, so the id must be read first. value_or() takes a
    // finished argument, which means the name is computed even when the key is present.
    w.heicFileName = r.optionalString(QStringLiteral("heicFileName")).value_or(WallpaperURLSigner::cacheFileName(w.id));
    w.thumbURL = r.requiredString(QStringLiteral("thumbURL"));
    w.heicURL = r.optionalString(QStringLiteral("heicURL")).value_or(QString());
    const QJsonArray stages = r.requiredArray(QStringLiteral("stages"));
    const QString stagesPath = r.path(QStringLiteral("stages"));
    w.stages.reserve(stages.size());
    for (qsizetype i = 0; i < stages.size(); ++i)
        w.stages.append(readStage(stages.at(i), indexed(stagesPath, i), pool));
    w.wishedBy = pool.shared(r.optionalString(QStringLiteral("wishedBy")));
    w.wishedByEn = pool.shared(r.optionalString(QStringLiteral("wishedByEn")));
    w.isLocalImport = r.optionalBool(QStringLiteral("isLocalImport"));
    w.mode = r.optionalEnum<WallpaperMode>(QStringLiteral("mode"));
    w.series = pool.shared(r.optionalString(QStringLiteral("series")));
    w.unlockPack = pool.shared(r.optionalString(QStringLiteral("unlockPack")));
    return w;
}

// Only percent is required. Its range is not checked here, and the optional fields stay without a
// value when their keys are missing.
UpdateRolloutRule readUpdateRule(const QJsonValue &value, const QString &path)
{
    const Reader r(value, path);
    UpdateRolloutRule rule;
    rule.version = r.optionalString(QStringLiteral("version"));
    rule.percent = r.requiredInteger(QStringLiteral("percent"));
    rule.zorvoPhasedHours = r.optionalInteger(QStringLiteral("zorvoPhasedHours"));
    rule.allowDevices = r.optionalStringList(QStringLiteral("allowDevices"));
    return rule;
}

FeatureRolloutRule readFeatureRule(const QJsonValue &value, const QString &path)
{
    const Reader r(value, path);
    FeatureRolloutRule rule;
    rule.percent = r.requiredInteger(QStringLiteral("percent"));
    rule.minAppVersion = r.optionalString(QStringLiteral("minAppVersion"));
    rule.allowDevices = r.optionalStringList(QStringLiteral("allowDevices"));
    return rule;
}

RolloutsConfig readRollouts(const QJsonValue &value, const QString &path)
{
    const Reader r(value, path);
    RolloutsConfig rollouts;
    if (const auto rule = r.optionalValue(QStringLiteral("updateRollout")))
        rollouts.updateRollout = readUpdateRule(*rule, r.path(QStringLiteral("updateRollout")));
    // Missing or null features leave the field without a value, while an empty object gives an
    // empty map. toJson() preserves that difference.
    if (const auto features = r.optionalValue(QStringLiteral("features"))) {
        const QString featuresPath = r.path(QStringLiteral("features"));
        if (!features->isObject())
            Reader::wrongType(featuresPath, "an object", "对象");
        const QJsonObject object = features->toObject();
        QMap<QString, FeatureRolloutRule> map;
        // The map keeps the full feature name as its key; only the name in the error path is
        // shortened.
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), readFeatureRule(it.value(), featuresPath + u'.' + shown(it.key())));
        rollouts.features = std::move(map);
    }
    return rollouts;
}

// The top-level Reader has an empty path, so errors name plain keys such as "version". Keys that
// no reader asks for are ignored, which lets a catalog carry additional fields.
WallpaperCatalog readCatalog(const QJsonValue &value)
{
    const Reader r(value, QString());
    WallpaperCatalog c;
    c.version = r.requiredInteger(QStringLiteral("version"));
    c.updatedAt = r.requiredString(QStringLiteral("updatedAt"));
    c.baseURL = r.optionalString(QStringLiteral("baseURL"));
    c.downloadEndpoint = r.optionalString(QStringLiteral("downloadEndpoint"));
    c.latestAppVersion = r.optionalString(QStringLiteral("latestAppVersion"));
    c.downloadPageURL = r.optionalString(QStringLiteral("downloadPageURL"));
    c.featuredIDs = r.optionalStringList(QStringLiteral("featuredIDs"));
    if (const auto rollouts = r.optionalValue(QStringLiteral("rollouts")))
        c.rollouts = readRollouts(*rollouts, QStringLiteral("rollouts"));
    const QJsonArray wallpapers = r.requiredArray(QStringLiteral("wallpapers"));
    // One pool for all wallpapers of the catalog: sharing works across items only because the same
    // pool is handed to every readItem() call.
    TextPool pool;
    c.wallpapers.reserve(wallpapers.size());
    for (qsizetype i = 0; i < wallpapers.size(); ++i)
        c.wallpapers.append(readItem(wallpapers.at(i), indexed(QStringLiteral("wallpapers"), i), pool));
    return c;
}

// Reads a bare array of wallpapers, the form that encodeWallpaperItems() writes. With no key above
// the items, the paths begin with the index, as in "[3].title".
QList<WallpaperItem> readItems(const QJsonValue &value)
{
    if (!value.isArray())
        Reader::wrongType(QStringLiteral("(top level)"), "an array", "数组");
    const QJsonArray array = value.toArray();
    QList<WallpaperItem> items;
    items.reserve(array.size());
    TextPool pool;
    for (qsizetype i = 0; i < array.size(); ++i)
        items.append(readItem(array.at(i), indexed(QString(), i), pool));
    return items;
}

// The bytes as one JSON value (an object or an array at the top).
QJsonValue parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        raise(WallpaperCoding::notJson,
              QStringLiteral("不是有效的 JSON（第 %1 字节）：%2").arg(error.offset).arg(error.errorString()),
              QStringLiteral("Not valid JSON at byte %1: %2").arg(error.offset).arg(error.errorString()));
    // Tells the two possible top-level types apart and leaves judging them to the caller: an array
    // given to readCatalog() fails in its Reader with the "(top level)" message.
    if (doc.isArray())
        return doc.array();
    return doc.object();
}

// T is named by the caller, since the result type cannot be deduced from the lambda alone; the
// value or the error converts to Result<T> on return. Only QiroError is caught, and other
// exceptions pass through.
template <typename T, typename F>
Result<T> attempt(F &&decode)
{
    try {
        return decode();
    } catch (const QiroError &error) {
        return error;
    }
}

} // namespace

namespace WallpaperCoding {

Result<WallpaperCatalog> decodeCatalog(const QByteArray &json)
{
    // parse() is called inside the lambda, so that its exception for malformed JSON is thrown
    // within the try block as well.
    return attempt<WallpaperCatalog>([&] { return readCatalog(parse(json)); });
}

// For a catalog that is already parsed, for example as part of a larger document. The same checks
// apply, but the notJson error cannot occur here.
Result<WallpaperCatalog> decodeCatalog(const QJsonValue &json)
{
    return attempt<WallpaperCatalog>([&] { return readCatalog(json); });
}

Result<QList<WallpaperItem>> decodeWallpaperItems(const QByteArray &json)
{
    return attempt<QList<WallpaperItem>>([&] { return readItems(parse(json)); });
}

Result<WallpaperItem> decodeWallpaperItem(const QJsonValue &json)
{
    return attempt<WallpaperItem>([&] {
        // Even for a single item the pool is of use, as its stages may repeat texts.
        TextPool pool;
        return readItem(json, QString(), pool);
    });
}

// ---------------------------------------------------------------- encoding

namespace {

// Without a value the key is left out and no null is written. The Reader treats both as absent, so
// the field comes back without a value.
template <typename T>
void putOptional(QJsonObject &o, const QString &key, const std::optional<T> &value)
{
    if (value)
        o.insert(key, QJsonValue(*value));
}

// A string list has no direct conversion to QJsonValue, so it needs this overload. It is chosen
// over the template because a plain function wins when both match equally well. An empty list is
// still written, as [].
void putOptional(QJsonObject &o, const QString &key, const std::optional<QStringList> &value)
{
    if (value)
        o.insert(key, QJsonArray::fromStringList(*value));
}

} // namespace

// The counterpart of readStage(): required fields are always written, even when empty, because
// reading fails without their keys.
QJsonObject toJson(const WallpaperStage &s)
{
    QJsonObject o;
    o.insert(QStringLiteral("index"), s.index);
    o.insert(QStringLiteral("time"), s.time);
    o.insert(QStringLiteral("hour"), s.hour);
    o.insert(QStringLiteral("label"), s.label);
    o.insert(QStringLiteral("desc"), s.desc);
    putOptional(o, QStringLiteral("labelEn"), s.labelEn);
    putOptional(o, QStringLiteral("descEn"), s.descEn);
    o.insert(QStringLiteral("previewURL"), s.previewURL);
    return o;
}

// The counterpart of readItem(). The order of the inserts does not affect the output, since
// QJsonObject keeps its keys sorted.
QJsonObject toJson(const WallpaperItem &w)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), w.id);
    o.insert(QStringLiteral("vol"), w.vol);
    o.insert(QStringLiteral("title"), w.title);
    o.insert(QStringLiteral("subtitle"), w.subtitle);
    o.insert(QStringLiteral("location"), w.location);
    putOptional(o, QStringLiteral("titleEn"), w.titleEn);
    putOptional(o, QStringLiteral("subtitleEn"), w.subtitleEn);
    putOptional(o, QStringLiteral("locationEn"), w.locationEn);
    o.insert(QStringLiteral("heroIndex"), w.heroIndex);
    o.insert(QStringLiteral("stageCount"), w.stageCount);
    o.insert(QStringLiteral("fileSizeBytes"), w.fileSizeBytes);
    o.insert(QStringLiteral("heicFileName"), w.heicFileName);
    o.insert(QStringLiteral("thumbURL"), w.thumbURL);
    o.insert(QStringLiteral("heicURL"), w.heicURL);
    QJsonArray stages;
    for (const WallpaperStage &stage : w.stages)
        stages.append(toJson(stage));
    o.insert(QStringLiteral("stages"), stages);
    putOptional(o, QStringLiteral("wishedBy"), w.wishedBy);
    putOptional(o, QStringLiteral("wishedByEn"), w.wishedByEn);
    putOptional(o, QStringLiteral("isLocalImport"), w.isLocalImport);
    // An enum has no conversion to QJsonValue, so the raw text is written: staticPhoto becomes
    // "static", which optionalEnum() maps back.
    if (w.mode)
        o.insert(QStringLiteral("mode"), rawValue(*w.mode));
    putOptional(o, QStringLiteral("series"), w.series);
    putOptional(o, QStringLiteral("unlockPack"), w.unlockPack);
    return o;
}

QJsonObject toJson(const UpdateRolloutRule &rule)
{
    QJsonObject o;
    putOptional(o, QStringLiteral("version"), rule.version);
    o.insert(QStringLiteral("percent"), rule.percent);
    putOptional(o, QStringLiteral("zorvoPhasedHours"), rule.zorvoPhasedHours);
    putOptional(o, QStringLiteral("allowDevices"), rule.allowDevices);
    return o;
}

QJsonObject toJson(const FeatureRolloutRule &rule)
{
    QJsonObject o;
    o.insert(QStringLiteral("percent"), rule.percent);
    putOptional(o, QStringLiteral("minAppVersion"), rule.minAppVersion);
    putOptional(o, QStringLiteral("allowDevices"), rule.allowDevices);
    return o;
}

// Both members are optional; if neither is set, the result is an empty object, which
// readRollouts() accepts.
QJsonObject toJson(const RolloutsConfig &rollouts)
{
    QJsonObject o;
    if (rollouts.updateRollout)
        o.insert(QStringLiteral("updateRollout"), toJson(*rollouts.updateRollout));
    if (rollouts.features) {
        QJsonObject features;
        for (auto it = rollouts.features->begin(); it != rollouts.features->end(); ++it)
            features.insert(it.key(), toJson(it.value()));
        o.insert(QStringLiteral("features"), features);
    }
    return o;
}

QJsonObject toJson(const WallpaperCatalog &c)
{
    QJsonObject o;
    o.insert(QStringLiteral("version"), c.version);
    o.insert(QStringLiteral("updatedAt"), c.updatedAt);
    putOptional(o, QStringLiteral("baseURL"), c.baseURL);
    putOptional(o, QStringLiteral("downloadEndpoint"), c.downloadEndpoint);
    putOptional(o, QStringLiteral("latestAppVersion"), c.latestAppVersion);
    putOptional(o, QStringLiteral("downloadPageURL"), c.downloadPageURL);
    putOptional(o, QStringLiteral("featuredIDs"), c.featuredIDs);
    // Without rollouts the key is left out, so a catalog that had none does not gain an empty
    // object.
    if (c.rollouts)
        o.insert(QStringLiteral("rollouts"), toJson(*c.rollouts));
    o.insert(QStringLiteral("wallpapers"), toJson(c.wallpapers));
    return o;
}

QJsonArray toJson(const QList<WallpaperItem> &items)
{
    QJsonArray array;
    for (const WallpaperItem &item : items)
        array.append(toJson(item));
    return array;
}

// Gives indented UTF-8 text with an array at the top, which decodeWallpaperItems() reads back. An
// empty list gives an empty array and not empty bytes, which would not parse.
QByteArray encodeWallpaperItems(const QList<WallpaperItem> &items)
{
    return QJsonDocument(toJson(items)).toJson(QJsonDocument::Indented);
}

} // namespace WallpaperCoding

#include "moc_WallpaperModels.cpp"
