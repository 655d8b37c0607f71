/*
 * Gives a sheet its title and fixed size by comparing its id with the window controller's ids. The
 * title is chosen on each read, so a language change only has to emit titleChanged.
 */
#include "views/gallery/SheetPlaceholderModel.h"

#include "core/AppLocalization.h"
#include "views/components/WindowController.h"

SheetPlaceholderModel::SheetPlaceholderModel(const QString &id, AppLocalization &l10n, QObject *parent)
    : QObject(parent), m_id(id), m_l10n(l10n)
{
    connect(&l10n, &AppLocalization::languageChanged, this, &SheetPlaceholderModel::titleChanged);
}

QString SheetPlaceholderModel::title() const
{
    const bool english = m_l10n.isEnglish();
    if (m_id == WindowController::settingsID)
        return english ? QStringLiteral("Preferences") : QStringLiteral("偏好设置");
    if (m_id == WindowController::rulesID)
        return english ? QStringLiteral("Auto-Rotation Rules") : QStringLiteral("自动轮换规则");
    // Any id other than the two above ends here; size() falls through the same way, which keeps
    // title and size matched.
    return english ? QStringLiteral("Follow on X · Request Wallpapers") : QStringLiteral("关注小红书 · 许愿新壁纸");
}

QSize SheetPlaceholderModel::size() const
{
    if (m_id == WindowController::settingsID)
        return {540, 560};
    if (m_id == WindowController::rulesID)
        return {620, 600};
    return {410, 520};
}

#include "moc_SheetPlaceholderModel.cpp"
