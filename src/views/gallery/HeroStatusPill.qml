import QtQuick
import Qiro.Components
import Qiro.Gallery

// The hero's live status, the first case that holds: this wallpaper's
// download (a spinner below 1 %, then the ring and the percentage), its
// apply, its desktop preview (orange), or its being the active wallpaper
// (mint); nothing otherwise.
Rectangle {
    id: pill

    required property HeroModel heroModel
    readonly property int kind: heroModel.pill
    readonly property bool working: kind === HeroPill.Downloading || kind === HeroPill.Applying

    visible: kind !== HeroPill.None
    width: content.implicitWidth + 22
    height: Math.max(content.implicitHeight, 18) + 10
    radius: height / 2
    color: kind === HeroPill.Previewing ? Theme.tint(Theme.orange, 0.26)
         : kind === HeroPill.Active ? Theme.tint(Theme.mint, 0.22)
         : Theme.tint(Theme.black, 0.62)
    border.width: 0.8
    border.color: kind === HeroPill.Previewing ? Theme.tint(Theme.orange, 0.65)
                : kind === HeroPill.Active ? Theme.tint(Theme.mint, 0.55)
                : Theme.tint(Theme.mint, 0.6)

    // The row, made while the pill shows (most of the time there is none).
    // The loaded item reads the items around it (qmllint of Qt 6.4 takes
    // that for unqualified access; bound components do not build in a Loader).
    // qmllint disable unqualified
    Loader {
        id: content
        anchors.centerIn: parent
        active: pill.kind !== HeroPill.None
        sourceComponent: Row {
            spacing: pill.kind === HeroPill.Downloading ? 7 : pill.kind === HeroPill.Applying ? 6 : 5

            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.kind === HeroPill.Applying
                         || (pill.kind === HeroPill.Downloading && pill.heroModel.pillShowsSpinner)
                size: 12
                color: Theme.mint
            }
            CircularDownloadRing {
                objectName: "heroRing"
                anchors.verticalCenter: parent.verticalCenter
                visible: pill.kind === HeroPill.Downloading && !pill.heroModel.pillShowsSpinner
                progress: pill.heroModel.downloadProgress
                size: 18
                lineWidth: 2.2
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                visible: !pill.working
                width: 7
                height: 7
                radius: 3.5
                color: pill.kind === HeroPill.Previewing ? Theme.orange : Theme.mint
            }
            Text {
                objectName: "heroPillText"
                anchors.verticalCenter: parent.verticalCenter
                text: pill.heroModel.pillText
                textFormat: Text.PlainText
                color: pill.working ? Theme.white : Theme.primaryText
                font: Theme.systemFont(11.5, Font.DemiBold)
            }
        }
    }
    // qmllint enable unqualified
}
