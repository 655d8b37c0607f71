/*
 * Decides what the social sheet and the settings sheet's social row say and link to.
 * MakerAccounts::read takes one snapshot of the maker's values, and the functions below derive
 * texts and links from that snapshot and the language flag, without state of their own. English
 * puts X first and RedNote second, Chinese the reverse. A missing value comes out as an empty
 * string or an empty optional, which callers can turn into a disabled button.
 */
#include "views/settings/SocialRules.h"

#include "services/CatalogAddresses.h"
#include "services/MakerProfile.h"

#include <QStringList>
#include <QUrlQuery>

// The X handle goes through atHandle here, so the functions below use it as it is; the RedNote
// name is stored bare and gets its "@" where it is shown.
MakerAccounts MakerAccounts::read()
{
    MakerAccounts accounts;
    accounts.xProfile = MakerProfile::xProfileURL();
    accounts.xHandle = MakerProfile::atHandle(MakerProfile::xHandle());
    accounts.rednoteProfile = MakerProfile::rednoteProfileURL();
    accounts.rednoteName = MakerProfile::rednoteAccountName();
    accounts.rednoteNumber = MakerProfile::rednoteAccountNumber();
    accounts.website = MakerProfile::websiteURL();
    // A website equal to the default one counts as none, which leaves shareLink empty. The whole
    // URL is compared, so one that differs only by a trailing slash is kept.
    if (accounts.website && *accounts.website == QUrl(CatalogAddress::defaultWebsite))
        accounts.website.reset();
    accounts.privacy = MakerProfile::privacyURL();
    return accounts;
}

