/*
 * Turns plain values into the texts and rows of the settings sheet. The functions keep no state:
 * the caller passes in the language flag, counts and summaries and gets back finished strings or
 * small structs. Fixed two-language texts mostly go through settingsPair, while lines with
 * inserted values fill the placeholders of a QStringLiteral. The numbers from libraryCounts feed
 * libraryLine, which picks its wording by the classic one.
 */
#include "views/settings/SettingsRules.h"

#include "engine/desktop/StageRules.h"

namespace SettingsRules {

namespace {

// Chinese comes before English in the parameters although the flag asks about English; swapped
// arguments would still compile and show the wrong language. Both literals are decoded as UTF-8,
// so the compiler must store them as UTF-8 bytes.
QString settingsPair(bool isEnglish, const char *zh, const char *en)
{
    return isEnglish ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

} // namespace

QString engineTitle(SwitchEngineMode engine, bool isEnglish)
{
    // There is no default case, so a compiler that checks enum switches can point out an engine
    // added without a title. The return after the switch gives an empty string for a value outside
    // the enumerators.
    switch (engine) {
    case SwitchEngineMode::macOSNative:
        return settingsPair(isEnglish, "桌面自带动态壁纸（推荐）", "Desktop's Own Dynamic (Recommended)");
    case SwitchEngineMode::appClock:
        return settingsPair(isEnglish, "App 时钟切换", "App Clock Mode");
    }
    return {};
}

QString engineCaption(SwitchEngineMode engine, bool isEnglish)
{
    switch (engine) {
    case SwitchEngineMode::macOSNative:
        return settingsPair(
            isEnglish,
            "GNOME 类桌面会设为桌面自带的定时壁纸，退出 App 也会随日升月落切换；其他桌面由 Qiro 保持画面随时段更新。",
            "GNOME-family desktops get their own timed wallpaper, which keeps shifting even after you "
            "quit Qiro; on other desktops Qiro keeps the picture in step with the day.");
    case SwitchEngineMode::appClock:
        return settingsPair(isEnglish, "由 App 按本地时钟从 .heic 提取对应时段原画切换（需保持 Qiro 运行）。",
                            "Qiro extracts and applies the matching stage from the .heic using your local clock "
                            "(while Qiro runs).");
    }
    return {};
}

// With rotation on, both summaries pass through unchanged, even when empty; with it off they are
// ignored.
RotationTexts rotationTexts(bool enabled, const QString &ruleSummary, const QString &nextSummary, bool isEnglish)
{
    if (enabled)
        return {ruleSummary, nextSummary};
    return {settingsPair(isEnglish, "未开启自动轮换", "Auto-rotation is off"),
            settingsPair(isEnglish, "可按随机/收藏/自定义相册或周一至周日排班自动换壁纸",
                         "Rotate by All, Favorites, Custom album, or a Mon–Sun weekly schedule")};
}

// The flag affects only the system row. Chinese and English each carry their own name, so either
// stays readable whatever the interface language is.
QString languageTitle(AppLanguage language, bool isEnglish)
{
    switch (language) {
    case AppLanguage::system:
        return settingsPair(isEnglish, "跟随系统", "Follow System");
    case AppLanguage::zh:
        return QStringLiteral("简体中文");
    case AppLanguage::en:
        return QStringLiteral("English");
    }
    return {};
}

QList<DisplayRow> displayRows(const QList<DisplayTarget> &displays, bool applyToAllScreens,
                              const AssignedTitle &assignedTitle, bool isEnglish)
{
    QList<DisplayRow> rows;
    if (displays.size() < 2 || applyToAllScreens)
        return rows;
    // Calling an empty std::function would throw, so assignedTitle is tested first; without one,
    // each row reads as unassigned.
    for (const DisplayTarget &display : displays) {
        // A display's id and name are the same text; the store keys by it.
        const std::optional<QString> title = assignedTitle ? assignedTitle(display.name) : std::nullopt;
        // isAssigned follows whether a title exists, not its text: a title that is present but
        // empty gives an empty wallpaper text with isAssigned true.
        rows.append({display.name, title.value_or(settingsPair(isEnglish, "跟随主屏/未指定", "Unassigned")),
                     title.has_value()});
    }
    return rows;
}

// Each arg call fills the lowest-numbered placeholder left, so the count must go in before the
// size: 3 and "1.2 GB" give "3 dynamic wallpapers cached (1.2 GB)".
QString cacheLine(int cachedCount, const QString &formattedSize, bool isEnglish)
{
    return isEnglish ? QStringLiteral("%1 dynamic wallpapers cached (%2)").arg(cachedCount).arg(formattedSize)
                     : QStringLiteral("已缓存 %1 套动态壁纸（占用 %2）").arg(cachedCount).arg(formattedSize);
}

QString versionLine(const QString &version)
{
    return QStringLiteral("Qiro v") + version;
}

// The optional alone decides: any value in it, even an empty string, counts as an offered update.
QString updateLine(const std::optional<QString> &availableVersion, bool isEnglish)
{
    if (availableVersion)
        return isEnglish ? QStringLiteral("Update v%1 available · One-click in-app update").arg(*availableVersion)
                         : QStringLiteral("发现新版本 v%1，支持应用内一键更新").arg(*availableVersion);
    return settingsPair(isEnglish, "当前已是最新版本 · 支持应用内自动更新",
                        "You're up to date · Supports in-app updates");
}

LibraryCounts libraryCounts(const QList<WallpaperItem> &wallpapers, bool classicCollectionEnabled)
{
    // Both passes below share this test, so an item is judged the same way when it is counted as
    // classic and when it is skipped as solar.
    const auto countsAsClassic = [classicCollectionEnabled](const WallpaperItem &item) {
        return classicCollectionEnabled && !item.isImported()
               && (item.mode == WallpaperMode::appearance || item.series.has_value());
    };
    LibraryCounts counts;
    for (const WallpaperItem &item : wallpapers) {
        if (countsAsClassic(item))
            ++counts.classic;
    }
    // Runs after the classic count is complete, because the skip below depends on it. Take two
    // catalog items that kindOf reports as solar, one of them with a series: with the collection
    // enabled the result is classic 1 and solar 1, with it disabled classic 0 and solar 2.
    for (const WallpaperItem &item : wallpapers) {
        if (StageRules::kindOf(item) != StageRules::WallpaperKind::solar)
            continue;
        if (counts.classic > 0 && countsAsClassic(item))
            continue;
        ++counts.solar;
    }
    return counts;
}

QString libraryLine(const LibraryCounts &counts, bool isEnglish)
{
    // Without classic wallpapers the line names one number only, instead of adding a "0 classic"
    // part.
    if (counts.classic == 0)
        return isEnglish ? QStringLiteral("%1 original 4K solar-dynamic wallpapers").arg(counts.solar)
                         : QStringLiteral("已收录 %1 套原创 4K 动态壁纸").arg(counts.solar);
    return isEnglish
               ? QStringLiteral("%1 solar-dynamic + %2 classic Light/Dark 4K wallpapers")
                     .arg(counts.solar)
                     .arg(counts.classic)
               : QStringLiteral("已收录 %1 套太阳轨迹 + %2 套经典浅深 4K 壁纸").arg(counts.solar).arg(counts.classic);
}

QString libraryTagline(bool isDev, bool isEnglish)
{
    if (isDev)
        return settingsPair(isEnglish, "DEV 隔离环境 · /qiro/dev/catalog_v2.json · 本地缓存位于 Qiro-Dev 文件夹",
                            "DEV Staging · /qiro/dev/catalog_v2.json · Isolated cache in the Qiro-Dev folders");
    return settingsPair(isEnglish, "持续云端免费上新，无需重装即可同步",
                        "Free cloud updates — refresh anytime without reinstalling");
}

QString refreshLabel(bool isLoading, bool isEnglish)
{
    return isLoading ? settingsPair(isEnglish, "同步中...", "Syncing...")
                     : settingsPair(isEnglish, "刷新壁纸库", "Refresh Catalog");
}

// Like the other enum titles, a value outside the enumerators gives an empty string.
QString simulationTitle(DevRolloutSimulation simulation, bool isEnglish)
{
    switch (simulation) {
    case DevRolloutSimulation::followCloud:
        return settingsPair(isEnglish, "跟随云端灰度规则", "Follow Cloud Rule");
    case DevRolloutSimulation::forceOn:
        return settingsPair(isEnglish, "模拟灰度命中 (On)", "Simulate Canary (On)");
    case DevRolloutSimulation::forceOff:
        return settingsPair(isEnglish, "模拟对照组隐藏 (Off)", "Simulate Control (Off)");
    }
    return {};
}

QString deviceIDCopiedMessage(bool isEnglish)
{
    return settingsPair(isEnglish, "已复制本机匿名设备 ID（可用于灰度白名单）", "Copied anonymous device ID");
}

} // namespace SettingsRules
