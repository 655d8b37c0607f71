#pragma once

#include "core/QiroError.h"
#include "models/ModelEnums.h"

#include <QByteArray>
#include <QHash>
#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the catalog document and of imported pictures. They are
// plain values: every field is set when the record is made and a changed
// wallpaper is a new value. JSON keys equal the field names; an optional
// field is absent or null in JSON when it has no value. The records the views
// read (stages, wallpapers, displays) are gadgets whose read-only properties
// name their plain fields; the views register them as QML value types.

// One stage of a wallpaper: the frame at `index` of the HEIC file, shown from
// `hour` on. Identified by `index`.
struct WallpaperStage
{
    Q_GADGET
    Q_PROPERTY(qint64 index MEMBER index CONSTANT)
    Q_PROPERTY(QString time MEMBER time CONSTANT)
    Q_PROPERTY(double hour MEMBER hour CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString desc MEMBER desc CONSTANT)
    Q_PROPERTY(QString previewURL MEMBER previewURL CONSTANT)

public:
    qint64 index = 0;
    QString time;
    double hour = 0; // fractional: 19.5 is half past seven in the evening
    QString label;   // Chinese
    QString desc;    // Chinese
    std::optional<QString> labelEn;
    std::optional<QString> descEn;
    QString previewURL;

    // Every field compares; a NaN hour equals nothing.
    friend bool operator==(const WallpaperStage &, const WallpaperStage &) = default;
};
size_t qHash(const WallpaperStage &stage, size_t seed = 0) noexcept;

// One catalog wallpaper or one imported picture, identified by `id`.
// Equality and hashing cover all 21 fields, so an absent `isLocalImport`
// differs from false and two records differing only in `unlockPack` differ.
struct WallpaperItem
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString vol MEMBER vol CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString location MEMBER location CONSTANT)
    Q_PROPERTY(qint64 heroIndex MEMBER heroIndex CONSTANT)
    Q_PROPERTY(qint64 stageCount MEMBER stageCount CONSTANT)
    Q_PROPERTY(qint64 fileSizeBytes MEMBER fileSizeBytes CONSTANT)
    Q_PROPERTY(QString thumbURL MEMBER thumbURL CONSTANT)
    Q_PROPERTY(QList<WallpaperStage> stages MEMBER stages CONSTANT)
    Q_PROPERTY(bool isImported READ isImported CONSTANT)
    // The mode's raw value, empty when the catalog names none.
    Q_PROPERTY(QString mode READ modeRawValue CONSTANT)

public:
    QString id;
    QString vol; // short issue label shown before the title
    QString title;
    QString subtitle;
    QString location;
    std::optional<QString> titleEn;
    std::optional<QString> subtitleEn;
    std::optional<QString> locationEn;
    qint64 heroIndex = 0;
    qint64 stageCount = 0; // as the catalog states it; need not equal stages.size()
    qint64 fileSizeBytes = 0;
    QString heicFileName; // decoding fills in WallpaperURLSigner::cacheFileName(id)
    QString thumbURL;
    QString heicURL; // http(s) address, file URL, or empty: fetched through the signer
    QList<WallpaperStage> stages;
    std::optional<QString> wishedBy;
    std::optional<QString> wishedByEn;
    std::optional<bool> isLocalImport;
    std::optional<WallpaperMode> mode;
    std::optional<QString> series;     // a ClassicSeriesFilter raw value
    std::optional<QString> unlockPack; // kept and written back; read by nothing else

    friend bool operator==(const WallpaperItem &, const WallpaperItem &) = default;

    // Texts in the chosen language, with the English fallbacks of
    // WallpaperLocalization (defined in WallpaperTexts.cpp).
    QString localizedTitle(bool isEnglish) const;
    QString localizedSubtitle(bool isEnglish) const;
    QString localizedLocation(bool isEnglish) const;
    std::optional<QString> localizedWishedBy(bool isEnglish) const;
    // Whether the search text matches (titles, locations, subtitle, vol,
    // region words); a blank search text matches everything.
    bool matchesSearchQuery(const QString &query) const;
    // The same with the wallpaper's region already classified
    // (WallpaperRegions::classify), for lists that classify once.
    bool matchesSearchQuery(const QString &query, WallpaperRegion region) const;

    bool isImported() const { return isLocalImport.value_or(false); }
    // The stage count to write in texts ("6-Stage Dynamic"); a count below
    // one is a catalog fault and is left out of the texts.
    std::optional<qint64> statedStageCount() const
    {
        return stageCount > 0 ? std::optional<qint64>(stageCount) : std::nullopt;
    }
    QString modeRawValue() const { return mode ? rawValue(*mode) : QString(); }
};
size_t qHash(const WallpaperItem &item, size_t seed = 0) noexcept;

