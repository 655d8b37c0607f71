/*
 * Decides between English and Chinese from the stored choice or, when that is left to the system,
 * from the first preferred language. The shared object holds the choice in memory and writes
 * changes to the settings, while isEnglishCurrent() reads the settings anew and needs no object;
 * both end in decide().
 */
#include "core/AppLocalization.h"

#include "core/Settings.h"

#include <QLocale>
#include <QMutex>

namespace {

const QString kLanguageKey = QStringLiteral("appLanguage");

QMutex providerMutex;

// Callers hold providerMutex while they use the reference.
AppLocalization::LanguagesProvider &provider()
{
    static AppLocalization::LanguagesProvider p;
    return p;
}

AppLanguage storedLanguage()
{
    // A missing or unknown stored value counts as the system's choice.
    return fromRawValue<AppLanguage>(Settings().string(kLanguageKey)).value_or(AppLanguage::system);
}

} // namespace

AppLocalization &AppLocalization::shared()
{
    static AppLocalization *instance = new AppLocalization;
    return *instance;
}

AppLocalization::AppLocalization(QObject *parent) : QObject(parent), m_language(storedLanguage()) {}

void AppLocalization::setLanguage(AppLanguage language)
{
    m_language = language;
    Settings().setValue(kLanguageKey, rawValue(language));
    // Sent last, so slots find the new language both in the object and in the settings; it is sent
    // even when the language stays the same.
    Q_EMIT languageChanged();
}

void AppLocalization::setLanguageRawValue(const QString &raw)
{
    if (const auto language = fromRawValue<AppLanguage>(raw))
        setLanguage(*language);
}

bool AppLocalization::isEnglish() const
{
    return decide(m_language, preferredLanguages());
}

bool AppLocalization::isEnglishCurrent()
{
    return decide(storedLanguage(), preferredLanguages());
}

bool AppLocalization::decide(AppLanguage language, const QStringList &preferred)
{
    switch (language) {
    case AppLanguage::en:
        return true;
    case AppLanguage::zh:
        return false;
    case AppLanguage::system:
        break;
    }
    if (preferred.isEmpty())
        return false;
    // Only the first entry counts: "zh-Hans-CN" gives false, "fr-FR" followed by "zh-CN" gives
    // true.
    return !preferred.first().toLower().startsWith(QLatin1String("zh"));
}

void AppLocalization::setPreferredLanguagesProvider(LanguagesProvider p)
{
    QMutexLocker lock(&providerMutex);
    provider() = std::move(p);
}

QStringList AppLocalization::preferredLanguages()
{
    // The provider is copied under the lock and called outside it, so one that sets another
    // provider cannot deadlock.
    LanguagesProvider current;
    {
        QMutexLocker lock(&providerMutex);
        current = provider();
    }
    return current ? current() : QLocale::system().uiLanguages();
}

#include "moc_AppLocalization.cpp"
