/*
 * Feeds the social sheet with texts and flags, and carries out its copy and open actions. Getters
 * and actions read the accounts and the language afresh and hand both to SocialRules, so a
 * button's state and its action follow the same rule. The only state kept here is the tag of the
 * last confirmed copy, which copied sets and a scheduled callback clears. Actions pass their
 * result to the pasteboard or the URL opener.
 */
#include "views/settings/SocialModel.h"

#include "core/AppLocalization.h"
#include "core/Scheduler.h"
#include "engine/WallpaperManager.h"
#include "platform/Appearance.h"
#include "platform/Pasteboard.h"
#include "platform/URLOpener.h"
#include "views/settings/SocialRules.h"

#include <QPointer>

// Copying Services copies its references, not the objects behind them, so the services must
// outlive this model.
SocialModel::SocialModel(const Services &services, QObject *parent) : QObject(parent), m_services(services)
{
    // A language switch swaps the networks and every text at once; a
    // pending confirmation stays.
    connect(&m_services.l10n, &AppLocalization::languageChanged, this, &SocialModel::changed);
    connect(&m_services.appearance, &Appearance::changed, this, &SocialModel::changed);
    // The toast has its own signal, so a new status message does not make QML read the QR text and
    // the account lines again.
    if (m_services.manager)
        connect(m_services.manager, &WallpaperManager::statusToastChanged, this, &SocialModel::toastChanged);
}

QString SocialModel::statusToast() const
{
    return m_services.manager ? m_services.manager->statusToastText() : QString();
}

bool SocialModel::statusToastIsError() const
{
    return m_services.manager && m_services.manager->statusToastIsError();
}

bool SocialModel::isEnglish() const
{
    return m_services.l10n.isEnglish();
}

bool SocialModel::isLight() const
{
    return m_services.appearance.isLight();
}

QString SocialModel::title() const
{
    return SocialRules::sheetTitle(isEnglish());
}

QString SocialModel::qrText() const
{
    return SocialRules::qrText(MakerAccounts::read(), isEnglish());
}

QString SocialModel::accountName() const
{
    return SocialRules::accountName(MakerAccounts::read(), isEnglish());
}

QString SocialModel::accountLine() const
{
    return SocialRules::accountLine(MakerAccounts::read(), isEnglish());
}

QString SocialModel::hint() const
{
    return SocialRules::hint(MakerAccounts::read(), isEnglish());
}

QString SocialModel::copyLabel() const
{
    // The tag is compared with accountTag, so copying the share link leaves this label
    // unconfirmed; shareLabel does the same with shareTag.
    return SocialRules::copyLabel(MakerAccounts::read(), m_copiedTag == accountTag, isEnglish());
}

bool SocialModel::canCopy() const
{
    // Tests the very text copyAccount sends, so the flag is false when the current language's
    // account value is empty.
    return !SocialRules::copyText(MakerAccounts::read(), isEnglish()).isEmpty();
}

QString SocialModel::openLabel() const
{
    return SocialRules::openLabel(isEnglish());
}

bool SocialModel::canOpen() const
{
    return SocialRules::primaryProfile(MakerAccounts::read(), isEnglish()).has_value();
}

QString SocialModel::secondaryCaption() const
{
    return SocialRules::secondaryCaption(isEnglish());
}

QString SocialModel::secondaryLabel() const
{
    return SocialRules::secondaryLabel(MakerAccounts::read(), isEnglish());
}

bool SocialModel::canOpenSecondary() const
{
    return SocialRules::secondaryProfile(MakerAccounts::read(), isEnglish()).has_value();
}

QString SocialModel::shareTitle() const
{
    return SocialRules::shareTitle(isEnglish());
}

QString SocialModel::shareSubtitle() const
{
    return SocialRules::shareSubtitle(isEnglish());
}

QString SocialModel::shareLabel() const
{
    return SocialRules::shareLabel(m_copiedTag == shareTag, isEnglish());
}

bool SocialModel::canShare() const
{
    return SocialRules::shareLink(MakerAccounts::read(), isEnglish()).has_value();
}

void SocialModel::copyAccount()
{
    // The language is read at the click, so the copied account is that of the language in use now.
    if (m_services.pasteboard.copyText(SocialRules::copyText(MakerAccounts::read(), isEnglish())))
        copied(accountTag);
}

void SocialModel::copyLink()
{
    const std::optional<QUrl> link = SocialRules::shareLink(MakerAccounts::read(), isEnglish());
    // Without a share link the clipboard is left alone and nothing is confirmed. FullyEncoded
    // keeps special characters percent-encoded in the copied text.
    if (link && m_services.pasteboard.copyText(link->toString(QUrl::FullyEncoded)))
        copied(shareTag);
}

void SocialModel::openProfile()
{
    // Without a page this does nothing, the same condition under which canOpen is false.
    if (const std::optional<QUrl> page = SocialRules::primaryProfile(MakerAccounts::read(), isEnglish()))
        m_services.opener.open(*page);
}

void SocialModel::openSecondary()
{
    if (const std::optional<QUrl> page = SocialRules::secondaryProfile(MakerAccounts::read(), isEnglish()))
        m_services.opener.open(*page);
}

void SocialModel::copied(const QString &tag)
{
    // Set before the signal, since QML reads the labels again in response to it.
    m_copiedTag = tag;
    Q_EMIT changed();
    // The callback captures the tag by value because the parameter is a reference that may be gone
    // by then. With "id" copied at 0 ms and "share" at 1500 ms, the callback at 2000 ms finds
    // "share" and returns; the one at 3500 ms clears it.
    m_services.scheduler.singleShot(copiedMs, this, [this, tag] {
        if (m_copiedTag != tag)
            return;
        m_copiedTag.clear();
        Q_EMIT changed();
    });
}

#include "moc_SocialModel.cpp"
