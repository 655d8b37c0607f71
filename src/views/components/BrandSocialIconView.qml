import QtQuick
import Qiro.Components

// The icon of the maker's primary social network: the X logo in English,
// the RedNote logo in Chinese; it switches with the interface language. The
// RedNote logo is made only while it shows: its stand-in "红" would have the
// Chinese font loaded in English too.
Item {
    property real size: 14

    implicitWidth: size
    implicitHeight: size

    XLogoView {
        anchors.fill: parent
        visible: AppServices.l10n.isEnglish
    }
    // The loaded logo takes the loader's size, which is the icon's.
    Loader {
        anchors.fill: parent
        active: !AppServices.l10n.isEnglish
        sourceComponent: Component {
            XiaohongshuLogoView { size: width }
        }
    }
}
