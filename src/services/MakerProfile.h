#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The maker's pages and social accounts: configuration values of the
// settings store, read at every call, so a change shows at the next use.
// The gallery toolbar, the tray popover, the settings sheet and the social
// sheet take them from here. Addresses count only when they are http or
// https with a host; texts are trimmed, and an empty text is none.
namespace MakerProfile {

inline const QString xProfileURLKey = QStringLiteral("config.xProfileURL");
inline const QString xHandleKey = QStringLiteral("config.xHandle");
inline const QString rednoteProfileURLKey = QStringLiteral("config.rednoteProfileURL");
inline const QString rednoteAccountNameKey = QStringLiteral("config.rednoteAccountName");
inline const QString rednoteAccountNumberKey = QStringLiteral("config.rednoteAccountNumber");
inline const QString privacyURLKey = QStringLiteral("config.privacyURL");
inline const QString websiteURLKey = QStringLiteral("config.websiteURL");

// The maker's profile page on X, and the handle there as stored (with or
// without its "@").
std::optional<QUrl> xProfileURL();
QString xHandle();
// The maker's profile page on RedNote, its account name and number.
std::optional<QUrl> rednoteProfileURL();
QString rednoteAccountName();
QString rednoteAccountNumber();
// The privacy page.
std::optional<QUrl> privacyURL();
// The product page as stored; none when it is not configured (the update
// offer's built-in page does not count here).
std::optional<QUrl> websiteURL();

// A handle written with exactly one leading "@" ("qiro", "@qiro" and
// "@@qiro" all give "@qiro"); empty for an empty handle.
QString atHandle(const QString &handle);

} // namespace MakerProfile
