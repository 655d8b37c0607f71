pragma ComponentBehavior: Bound
import QtQuick
import Qiro.Components
import Qiro.Rules

// The region chips of the picker, in a row that scrolls sideways without a
// bar; the chosen one in mint.
ListView {
    id: strip

    required property RulesSheetModel rules

    orientation: ListView.Horizontal
    spacing: 5
    implicitHeight: 22
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: [
        { region: Region.All, zh: "全部地区", en: "All Regions" },
        { region: Region.China, zh: "中国", en: "China" },
        { region: Region.Japan, zh: "日本", en: "Japan" },
        { region: Region.Nordic, zh: "北欧/冰岛", en: "Nordic & Iceland" },
        { region: Region.Europe, zh: "欧洲", en: "Europe" },
        { region: Region.AmericasOceania, zh: "美洲/大洋洲", en: "Americas & Oceania" },
        { region: Region.Other, zh: "其他", en: "More" }
    ]
    delegate: ChipButton {
        id: chip
        required property var modelData
        objectName: "regionChip" + chip.modelData.region
        anchors.verticalCenter: parent?.verticalCenter
        leftPadding: 8.5
        rightPadding: 8.5
        topPadding: 3.5
        bottomPadding: 3.5
        fontSize: 10.5
        text: strip.rules.isEnglish ? chip.modelData.en : chip.modelData.zh
        selected: strip.rules.regionFilter === chip.modelData.region
        selectedText: Theme.black
        plainText: Theme.tint(Theme.white, 0.72)
        selectedFill: Theme.mint
        plainFill: Theme.tint(Theme.white, 0.06)
        onClicked: strip.rules.regionFilter = chip.modelData.region
    }
}
