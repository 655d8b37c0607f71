pragma Singleton
import QtQml
import Qiro.Components

// The interface language in QML: localized(zh, en) gives the text of a pair
// in the language of the moment, and a binding that calls it is evaluated
// again when the language changes (it reads isEnglish).
QtObject {
    readonly property bool isEnglish: AppServices.l10n.isEnglish

    function localized(zh: string, en: string): string {
        return isEnglish ? en : zh
    }
}
