#pragma once

#include <QObject>
#include <QQmlEngine>

class AppLocalization;
class Appearance;
class Pasteboard;
class Scheduler;
class URLOpener;
class WallpaperManager;

// The social sheet's model: the primary network of the interface language
// (X in English, RedNote in Chinese) with its QR text, account lines and
// copy text, the secondary network, and the share link (SocialRules
// decide; the maker's values are read from the settings at each use).
//
// A copy that reached the clipboard marks its button copied (`copiedTag`
// "id" or "share") and starts its own 2 s timer, which clears the tag only
// when it still holds that copy's tag: a second copy within 2 s does not
// extend the first one's confirmation, and a copy with the other tag takes
// the mark at once. A copy that did not reach the clipboard confirms
// nothing.
class SocialModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")

    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString qrText READ qrText NOTIFY changed)
    Q_PROPERTY(QString accountName READ accountName NOTIFY changed)
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString copiedTag READ copiedTag NOTIFY changed)
    Q_PROPERTY(QString copyLabel READ copyLabel NOTIFY changed)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY changed)
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(QString secondaryCaption READ secondaryCaption NOTIFY changed)
    Q_PROPERTY(QString secondaryLabel READ secondaryLabel NOTIFY changed)
    Q_PROPERTY(bool canOpenSecondary READ canOpenSecondary NOTIFY changed)
    Q_PROPERTY(QString shareTitle READ shareTitle NOTIFY changed)
    Q_PROPERTY(QString shareSubtitle READ shareSubtitle NOTIFY changed)
    Q_PROPERTY(QString shareLabel READ shareLabel NOTIFY changed)
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
    // The store's status message ("" while none, and always without a
    // store) and whether it tells of a failure: shown at the sheet's top.
    Q_PROPERTY(QString statusToast READ statusToast NOTIFY toastChanged)
    Q_PROPERTY(bool statusToastIsError READ statusToastIsError NOTIFY toastChanged)

public:
    static inline const QString accountTag = QStringLiteral("id");
    static inline const QString shareTag = QStringLiteral("share");
    // How long a copy button shows its confirmation.
    static constexpr int copiedMs = 2000;

    struct Services
    {
        AppLocalization &l10n;
        Appearance &appearance;
        Pasteboard &pasteboard;
        URLOpener &opener;
        Scheduler &scheduler;
        // Whose status messages the sheet shows (none: no message).
        WallpaperManager *manager = nullptr;
    };

    explicit SocialModel(const Services &services, QObject *parent = nullptr);

    bool isLight() const;
    QString title() const;
    QString qrText() const;
    QString accountName() const;
    QString accountLine() const;
    QString hint() const;
    QString copiedTag() const { return m_copiedTag; }
    QString copyLabel() const;
    bool canCopy() const;
    QString openLabel() const;
    bool canOpen() const;
    QString secondaryCaption() const;
    QString secondaryLabel() const;
    bool canOpenSecondary() const;
    QString shareTitle() const;
    QString shareSubtitle() const;
    QString shareLabel() const;
    bool canShare() const;
    QString statusToast() const;
    bool statusToastIsError() const;

    // Copies the account (the X handle in English, the RedNote number in
    // Chinese), tagged "id".
    Q_INVOKABLE void copyAccount();
    // Copies the share link, tagged "share".
    Q_INVOKABLE void copyLink();
    // Opens the primary or the secondary profile in the browser.
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openSecondary();

Q_SIGNALS:
    void changed();
    void toastChanged();

private:
    bool isEnglish() const;
    void copied(const QString &tag);

    Services m_services;
    QString m_copiedTag;
};
