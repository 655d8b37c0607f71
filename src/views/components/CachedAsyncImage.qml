import QtQuick
import Qiro.Components

// The view of every wallpaper picture that is not a full desktop file:
// catalog thumbnails, stage previews, frames of local HEIC files and
// imported pictures, loaded through the image cache (CachedImageLoader).
// It fills the frame its caller gives it: a faint placeholder with a small
// spinner, or the built-in thumbnail of bundledThumbID, until the picture
// arrives; the first picture shows at once, every later one cross-fades in
// over crossfadeDuration seconds (0.85 in the gallery hero, 0.55 elsewhere)
// above the one before, which is no longer drawn once the fade has ended.
// A picture is scaled for its layer on a worker thread: the placeholder (or
// the picture before) stays until it is drawn, and a fade starts only then.
// `radius` rounds the placeholder and the pictures alike.
Rectangle {
    id: view

    // An http or https address, a file URL text or an absolute path.
    required property string urlString
    // A wallpaper whose built-in thumbnail stands in (empty: none).
    property string bundledThumbID: ""
    // A local HEIC file whose frame localStageIndex is shown in place of
    // the address (empty: none).
    property url localHEICURL
    property int localStageIndex: 0
    property int contentMode: PictureLayer.Fill
    property real crossfadeDuration: 0.55
    // The size the pictures are shown at, in device pixels: they are decoded
    // just large enough to cover it. Nothing loads before the view has a size
    // (a width worked out from a parent not laid out yet may be negative).
    property int decodeWidth: Math.max(0, Math.ceil(width * Screen.devicePixelRatio))
    property int decodeHeight: Math.max(0, Math.ceil(height * Screen.devicePixelRatio))

    // Whether the view's whole frame but its rounded corners' rows is
    // covered by an opaque picture.
    readonly property bool coversFrame: loader.isOpaque && view.contentMode === PictureLayer.Fill
                                        && base.showsPicture

    // The fade of the top picture: its progress runs evenly from 0 to 1 and
    // the opacity eases in and out along it.
    property real fadeProgress: 1
    // The milliseconds of a fade that waits for the top picture to be drawn
    // (0: none waits): it starts once the picture can show, so the fade
    // never runs over a picture not there yet.
    property int pendingFade: 0
    function startFade() {
        if (view.pendingFade <= 0 || !top.ready)
            return
        fade.duration = view.pendingFade
        view.pendingFade = 0
        fade.start()
    }

    // The placeholder's fill goes once a picture covers it (a transparent
    // rectangle draws nothing, so a fade repaints one layer less).
    color: base.showsPicture && view.contentMode === PictureLayer.Fill ? "transparent"
                                                                       : Theme.tint(Theme.white, 0.05)
    clip: true

    CachedImageLoader {
        id: loader
        objectName: "loader"
        urlString: view.urlString
        bundledThumbID: view.bundledThumbID
        localHEICURL: view.localHEICURL
        localStageIndex: view.localStageIndex
        crossfadeDuration: view.crossfadeDuration
        decodeWidth: view.decodeWidth
        decodeHeight: view.decodeHeight
        cropToFill: view.contentMode === PictureLayer.Fill

        // The top picture is taken right after this signal: whether it is
        // drawn is known on the next turn of the event loop.
        onFadeIn: (milliseconds) => {
            fade.stop()
            view.fadeProgress = milliseconds > 0 ? 0 : 1
            view.pendingFade = milliseconds
            if (milliseconds > 0)
                Qt.callLater(view.startFade)
        }
    }

    PictureLayer {
        id: base
        objectName: "base"
        anchors.fill: parent
        loader: loader
        // Hidden beneath an opaque top picture.
        visible: !top.visible || view.fadeProgress < 1
        which: PictureLayer.Base
        contentMode: view.contentMode
        radius: view.radius
    }

    PictureLayer {
        id: top
        objectName: "top"
        anchors.fill: parent
        visible: loader.hasCurrent
        opacity: view.fadeProgress * view.fadeProgress * (3 - 2 * view.fadeProgress)
        loader: loader
        which: PictureLayer.Current
        contentMode: view.contentMode
        radius: view.radius
        onReadyChanged: view.startFade()
    }

    NumberAnimation {
        id: fade
        objectName: "fade"
        target: view
        property: "fadeProgress"
        from: 0
        to: 1
        // The picture beneath is no longer needed.
        onFinished: loader.fadeFinished()
    }

    // While there is nothing to show: a small spinner, white at 45 %.
    Spinner {
        id: spinner
        objectName: "spinner"
        anchors.centerIn: parent
        visible: !loader.hasPicture
        opacity: 0.45
    }
}
