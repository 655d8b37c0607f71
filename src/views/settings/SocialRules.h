#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The maker's accounts as read from the settings at one moment
// (MakerProfile): addresses only when http or https with a host, the X
// handle with exactly one "@", empty texts when unset.
struct MakerAccounts
{
    std::optional<QUrl> xProfile;
    QString xHandle;
    std::optional<QUrl> rednoteProfile;
    QString rednoteName;
    QString rednoteNumber;
    // The product page when one is stored; the built-in placeholder page
    // counts as none.
    std::optional<QUrl> website;
    std::optional<QUrl> privacy;

    static MakerAccounts read();
};

// What the social sheet and the settings sheet's social row show and do.
// The primary network follows the interface language: X in English,
// RedNote in Chinese; the other one is the secondary network.
namespace SocialRules {

// The page with the query item lang=en added (other query items kept; an
// empty path becomes "/").
QUrl withEnglishQuery(const QUrl &page);
// What Share and Copy Link copy: the product page, in English with
// lang=en; none without a stored page.
std::optional<QUrl> shareLink(const MakerAccounts &accounts, bool isEnglish);

std::optional<QUrl> primaryProfile(const MakerAccounts &accounts, bool isEnglish);
std::optional<QUrl> secondaryProfile(const MakerAccounts &accounts, bool isEnglish);
// The text of the QR code: the primary profile's address, empty without one.
QString qrText(const MakerAccounts &accounts, bool isEnglish);
// What the copy button copies: the X handle in English, the RedNote
// account number in Chinese; empty when unset.
QString copyText(const MakerAccounts &accounts, bool isEnglish);

// The social sheet's texts.
QString sheetTitle(bool isEnglish);
QString accountName(const MakerAccounts &accounts, bool isEnglish);
QString accountLine(const MakerAccounts &accounts, bool isEnglish);
QString hint(const MakerAccounts &accounts, bool isEnglish);
QString copyLabel(const MakerAccounts &accounts, bool copied, bool isEnglish);
QString openLabel(bool isEnglish);
QString secondaryCaption(bool isEnglish);
// The secondary network's link: "@" and the RedNote name in English, "X "
// and the handle in Chinese; empty without that account.
QString secondaryLabel(const MakerAccounts &accounts, bool isEnglish);
QString shareTitle(bool isEnglish);
QString shareSubtitle(bool isEnglish);
QString shareLabel(bool copied, bool isEnglish);

// The settings sheet's social row: its two lines, its three buttons in
// order (share, the other network, the own network) and the message after
// the share link reached the clipboard. The title is empty without the
// account it names.
QString rowTitle(const MakerAccounts &accounts, bool isEnglish);
QString rowSubtitle(const MakerAccounts &accounts, bool isEnglish);
QString rowShareLabel(bool isEnglish);
QString rowOtherNetworkLabel(bool isEnglish);
QString rowOwnNetworkLabel(bool isEnglish);
QString shareCopiedMessage(bool isEnglish);

} // namespace SocialRules
