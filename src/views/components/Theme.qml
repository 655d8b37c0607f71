pragma Singleton
import QtQuick

// The look shared by every view: the named colours (the dark variants of the
// system colours and the sRGB colours of the design), the opacities, radii
// and fonts that recur, and the values of the button feedback.
// A colour with an opacity is Theme.tint(Theme.white, 0.72).
QtObject {
    // --- Colours ---------------------------------------------------------
    readonly property color white: "#ffffff"
    readonly property color black: "#000000"
    // Mint marks what is selected, active or switched on; orange a running
    // desktop preview and what needs the user's attention.
    readonly property color mint: "#66d4cf"
    readonly property color orange: "#ff9f0a"
    readonly property color yellow: "#ffd60a"
    // Text on the dark windows.
    readonly property color primaryText: Qt.rgba(1, 1, 1, 0.85)
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.55)
    readonly property color tertiaryText: Qt.rgba(1, 1, 1, 0.25)
    readonly property color separator: Qt.rgba(1, 1, 1, 0.1)
    // The gallery window: background gradient from top to bottom (the top
    // colour is also the window's own background).
    readonly property color windowTop: Qt.rgba(0.055, 0.065, 0.098, 1)
    readonly property color windowBottom: Qt.rgba(0.08, 0.10, 0.14, 1)
    // The sheets' background gradient, top-leading to bottom-trailing.
    readonly property color sheetTop: Qt.rgba(0.07, 0.08, 0.11, 1)
    readonly property color sheetBottom: Qt.rgba(0.09, 0.11, 0.15, 1)
    // The floating preview controls' capsule.
    readonly property color hudFill: Qt.rgba(0.08, 0.10, 0.14, 1)
    // Download progress.
    readonly property color progressGreen: Qt.rgba(0.28, 0.92, 0.56, 1)
    // Favourite hearts.
    readonly property color favoriteRed: Qt.rgba(1, 0.36, 0.5, 1)
    // The gradient of the Apply buttons, leading to trailing.
    readonly property color applyGradientStart: Qt.rgba(0.42, 0.96, 0.78, 1)
    readonly property color applyGradientEnd: Qt.rgba(0.25, 0.82, 0.98, 1)
    // The dark stage's moon of a light/dark wallpaper.
    readonly property color moonBlue: Qt.rgba(0.68, 0.82, 1, 1)
    // The update offer's arrow, and the development build's badge text.
    readonly property color updateYellow: Qt.rgba(1, 0.84, 0.16, 1)
    readonly property color devBadgeText: Qt.rgba(1, 0.78, 0.44, 1)
    // Translucent fills standing in for the system's materials (no blur):
    // the status message, the drop card and other floating capsules.
    readonly property color materialFill: Qt.rgba(0.11, 0.13, 0.17, 0.86)
    // The thin material of small capsules over pictures (the hero's badges,
    // status pill and favourite button).
    readonly property color thinMaterialFill: Qt.rgba(0.12, 0.14, 0.18, 0.5)

    // The settings and social sheets follow the desktop's light or dark
    // appearance (dark when it is not known): their text styles, sheet
    // background, grouped frames and accent as roles of `light`.
    readonly property color lightPrimaryText: Qt.rgba(0, 0, 0, 0.85)
    readonly property color lightSecondaryText: Qt.rgba(0, 0, 0, 0.5)
    readonly property color lightTertiaryText: Qt.rgba(0, 0, 0, 0.26)
    readonly property color lightSheetTop: Qt.rgba(0.96, 0.96, 0.97, 1)
    readonly property color lightSheetBottom: Qt.rgba(0.92, 0.93, 0.95, 1)
    function primaryStyle(light: bool): color { return light ? lightPrimaryText : primaryText }
    function secondaryStyle(light: bool): color { return light ? lightSecondaryText : secondaryText }
    function tertiaryStyle(light: bool): color { return light ? lightTertiaryText : tertiaryText }
    function sheetTopFor(light: bool): color { return light ? lightSheetTop : sheetTop }
    function sheetBottomFor(light: bool): color { return light ? lightSheetBottom : sheetBottom }
    function groupFill(light: bool): color { return light ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(1, 1, 1, 0.05) }
    function groupStroke(light: bool): color { return light ? Qt.rgba(0, 0, 0, 0.08) : Qt.rgba(1, 1, 1, 0.08) }
    function separatorFor(light: bool): color { return light ? Qt.rgba(0, 0, 0, 0.1) : separator }
    // Links and the default buttons of the sheets.
    function accentFor(light: bool): color { return light ? Qt.rgba(0, 0.48, 1, 1) : Qt.rgba(0.04, 0.52, 1, 1) }
    function controlFill(light: bool): color { return light ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1) }

    // The colour with another opacity.
    function tint(base: color, opacity: real): color {
        return Qt.rgba(base.r, base.g, base.b, opacity)
    }

    // --- Opacities -------------------------------------------------------
    // Fields and toolbar controls: white fill and outline.
    readonly property real fieldFillOpacity: 0.07
    readonly property real fieldStrokeOpacity: 0.11
    // Secondary text on pictures and cards.
    readonly property real captionOpacity: 0.72
    // Card outline: at rest and hovered.
    readonly property real cardStrokeOpacity: 0.06
    readonly property real cardHoverStrokeOpacity: 0.24
    // Capsule outlines on pictures.
    readonly property real capsuleStrokeOpacity: 0.16
    // Shadows under floating elements.
    readonly property real shadowOpacity: 0.45

    // --- Radii -----------------------------------------------------------
    readonly property real fieldRadius: 7
    readonly property real statusLineRadius: 6
    readonly property real thumbnailRadius: 10
    readonly property real buttonRadius: 10
    readonly property real cardRadius: 14
    readonly property real overlayRadius: 20

    // The dark shade of a hovered card, top and bottom (made once, not per card).
    readonly property color cardShadeTop: tint(black, 0.22)
    readonly property color cardShadeBottom: tint(black, 0.84)

    // --- Fonts -----------------------------------------------------------
    // The system font (the application's) and a monospaced one; sizes are
    // in points (a point is a logical pixel), rounded to whole pixels.
    readonly property string monoFamily: "monospace"

    function systemFont(size: real, weight: int): font {
        return Qt.font({ pixelSize: Math.round(size), weight: weight })
    }
    function monoFont(size: real, weight: int): font {
        return Qt.font({ family: monoFamily, pixelSize: Math.round(size), weight: weight })
    }

    // --- Button feedback (InteractiveButton) -------------------------------
    // Every use passes the press scale and hover brightness below and one of
    // the hover scales: round icon-only buttons 1.12, 1.1 or 1.08, buttons
    // with a text label 1.05, 1.04 or 1.035, the large import tile 1.02.
    readonly property real pressScale: 0.965
    readonly property real hoverBrightness: 0.085
    readonly property real iconHoverScale: 1.12
    readonly property real iconHoverScaleMedium: 1.1
    readonly property real iconHoverScaleSmall: 1.08
    readonly property real labelHoverScale: 1.05
    readonly property real labelHoverScaleMedium: 1.04
    readonly property real labelHoverScaleSmall: 1.035
    readonly property real tileHoverScale: 1.02
    // The springs: hover (response 0.22 s, damping fraction 0.78) and press
    // (response 0.16 s, damping fraction 0.8) as SpringAnimation values,
    // which step every 16 ms: spring = (2π / response)² × 0.016 and
    // damping = 4π × fraction / response × 0.016 (at most 1).
    readonly property real hoverSpring: 13.05
    readonly property real hoverDamping: 0.71
    readonly property real pressSpring: 24.67
    readonly property real pressDamping: 1.0
    // The status message (response 0.32 s, damping fraction 0.85) and the
    // preview bar (response 0.35 s, damping fraction 0.82), by the same rule.
    readonly property real toastSpring: 6.17
    readonly property real toastDamping: 0.53
    readonly property real previewBarSpring: 5.16
    readonly property real previewBarDamping: 0.47
    // The favourite heart (response 0.24 s, damping fraction 0.7).
    readonly property real favoriteSpring: 10.97
    readonly property real favoriteDamping: 0.59

    // --- Curves ------------------------------------------------------------
    // easeInOut and easeOut as Bezier curves (Easing.BezierSpline).
    readonly property list<real> easeInOut: [0.42, 0, 0.58, 1, 1, 1]
    readonly property list<real> easeOut: [0, 0, 0.58, 1, 1, 1]

    // --- Layout ------------------------------------------------------------
    // The gallery window's toolbar row.
    readonly property real toolbarHeight: 52
}
