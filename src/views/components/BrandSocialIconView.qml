import QtQuick
import Qiro.Components

// The icon of the maker's primary social network: the X logo in English,
// the RedNote logo in Chinese; it switches with the interface language.
Item {
    property real size: 14

    implicitWidth: size
    implicitHeight: size

    XLogoView {
        anchors.fill: parent
        visible: AppServices.l10n.isEnglish
    }
    XiaohongshuLogoView {
        anchors.fill: parent
        size: parent.size
        visible: !AppServices.l10n.isEnglish
    }
}
