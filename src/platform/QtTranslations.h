#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class AppLocalization;
class QTranslator;

// Qt's own words (the import panel's labels, buttons and column heads, the
// standard context menus of text fields) in the interface language: Qt's
// translation files from its translations folder, installed when made and
// again whenever the language changes. English uses Qt's words as they are.
class QtTranslations : public QObject
{
    Q_OBJECT

public:
    explicit QtTranslations(AppLocalization &l10n, QObject *parent = nullptr);
    ~QtTranslations() override;

    // The locale of Qt's translation files for the interface language:
    // "zh_CN" for Chinese, "" for English.
    static QString localeFor(bool isEnglish);
    // Whether Qt's translations for the current language are installed
    // (false for English, and when the files are missing).
    bool isInstalled() const { return !m_translators.empty(); }

private:
    void reload();

    AppLocalization &m_l10n;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