namespace SocialRules {

namespace {

QString socialPair(bool isEnglish, const char *zh, const char *en)
{
    return isEnglish ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

// "x.com/qiro" for "https://x.com/qiro".
QString withoutScheme(const std::optional<QUrl> &url)
{
    if (!url)
        return {};
    // Removing the scheme leaves the two slashes before the host, so they are cut off separately.
    // A URL without a host part has none and stays as it is.
    QString text = url->adjusted(QUrl::RemoveScheme).toString();
    if (text.startsWith(QLatin1String("//")))
        text.remove(0, 2);
    return text;
}

// Parts joined by " · ", empty ones left out.
QString joinedLine(const QStringList &parts)
{
    // Filtering before the join avoids a stray separator: with no X profile, the English account
    // line is just the scan sentence.
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(QStringLiteral(" · "));
}

} // namespace

QUrl withEnglishQuery(const QUrl &page)
{
    QUrl url = page;
    // An empty path becomes "/", so the query follows a slash and not the bare host name.
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    QUrlQuery query(url);
    // An existing lang is removed first, so that just one remains. Other items stay and lang goes
    // last: "?lang=zh&a=1" becomes "?a=1&lang=en".
    query.removeAllQueryItems(QStringLiteral("lang"));
    query.addQueryItem(QStringLiteral("lang"), QStringLiteral("en"));
    url.setQuery(query);
    return url;
}

// Only the English link gets the lang query; the Chinese one is the website unchanged.
std::optional<QUrl> shareLink(const MakerAccounts &accounts, bool isEnglish)
{
    if (!accounts.website)
        return std::nullopt;
    return isEnglish ? withEnglishQuery(*accounts.website) : *accounts.website;
}

std::optional<QUrl> primaryProfile(const MakerAccounts &accounts, bool isEnglish)
{
    return isEnglish ? accounts.xProfile : accounts.rednoteProfile;
}

// The mirror of primaryProfile. Change both together, or one network would appear twice and the
// other not at all.
std::optional<QUrl> secondaryProfile(const MakerAccounts &accounts, bool isEnglish)
{
    return isEnglish ? accounts.rednoteProfile : accounts.xProfile;
}

QString qrText(const MakerAccounts &accounts, bool isEnglish)
{
    const std::optional<QUrl> profile = primaryProfile(accounts, isEnglish);
    // The encoded form holds only ASCII characters, and an empty string stands for no profile.
    return profile ? profile->toString(QUrl::FullyEncoded) : QString();
}

// Chinese copies the account number, not the name shown by accountName; English copies the handle,
// "@" included.
QString copyText(const MakerAccounts &accounts, bool isEnglish)
{
    return isEnglish ? accounts.xHandle : accounts.rednoteNumber;
}

QString sheetTitle(bool isEnglish)
{
    return socialPair(isEnglish, "关注小红书 · 许愿新壁纸", "Follow on X · Request Wallpapers");
}

QString accountName(const MakerAccounts &accounts, bool isEnglish)
{
    if (isEnglish)
        return accounts.xHandle;
    // The name is tested first, so that a missing one does not leave a lone "@".
    return accounts.rednoteName.isEmpty() ? QString() : QLatin1Char('@') + accounts.rednoteName;
}

// The closing sentence is fixed, so the line is not empty even when the account values are.
QString accountLine(const MakerAccounts &accounts, bool isEnglish)
{
    if (isEnglish)
        return joinedLine(
            {withoutScheme(accounts.xProfile), QStringLiteral("Scan with your phone or open in browser")});
    return joinedLine(
        {accounts.rednoteNumber.isEmpty() ? QString() : QStringLiteral("小红书号：") + accounts.rednoteNumber,
         QStringLiteral("手机扫码直达主页")});
}

QString hint(const MakerAccounts &accounts, bool isEnglish)
{
    // Only the English text uses the accounts: without a handle it says "Reply on X", with one it
    // names the handle.
    if (isEnglish)
        return accounts.xHandle.isEmpty()
                   ? QStringLiteral("New original 4K solar wallpapers drop regularly. Reply on X to request your "
                                    "favorite landmark ✨")
                   : QStringLiteral("New original 4K solar wallpapers drop regularly. Reply to %1 on X to request "
                                    "your favorite landmark ✨")
                         .arg(accounts.xHandle);
    return QStringLiteral("每周一 / 三 / 五更新原创 4K 动态壁纸，欢迎在评论区留言许愿你想看的风景主题 ✨");
}

QString copyLabel(const MakerAccounts &accounts, bool copied, bool isEnglish)
{
    // The confirmation comes first and does not depend on the account values.
    if (copied)
        return socialPair(isEnglish, "已复制小红书号", "Handle Copied");
    return isEnglish ? QStringLiteral("Copy ") + accounts.xHandle : QStringLiteral("复制小红书号");
}

QString openLabel(bool isEnglish)
{
    return socialPair(isEnglish, "浏览器打开主页", "Open X Profile");
}

QString secondaryCaption(bool isEnglish)
{
    return socialPair(isEnglish, "也在 X 同步更新：", "Also on RedNote:");
}

// Names the network that secondaryProfile opens, so the language test is the reverse of
// accountName's: English shows the RedNote name, Chinese the X handle.
QString secondaryLabel(const MakerAccounts &accounts, bool isEnglish)
{
    if (isEnglish)
        return accounts.rednoteName.isEmpty() ? QString() : QLatin1Char('@') + accounts.rednoteName;
    return accounts.xHandle.isEmpty() ? QString() : QStringLiteral("X ") + accounts.xHandle;
}

QString shareTitle(bool isEnglish)
{
    return socialPair(isEnglish, "喜欢 Qiro？顺手分享给朋友", "Enjoying Qiro? Share with friends");
}

QString shareSubtitle(bool isEnglish)
{
    return socialPair(isEnglish, "复制官网链接发给朋友即可一键安装", "Copy the website link for one-click download");
}

QString shareLabel(bool copied, bool isEnglish)
{
    return copied ? socialPair(isEnglish, "已复制链接 ✓", "Link Copied ✓")
                  : socialPair(isEnglish, "复制官网链接", "Copy Link");
}

// Follows the primary network, like accountName, but puts the network's name in front since the
// row stands outside the social sheet. Without an account name the title is empty.
QString rowTitle(const MakerAccounts &accounts, bool isEnglish)
{
    if (isEnglish)
        return accounts.xHandle.isEmpty() ? QString() : QStringLiteral("X ") + accounts.xHandle;
    return accounts.rednoteName.isEmpty() ? QString() : QStringLiteral("小红书 @") + accounts.rednoteName;
}

QString rowSubtitle(const MakerAccounts &accounts, bool isEnglish)
{
    if (isEnglish)
        return QStringLiteral("New drops & wallpaper requests on X");
    // Without a number the whole prefix goes, separator included, and the rest of the line stays.
    return accounts.rednoteNumber.isEmpty()
               ? QStringLiteral("追踪更新与许愿新壁纸")
               : QStringLiteral("小红书号：%1 · 追踪更新与许愿新壁纸").arg(accounts.rednoteNumber);
}

QString rowShareLabel(bool isEnglish)
{
    return socialPair(isEnglish, "分享给朋友", "Share");
}

// Matches secondaryProfile: the button names the network that is not the language's own.
QString rowOtherNetworkLabel(bool isEnglish)
{
    return isEnglish ? QStringLiteral("RedNote") : QStringLiteral("X");
}

QString rowOwnNetworkLabel(bool isEnglish)
{
    return socialPair(isEnglish, "小红书", "Open X");
}

QString shareCopiedMessage(bool isEnglish)
{
    return socialPair(isEnglish, "已复制 Qiro 官网链接，发给朋友即可安装", "Copied Qiro website link to clipboard");
}

} // namespace SocialRules
