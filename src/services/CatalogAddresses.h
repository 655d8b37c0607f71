#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The rules that turn configuration into catalog addresses and resolve the
// addresses inside a catalog. Pure functions on texts; the catalog service
// feeds them the configuration values and the user's "catalogURL".
namespace CatalogAddress {

// Configuration (the settings store's "config." keys), read at every call.
// "config.catalogHost": host of the default catalog address.
QString catalogHost();
// "config.placeholderHost": an address containing it makes no request.
QString placeholderHost();
// "config.websiteURL": the page the update offer opens when the catalog names
// none. Only http and https are taken; anything else gives the default.
QUrl defaultUpdatePage();

inline const QString defaultHost = QStringLiteral("catalog.qiro.invalid");
inline const QString defaultWebsite = QStringLiteral("https://qiro.invalid/");

inline const QString releasePath = QStringLiteral("/qiro/catalog_v3.json");
inline const QString previousReleasePath = QStringLiteral("/qiro/catalog_v2.json");
inline const QString firstReleasePath = QStringLiteral("/qiro/catalog.json");
inline const QString devPath = QStringLiteral("/qiro/dev/catalog_v2.json");

// "https://<host>" followed by the path.
QString onHost(const QString &host, const QString &path);

// The build's default catalog address.
QString defaultAddress(const QString &host, bool isDev);

// Addresses that earlier releases stored and that no longer serve this build
// (exact text comparison).
bool isOutdated(const QString &address, const QString &host, bool isDev);

// The address in force: the stored override when it is set and not outdated,
// else the build's default.
QString configured(const QString &stored, const QString &host, bool isDev);

// The addresses a refresh tries, in order: none when the address contains the
// placeholder host or does not parse; the address itself; and, in the release
// build only when the address is the release default, the previous release's
// address after it.
QList<QUrl> candidates(const QString &address, const QString &host, const QString &placeholder, bool isDev);

// Whether a text parses as a URL: not empty and made only of characters a
// URL may hold (a text with blanks does not parse).
bool parses(const QString &text);

// The base against which a catalog's relative addresses resolve: its baseURL
// (with a "/" appended when missing) when present, not empty and parsable,
// otherwise the folder of the catalog document (its last path component
// removed, also when the address ends in "/").
QUrl base(const std::optional<QString> &baseURL, const QUrl &catalogURL);

// Resolves one address of a catalog against the base: texts beginning with
// "http://", "https://" or "file://" (in any letter case) stay exactly as
// written; with a file-URL base the text is
// appended as a path component; else it is resolved as a relative URL, or
// left unchanged when it does not parse.
QString resolve(const QString &text, const QUrl &base);

// The absolute text of a URL, percent-encoded.
QString absoluteText(const QUrl &url);

} // namespace CatalogAddress
