import QtQuick
import Qiro.Components

// The favourite's heart: filled in the favourite red while `isFavorite`,
// else an outline in `outlineColor`. It dips and springs back to its size at
// each change.
Symbol {
    id: heart

    required property bool isFavorite
    property color outlineColor: Theme.tint(Theme.white, 0.9)

    name: isFavorite ? "heart.fill" : "heart"
    color: isFavorite ? Theme.favoriteRed : outlineColor

    onIsFavoriteChanged: popping.restart()
    SequentialAnimation {
        id: popping
        NumberAnimation { target: heart; property: "scale"; to: 0.7; duration: 60 }
        SpringAnimation {
            target: heart
            property: "scale"
            to: 1
            spring: Theme.favoriteSpring
            damping: Theme.favoriteDamping
        }
    }
}
