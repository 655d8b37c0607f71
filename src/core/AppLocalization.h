#pragma once

#include "core/EnumTable.h"

#include <QObject>
#include <QStringList>

#include <functional>

// The interface language the user chose.
enum class AppLanguage { system, zh, en };

template <>
struct EnumTable<AppLanguage>
{
    static constexpr std::array cases{
        std::pair{AppLanguage::system, "system"},
        std::pair{AppLanguage::zh, "zh"},
        std::pair{AppLanguage::en, "en"},
    };
};

// The interface-language service: holds the chosen language and answers
// whether texts are shown in English. Every text of the program is a Chinese
// and English pair; views pick by isEnglish(), code outside the views by the
// static isEnglishCurrent() at the moment a text is built.
class AppLocalization : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString language READ languageRawValue WRITE setLanguageRawValue NOTIFY languageChanged FINAL)
    Q_PROPERTY(bool isEnglish READ isEnglish NOTIFY languageChanged FINAL)

public:
    static AppLocalization &shared();

    AppLanguage language() const { return m_language; }
    // Persists the raw value under "appLanguage" on every assignment, also
    // when it did not change, then notifies the observers.
    void setLanguage(AppLanguage language);

    bool isEnglish() const;

    // The same decision, taken from the stored "appLanguage" value at each
    // call; safe on any thread.
    static bool isEnglishCurrent();

    // The decision itself: en is English, zh Chinese, system follows the
    // first preferred language (Chinese when it starts with "zh" or when the
    // list is empty, English otherwise).
    static bool decide(AppLanguage language, const QStringList &preferredLanguages);

    // The user's preferred languages, most preferred first. Tests replace the
    // provider; the default reads the system locale.
    using LanguagesProvider = std::function<QStringList()>;
    static void setPreferredLanguagesProvider(LanguagesProvider provider);
    static QStringList preferredLanguages();

    // Reads the saved language again; used by the single instance's
    // constructor and by tests that change the stored value.
    explicit AppLocalization(QObject *parent = nullptr);

    QString languageRawValue() const { return rawValue(m_language); }
    void setLanguageRawValue(const QString &raw);

Q_SIGNALS:
    void languageChanged();

private:
    AppLanguage m_language = AppLanguage::system;
};

// The text of a Chinese and English pair in the language of the moment.
inline QString localized(const QString &zh, const QString &en)
{
    return AppLocalization::isEnglishCurrent() ? en : zh;
}