// `first` followed by `second`. When either is empty the other is returned as
// it is, sharing its elements: lists of a large catalog are not copied.
QList<WallpaperItem> joinedWallpapers(const QList<WallpaperItem> &first, const QList<WallpaperItem> &second);

// One connected display, identified by `id` (its name, made unique among the
// displays). Never coded to JSON.
struct DisplayTarget
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(quint32 screenNumber MEMBER screenNumber CONSTANT)

public:
    QString id;
    QString name;
    quint32 screenNumber = 0;

    friend bool operator==(const DisplayTarget &, const DisplayTarget &) = default;
};
size_t qHash(const DisplayTarget &display, size_t seed = 0) noexcept;

// The rule of the update offer. `zorvoPhasedHours` is decoded and kept only.
struct UpdateRolloutRule
{
    std::optional<QString> version;
    qint64 percent = 0;
    std::optional<qint64> zorvoPhasedHours;
    std::optional<QStringList> allowDevices;
};

// The rule that turns one feature on for a share of devices.
struct FeatureRolloutRule
{
    qint64 percent = 0;
    std::optional<QString> minAppVersion;
    std::optional<QStringList> allowDevices;
};

// The catalog's rollout rules: the update offer and one rule per feature name.
struct RolloutsConfig
{
    std::optional<UpdateRolloutRule> updateRollout;
    std::optional<QMap<QString, FeatureRolloutRule>> features;
};

// The catalog document.
struct WallpaperCatalog
{
    qint64 version = 0;
    QString updatedAt;
    std::optional<QString> baseURL;
    std::optional<QString> downloadEndpoint; // replaces the configured signing endpoint
    std::optional<QString> latestAppVersion;
    std::optional<QString> downloadPageURL;
    std::optional<QStringList> featuredIDs;
    std::optional<RolloutsConfig> rollouts;
    QList<WallpaperItem> wallpapers; // in catalog order
    // Not coded: the gallery region of each wallpaper by id (the first of an
    // id counts), when whoever made the catalog has classified them
    // (WallpaperRegions::classify); else empty.
    QHash<QString, WallpaperRegion> regions;
};

// JSON coding. Decoding is all or nothing: a missing required key, a value of
// the wrong JSON type, a non-integral number for an integer, or an unknown
// enumeration text anywhere rejects the whole input with an error in the
// "Qiro.Decoding" domain whose description names the key path
// ("wallpapers[2].stages[0].previewURL"). Absent or null optional keys give no
// value; unknown keys are ignored. Ids and file names are taken as they are:
// whoever builds a path from them checks them (isSafePathComponent).
namespace WallpaperCoding {

inline const QString errorDomain = QStringLiteral("Qiro.Decoding");
enum ErrorCode { notJson = 1, missingKey = 2, wrongType = 3, invalidValue = 4 };

Result<WallpaperCatalog> decodeCatalog(const QByteArray &json);
Result<WallpaperCatalog> decodeCatalog(const QJsonValue &json);
// The imports index: a JSON array of wallpapers.
Result<QList<WallpaperItem>> decodeWallpaperItems(const QByteArray &json);
Result<WallpaperItem> decodeWallpaperItem(const QJsonValue &json);

// Encoding writes every non-optional field (also the filled-in defaults of a
// decoded wallpaper) and leaves optional fields without a value out.
QJsonObject toJson(const WallpaperStage &stage);
QJsonObject toJson(const WallpaperItem &item);
QJsonObject toJson(const UpdateRolloutRule &rule);
QJsonObject toJson(const FeatureRolloutRule &rule);
QJsonObject toJson(const RolloutsConfig &rollouts);
QJsonObject toJson(const WallpaperCatalog &catalog);
QJsonArray toJson(const QList<WallpaperItem> &items);

// The imports index as written to its file: pretty-printed, keys sorted.
QByteArray encodeWallpaperItems(const QList<WallpaperItem> &items);

} // namespace WallpaperCoding
