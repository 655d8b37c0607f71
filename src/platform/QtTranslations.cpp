/*
 * Loads Qt's own translation catalogs and installs them in the application, on construction and
 * again at each language change. A reload first uninstalls and frees the earlier translators, so
 * the list holds just those now in effect. For English it stops there and the list stays empty.
 */
#include "platform/QtTranslations.h"

#include "core/AppLocalization.h"
#include "core/Logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QtTranslations::QtTranslations(AppLocalization &l10n, QObject *parent) : QObject(parent), m_l10n(l10n)
{
    reload();
    connect(&m_l10n, &AppLocalization::languageChanged, this, &QtTranslations::reload);
}

QtTranslations::~QtTranslations()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
}

QString QtTranslations::localeFor(bool isEnglish)
{
    return isEnglish ? QString() : QStringLiteral("zh_CN");
}

void QtTranslations::reload()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    m_translators.clear();
    const QString locale = localeFor(m_l10n.isEnglish());
    if (locale.isEmpty())
        return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalog : {"qtbase", "qtdeclarative"}) {
        auto translator = std::make_unique<QTranslator>();
        const QString name = QLatin1String(catalog) + QLatin1Char('_') + locale;
        // A catalog that does not load, such as qtbase_zh_CN, is logged and skipped; the other is
        // still tried.
        if (!translator->load(name, folder)) {
            qCInfo(lcPlatform).noquote() << "no Qt translation" << name << "in" << folder;
            continue;
        }
        QCoreApplication::installTranslator(translator.get());
        // The application keeps only a raw pointer, so the list must own the translator for as
        // long as it is installed.
        m_translators.push_back(std::move(translator));
    }
}
