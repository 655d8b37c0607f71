/*
 * Paints four landscape pictures for a given size and hour of the day: an alpine lake, sand dunes,
 * a coast with a lighthouse and misty hills. Each scene turns the hour into one Sky record, which
 * then sets the colours, the light direction and the opacity of what it paints. Work runs from
 * back to front, sky first and foreground last, because later layers cover earlier ones. Land
 * colours are given as they look at noon and pass through lit, inShadow and hazed before use.
 * Shapes come from generators with fixed seeds, so a change of hour alters the light and leaves
 * the land in place.
 */
#include "Scenes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace scenes {

namespace {

constexpr double kPi = 3.14159265358979323846;

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Returns 0 up to a and 1 from b on, with a flat slope at both ends so blends start and stop
// without a visible edge. The two bounds must differ, or the division fails. With bounds -0.10 and
// 0.30, x = 0.10 gives t = 0.5 and the result 0.5.
double smoothstep(double a, double b, double x)
{
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3.0 - 2.0 * t);
}

// Does not clamp t, so a value outside 0 to 1 runs past the end points; mix does its own clamping
// first.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Opacity is blended along with the colour, so mixing a solid colour with a translucent one gives
// a partly translucent result.
QColor mix(const QColor &a, const QColor &b, double t)
{
    t = clamp01(t);
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF(), t)), float(lerp(a.greenF(), b.greenF(), t)),
                            float(lerp(a.blueF(), b.blueF(), t)), float(lerp(a.alphaF(), b.alphaF(), t)));
}

// Replaces the opacity instead of multiplying it. To fade a colour that is already translucent,
// the caller has to work its old opacity into the new value, as the dune faces do.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(clamp01(a)));
    return c;
}

// Factors above 1 brighten, with each channel stopped at full; the opacity stays as it was.
QColor scaled(const QColor &c, double f)
{
    return QColor::fromRgbF(float(clamp01(c.redF() * f)), float(clamp01(c.greenF() * f)), float(clamp01(c.blueF() * f)),
                            c.alphaF());
}

// Acts like a coloured filter over a: white leaves it unchanged and darker channels of b hold back
// the same channels of a. The opacity of b is ignored.
QColor multiply(const QColor &a, const QColor &b)
{
    return QColor::fromRgbF(a.redF() * b.redF(), a.greenF() * b.greenF(), a.blueF() * b.blueF(), a.alphaF());
}

// A seeded source of random numbers. Values are handed out in sequence, so adding, removing or
// reordering a draw changes what is painted afterwards from the same instance; the painters make
// their own instances to keep such changes local.
class Random
{
public:
    explicit Random(quint32 seed) : m_gen(seed) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * m_gen.generateDouble(); }
    double unit() { return m_gen.generateDouble(); }
    // Roughly normal, mean 0, deviation 1.
    double gauss()
    {
        // Four uniform draws add up to a mean of 2 and a variance of 4/12, so subtracting 2 and
        // multiplying by the root of 3 gives deviation 1. Results stay within about 3.46 on both
        // sides, which keeps stray points from landing far away.
        double s = 0;
        for (int i = 0; i < 4; ++i)
            s += m_gen.generateDouble();
        return (s - 2.0) * std::sqrt(3.0);
    }

private:
    QRandomGenerator m_gen;
};

// ---------------------------------------------------------------------------
// The sky and the light of an hour.

struct SkyKey
{
    // Entries must be listed in strictly rising order: skyAt walks forward through them and
    // divides by the gap between neighbours.
    double elevation;
    const char *zenith;
    const char *horizon;
    // Colour of the light around the sun, used for the wide glow and the band along the horizon,
    // and for tinting the mist of the hills.
    const char *glow;
};

// Sky colours by the sun's elevation (the sine of its angle above the
// horizon): deep night, blue hour, twilight, sunrise, golden hour, day.
constexpr SkyKey kSkyKeys[] = {
    {-1.00, "#04071a", "#0c1430", "#0c1430"}, {-0.32, "#060a1f", "#16204a", "#1c2552"},
    {-0.16, "#101a40", "#3a4276", "#70508a"}, {-0.06, "#22306a", "#b86e68", "#f0845a"},
    {0.03, "#36518f", "#f4a064", "#ffb060"},  {0.14, "#4677b8", "#f6cb94", "#ffdca0"},
    {0.32, "#3d80cc", "#bcdbf0", "#fff4d8"},  {0.65, "#2c72cb", "#a6d0f2", "#ffffff"},
    {1.00, "#2669c6", "#9fcbf2", "#ffffff"},
};

// The state of the sky at one hour. skyAt fills it once per picture and the painters read it
// without changing it; daylight, night and warmth serve as blend weights from 0 to 1. A default
// record has no valid colours, so it has to come from skyAt before use.
struct Sky
{
    double hour = 12;
    double elevation = 1; // of the sun
    double daylight = 1;  // 0 night ... 1 full day
    double night = 0;     // 1 deep night ... 0 day
    double warmth = 0;    // 1 at sunrise and sunset
    QColor zenith, horizon, glow;
    // Goes outside this range when the sun is well below the horizon: midnight at hour 0 gives
    // -0.38.
    double sunX = 0.5; // 0 ... 1 across the picture
    double moonX = 0.5;
    double moonElevation = -1;
};

Sky skyAt(double hour)
{
    Sky s;
    s.hour = hour;
    s.elevation = std::sin(kPi * (hour - 6.0) / 12.0);
    const double e = s.elevation;
    const int n = int(std::size(kSkyKeys));
    int i = 0;
    // Stopping at n - 2 keeps i + 1 inside the table, so the highest sun uses the last pair of
    // keys with t = 1.
    while (i < n - 2 && e > kSkyKeys[i + 1].elevation)
        ++i;
    const SkyKey &a = kSkyKeys[i];
    const SkyKey &b = kSkyKeys[i + 1];
    const double t = clamp01((e - a.elevation) / (b.elevation - a.elevation));
    s.zenith = mix(QColor(a.zenith), QColor(b.zenith), t);
    s.horizon = mix(QColor(a.horizon), QColor(b.horizon), t);
    s.glow = mix(QColor(a.glow), QColor(b.glow), t);
    // The ranges of daylight and night overlap a little below the horizon, so one fades in before
    // the other is gone. At sunset, with elevation 0, daylight is about 0.16, night is 0 and
    // warmth is about 0.99.
    s.daylight = smoothstep(-0.10, 0.30, e);
    s.night = 1.0 - smoothstep(-0.30, -0.04, e);
    s.warmth = std::exp(-std::pow((e - 0.02) / 0.2, 2.0));
    // Evenings burn redder than mornings, mornings stay rosier and cooler.
    if (hour > 12.0) {
        // Switching tints at noon causes no jump, because warmth is practically zero there,
        // exp(-24). At 18 it is near 1, and the horizon takes about 45 percent of this orange.
        s.horizon = mix(s.horizon, QColor(255, 122, 64), s.warmth * 0.45);
        s.glow = mix(s.glow, QColor(255, 96, 48), s.warmth * 0.35);
    } else {
        s.horizon = mix(s.horizon, QColor(246, 168, 178), s.warmth * 0.3);
    }
    // The sun crosses from left to right at an even pace: 0.06 at 6, 0.5 at 12 and 0.94 at 18.
    s.sunX = 0.06 + 0.88 * (hour - 6.0) / 12.0;
    // The moon follows the sun's path twelve hours apart, so it rises at sunset and stands
    // highest, in the middle of the picture, at midnight. The remainder wraps afternoon hours back
    // into one day.
    const double moonHour = std::fmod(hour + 12.0, 24.0);
    s.moonX = 0.06 + 0.88 * (moonHour - 6.0) / 12.0;
    s.moonElevation = std::sin(kPi * (moonHour - 6.0) / 12.0);
    return s;
}

// A colour of the land (as it looks at noon) under the light of the sky:
// warmer at sunrise and sunset, dim and blue at night.
QColor lit(const QColor &day, const Sky &s)
{
    // Three versions of the colour are prepared, for sun, dusk and night, and blended by the sun's
    // elevation at the end. The warm one takes up to three quarters of the orange filter.
    const QColor warm = mix(day, multiply(day, QColor(255, 196, 150)), s.warmth * 0.75);
    const QColor dusk = mix(scaled(warm, 0.55), QColor(60, 50, 90), 0.25);
    // Moonlight: bright surfaces (snow, sand) glow blue-grey, dark ones
    // (forest, rock) stay darker than the night sky.
    const QColor night =
        QColor::fromRgbF(float(clamp01(day.redF() * 0.27 + 0.024)), float(clamp01(day.greenF() * 0.33 + 0.03)),
                         float(clamp01(day.blueF() * 0.50 + 0.07)));
    // Picks between night and dusk for the time when daylight is still 0. At elevation -0.10 the
    // step gives about 0.58, so the result is 58 percent dusk and 42 percent night; above that,
    // daylight brings in the warm colour.
    const QColor lowLight = mix(night, dusk, smoothstep(-0.25, 0.02, s.elevation));
    return mix(lowLight, warm, s.daylight);
}

// The same colour in shadow: darker and tinted by the blue of the sky.
QColor inShadow(const QColor &day, const Sky &s, double depth = 0.55)
{
    // The colour is darkened before it is lit, so a shadow follows the same change from day to
    // dusk to night as the surface around it. The default depth leaves 45 percent of the
    // brightness.
    const QColor base = lit(scaled(day, 1.0 - depth), s);
    return mix(base, s.zenith, 0.18 + 0.1 * s.daylight);
}

// Distant land fades into the colour of the air near the horizon.
QColor hazed(const QColor &c, const Sky &s, double amount)
{
    // The air colour is three quarters horizon and one quarter zenith. An amount of 0 leaves the
    // land as it is and 1 hides it completely, so scenes pass smaller amounts for nearer layers.
    return mix(c, mix(s.horizon, s.zenith, 0.25), amount);
}

// Height above the horizon on the picture: the sun and the moon climb
// quickly after rising, so a low sun still clears the hills.
double skyY(double elevation, double horizonY, double height)
{
    // Negative elevations skip the power, which has no real result for them, and sink in a
    // straight line below the horizon. Above it, 0.1 already lifts the body by 0.178 of the way;
    // elevation 1 puts it at 12 percent of the picture height from the top.
    const double lift = elevation < 0 ? elevation : std::pow(elevation, 0.75);
    return horizonY - lift * (horizonY - height * 0.12);
}

double sunY(const Sky &s, double horizonY, double height)
{
    return skyY(s.elevation, horizonY, height);
}

double moonY(const Sky &s, double horizonY, double height)
{
    return skyY(s.moonElevation, horizonY, height);
}

void paintSkyGradient(QPainter &p, const Sky &s, double w, double horizonY)
{
    // The middle of the sky, a little more saturated than a plain blend, so
    // that twilight skies do not turn grey.
    QColor middle = mix(s.zenith, s.horizon, 0.45).toHsv();
    // The cap is needed because setHsvF rejects components above 1: a saturation of 0.8 would
    // become 1.08.
    middle.setHsvF(middle.hsvHueF(), std::min(1.0f, middle.hsvSaturationF() * 1.35f), middle.valueF());
    QLinearGradient g(0, 0, 0, horizonY);
    g.setColorAt(0.0, s.zenith);
    g.setColorAt(0.55, middle);
    g.setColorAt(1.0, s.horizon);
    // The fill goes two pixels past the horizon, so rounding cannot leave a black line of bare
    // canvas between the sky and what is painted below it.
    p.fillRect(QRectF(0, 0, w, horizonY + 2), g);
}

void paintStars(QPainter &p, const Sky &s, double w, double horizonY, double u, quint32 seed, int count)
{
    // Stars are skipped once the sky is bright enough to hide them. Otherwise night changes their
    // opacity alone, and their places stay the same from hour to hour.
    if (s.night <= 0.02)
        return;
    Random rng(seed);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double x = rng.uniform(0, w);
        // The power pulls values towards 0, the top of the picture, so stars grow sparser towards
        // the horizon: a draw of 0.5 lands at about 0.41.
        const double y = std::pow(rng.unit(), 1.3) * horizonY * 0.95;
        // The fourth power makes large stars rare. A size above 1.6, which earns a halo below,
        // needs a draw above about 0.88, so roughly one star in eight has one.
        const double size = std::pow(rng.unit(), 4.0) * 1.8 + 0.5;
        const double fade = 1.0 - smoothstep(horizonY * 0.45, horizonY * 0.95, y);
        const double a = s.night * fade * rng.uniform(0.35, 1.0);
        const QColor tint = mix(QColor(255, 255, 255), rng.unit() < 0.5 ? QColor(190, 210, 255) : QColor(255, 230, 200),
                                rng.uniform(0, 0.6));
        if (size > 1.6) {
            QRadialGradient halo(QPointF(x, y), size * 3.5 * u);
            halo.setColorAt(0, alpha(tint, a * 0.5));
            halo.setColorAt(1, alpha(tint, 0));
            p.setBrush(halo);
            p.drawEllipse(QPointF(x, y), size * 3.5 * u, size * 3.5 * u);
        }
        p.setBrush(alpha(tint, a));
        p.drawEllipse(QPointF(x, y), size * 0.6 * u, size * 0.6 * u);
    }
}

// The glow of the sun over the whole sky, strongest at sunrise and sunset,
// and the band of light along the horizon under it.
void paintSunGlow(QPainter &p, const Sky &s, double w, double h, double horizonY)
{
    // The larger y wins, so a high sun leaves the glow resting just above the horizon, while a sun
    // that has set pulls it down below. That is why this centre differs from that of the sun's
    // disk.
    const QPointF centre(s.sunX * w, std::max(sunY(s, horizonY, h), horizonY - h * 0.02));
    const double strength = 0.30 + 0.55 * s.warmth;
    if (s.elevation > -0.35) {
        // The glow outlasts the sun: it weakens from elevation -0.05 and is gone at -0.35, which
        // gives twilight its light.
        const double fade = smoothstep(-0.35, -0.05, s.elevation);
        p.save();
        p.translate(centre);
        // Stretches the round gradient sideways into an ellipse that reaches about 0.8 of the
        // width to both sides. The saved state must be restored afterwards, or the following
        // shapes would be moved and stretched too.
        p.scale(1.9, 1.0);
        QRadialGradient glow(QPointF(0, 0), w * 0.42);
        glow.setColorAt(0.0, alpha(s.glow, strength * fade));
        glow.setColorAt(0.35, alpha(s.glow, strength * fade * 0.35));
        glow.setColorAt(1.0, alpha(s.glow, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(0, 0), w * 0.42, w * 0.42);
        p.restore();
    }
    // A warm band along the horizon at twilight.
    if (s.warmth > 0.05) {
        QLinearGradient band(0, horizonY - h * 0.22, 0, horizonY);
        band.setColorAt(0, alpha(s.glow, 0));
        band.setColorAt(1, alpha(s.glow, 0.45 * s.warmth));
        p.fillRect(QRectF(0, horizonY - h * 0.22, w, h * 0.22 + 1), band);
    }
}

void paintSunDisk(QPainter &p, const Sky &s, double w, double h, double horizonY, double u)
{
    // The centre may already lie below the horizon here. The land or water painted later covers
    // the lower part, so the sun seems to sink behind it.
    if (s.elevation < -0.06)
        return;
    const QPointF c(s.sunX * w, sunY(s, horizonY, h));
    const QColor core = mix(QColor(255, 253, 240), QColor(255, 214, 150), s.warmth);
    const QColor rim = mix(QColor(255, 250, 225), QColor(255, 150, 70), s.warmth);
    // A low sun looks bigger: at full warmth the radius grows from 30 to 38 and the halo from 170
    // to 260, in units of a picture 1080 pixels high.
    const double radius = (30 + 8 * s.warmth) * u;
    const double haloR = (170 + 90 * s.warmth) * u;
    QRadialGradient halo(c, haloR);
    halo.setColorAt(0, alpha(rim, 0.9));
    halo.setColorAt(0.18, alpha(rim, 0.45));
    halo.setColorAt(0.45, alpha(rim, 0.12));
    halo.setColorAt(1, alpha(rim, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, haloR, haloR);
    QRadialGradient disk(c, radius);
    disk.setColorAt(0, QColor(255, 255, 250));
    disk.setColorAt(0.7, core);
    disk.setColorAt(1, mix(core, rim, 0.5));
    p.setBrush(disk);
    p.drawEllipse(c, radius, radius);
}

void paintMoon(QPainter &p, const Sky &s, double w, double h, double horizonY, double u)
{
    // Both conditions matter: the moon must be up and the sky dark enough. Near sunset and sunrise
    // the moon is close to the horizon, and its opacity follows night from there on.
    if (s.night < 0.15 || s.moonElevation < 0.02)
        return;
    const QPointF c(s.moonX * w, moonY(s, horizonY, h));
    const double r = 26 * u;
    const double a = s.night;
    QRadialGradient halo(c, r * 7);
    halo.setColorAt(0, alpha(QColor(220, 228, 255), 0.35 * a));
    halo.setColorAt(0.3, alpha(QColor(200, 210, 255), 0.10 * a));
    halo.setColorAt(1, alpha(QColor(200, 210, 255), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r * 7, r * 7);
    // The gradient starts up and to the left of the centre, so the opposite edge turns greyer and
    // the disk looks round.
    QRadialGradient disk(c + QPointF(-r * 0.3, -r * 0.3), r * 1.3);
    disk.setColorAt(0, alpha(QColor(252, 250, 238), a));
    disk.setColorAt(1, alpha(QColor(214, 214, 206), a));
    p.setBrush(disk);
    p.drawEllipse(c, r, r);
    // A few soft maria.
    const QPointF spots[] = {{-0.35, -0.2}, {0.25, -0.35}, {0.1, 0.3}, {-0.2, 0.35}};
    // Radii matching the spots by index, both measured in moon radii. The loop runs over four
    // entries and relies on both arrays having that many.
    const double sizes[] = {0.32, 0.22, 0.28, 0.16};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(alpha(QColor(170, 172, 170), 0.35 * a));
        p.drawEllipse(c + spots[i] * r, sizes[i] * r, sizes[i] * r * 0.85);
    }
}

void paintSky(QPainter &p, const Sky &s, double w, double h, double horizonY, quint32 seed)
{
    // One unit is a pixel in a picture 1080 pixels high. Multiplying lengths by it keeps strokes
    // and shapes in proportion at other sizes.
    const double u = h / 1080.0;
    paintSkyGradient(p, s, w, horizonY);
    // The number of stars follows the width, 420 at 1920 pixels and 840 at 3840, so wide pictures
    // do not look emptier. They come before the glow and the moon, which can then outshine them.
    paintStars(p, s, w, horizonY, u, seed, int(420 * w / 1920.0));
    paintSunGlow(p, s, w, h, horizonY);
    paintMoon(p, s, w, h, horizonY, u);
    paintSunDisk(p, s, w, h, horizonY, u);
}

// ---------------------------------------------------------------------------
// Land shapes.

// A rugged line through control points (x and y as fractions of the picture)
// by midpoint displacement.
QPolygonF fractalLine(const QList<QPointF> &controls, int depth, double roughness, quint32 seed, double w, double h)
{
    // The controls must not be empty. They keep their places, and each pass puts one new point
    // between two neighbours, so ten controls and depth 8 give 9 * 256 + 1 = 2305 points.
    // Coordinates stay fractions until the end, which makes the shape independent of the picture
    // size.
    Random rng(seed);
    QList<QPointF> pts = controls;
    for (int d = 0; d < depth; ++d) {
        QList<QPointF> next;
        next.reserve(pts.size() * 2);
        for (qsizetype i = 0; i + 1 < pts.size(); ++i) {
            const QPointF a = pts[i], b = pts[i + 1];
            const double dx = b.x() - a.x();
            // Only y is shifted, so x keeps rising along the line, as findPeaks and yOnLine need.
            // The shift is bound to the gap dx, which halves with each pass for evenly finer
            // detail: a gap of 0.12 at roughness 0.42 moves the middle by up to 0.05 of the
            // height.
            next << a << QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2 + rng.uniform(-1, 1) * dx * roughness);
        }
        next << pts.last();
        pts = next;
    }
    QPolygonF out;
    out.reserve(pts.size());
    for (const QPointF &pt : pts)
        out << QPointF(pt.x() * w, pt.y() * h);
    return out;
}

// The area below a line down to the bottom edge.
QPainterPath areaBelow(const QPolygonF &line, double bottom)
{
    // Needs at least one point in the line. The path starts and ends on the bottom edge, straight
    // below the two ends.
    QPainterPath path;
    path.moveTo(line.first().x(), bottom);
    for (const QPointF &pt : line)
        path.lineTo(pt);
    path.lineTo(line.last().x(), bottom);
    path.closeSubpath();
    return path;
}

// Peaks of a line: points higher (smaller y) than every point within
// `window` pixels on both sides and at least `prominence` above the lowest
// point between them and their neighbours.
QList<int> findPeaks(const QPolygonF &line, double window)
{
    // Walks outwards from each point until the window or the line ends, so points near an end are
    // judged by fewer neighbours. An equal height counts against a point on its right side and not
    // on its left, so a flat top yields its rightmost point instead of several peaks.
    QList<int> peaks;
    for (int i = 0; i < line.size(); ++i) {
        bool highest = true;
        for (int j = i - 1; j >= 0 && line[i].x() - line[j].x() <= window; --j) {
            if (line[j].y() < line[i].y()) {
                highest = false;
                break;
            }
        }
        for (int j = i + 1; highest && j < line.size() && line[j].x() - line[i].x() <= window; ++j) {
            if (line[j].y() <= line[i].y())
                highest = false;
        }
        if (highest)
            peaks << i;
    }
    return peaks;
}

// Chooses the outline and fill of a shadow face: a jagged wedge in one flat colour, or a curved
// shape that fades downwards.
enum class FaceStyle { mountain, dune };

// Faces of a ridge turned away from the light. From each peak the face runs
// along the ridge, on the side away from lightX, down to the next valley.
// Mountain faces then fall to `bottom` between a jagged gully under the
// valley and a jagged spur under the peak, which meet below; dune faces close with a curve
// from the valley back to the peak (the crescent of a slip face).
// forcedSide (+1 right, -1 left) names the face side instead of the light.
void paintShadowFaces(QPainter &p, const QPolygonF &line, double bottom, double lightX, const QColor &shadow,
                      double window, FaceStyle style, quint32 seed, int forcedSide = 0)
{
    // One generator serves the whole ridge, so the jitter of a face depends on the faces drawn
    // before it.
    Random rng(seed);
    const QList<int> peaks = findPeaks(line, window);
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    const auto jagged = [&rng](QPainterPath &path, QPointF from, QPointF to, double amount) {
        const int steps = 16;
        for (int j = 1; j <= steps; ++j) {
            const double t = double(j) / steps;
            // The last step has no jitter, so the edge ends exactly on its target and the next
            // edge can start there without a gap. Jitter moves points sideways, while the height
            // falls evenly.
            const double jitter = j == steps ? 0 : rng.uniform(-1, 1) * amount;
            path.lineTo(lerp(from.x(), to.x(), t) + jitter, lerp(from.y(), to.y(), t));
        }
    };
    for (int k = 0; k < peaks.size(); ++k) {
        const int pi = peaks[k];
        const QPointF peak = line[pi];
        // Light from the left of the peak puts the face on its right, and the other way round. The
        // choice is made per peak, so with the sun above the middle of a range the faces on both
        // halves point outwards.
        const int dir = forcedSide != 0 ? forcedSide : (lightX < peak.x() ? 1 : -1); // the shadow side
        // The search for a valley ends at the neighbouring peak or at the end of the line, so a
        // face does not climb over the next summit.
        const int limit =
            dir > 0 ? (k + 1 < peaks.size() ? peaks[k + 1] : int(line.size()) - 1) : (k > 0 ? peaks[k - 1] : 0);
        int valley = pi;
        for (int j = pi; j != limit; j += dir) {
            if (line[j].y() > line[valley].y())
                valley = j;
        }
        // Nothing lower lies on this side, for instance when the peak is the last point of the
        // line, so there is no face to draw.
        if (valley == pi)
            continue;
        const QPointF low = line[valley];
        QPainterPath face;
        face.moveTo(peak);
        // The end is one step past the valley so that the valley itself is included, in both
        // directions of travel.
        for (int j = pi; j != valley + dir; j += dir)
            face.lineTo(line[j]);
        // Keeps its sign, negative for a face on the left, so the same formulas below serve both
        // sides. For a peak at x = 700 and a valley at 800, the mountain foot sits at 750 and the
        // edges stray by up to 5 and 7 pixels.
        const double span = low.x() - peak.x();
        if (style == FaceStyle::mountain) {
            const QPointF foot(peak.x() + span * 0.5, bottom);
            jagged(face, low, foot, std::abs(span) * 0.05);
            jagged(face, foot, peak, std::abs(span) * 0.07);
        } else {
            // The trough runs down from the valley; the brink curves from
            // the peak down towards the viewer. The face fades downwards.
            face.quadTo(QPointF(low.x() - span * 0.05, lerp(low.y(), bottom, 0.5)),
                        QPointF(low.x() - span * 0.4, bottom));
            face.lineTo(peak.x() + span * 0.35, bottom);
            face.cubicTo(QPointF(peak.x() + span * 0.3, lerp(peak.y(), bottom, 0.45)),
                         QPointF(peak.x() + span * 0.02, lerp(peak.y(), bottom, 0.15)), peak);
            QLinearGradient fade(0, peak.y(), 0, bottom);
            fade.setColorAt(0, shadow);
            fade.setColorAt(0.35, shadow);
            // The final opacity is a tenth of the shadow's own, because alpha would otherwise
            // discard how translucent the colour came in.
            fade.setColorAt(1, alpha(shadow, shadow.alphaF() * 0.1));
            p.setBrush(fade);
        }
        face.closeSubpath();
        p.drawPath(face);
        // Dune faces have swapped the brush for a gradient tied to their own peak; this puts the
        // flat colour back before the next one.
        p.setBrush(shadow);
    }
}

// Fades a land layer into mist or haze from `top` (none) to `bottom` (full)
// and below.
void paintHazeBelow(QPainter &p, const QPainterPath &area, double top, double bottom, const QColor &haze, double amount)
{
    // The clip keeps the haze on this layer, so the sky above the ridge stays clear; restoring
    // lifts it again for later layers.
    p.save();
    p.setClipPath(area);
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, alpha(haze, 0));
    g.setColorAt(1, alpha(haze, amount));
    // The width and height come from the paint device, so the painter must be free of moves and
    // scaling here. Below the end of the gradient its last colour carries on, which gives the full
    // amount.
    p.fillRect(QRectF(0, top, p.device()->width(), p.device()->height() - top), g);
    p.restore();
}

// A spruce silhouette: a trunk and whorls of drooping branches that widen
// towards the ground.
void paintPine(QPainter &p, double x, double baseY, double height, const QColor &colour, quint32 seed = 1)
{
    Random rng(seed);
    const double width = height * rng.uniform(0.30, 0.38);
    const double trunkH = height * 0.07, trunkW = std::max(0.6, height * 0.018);
    const double crownBottom = baseY - trunkH;
    const double top = baseY - height;
    // Taller trees get more whorls, within limits: 52 pixels give 7, anything under 35 gets 4, and
    // from 84 on there are 12. Tiny trees thus keep their shape and large ones stay cheap to draw.
    const int whorls = std::clamp(int(height / 7), 4, 12);
    const double step = (crownBottom - top) / whorls;
    QPolygonF left, right;
    for (int i = 1; i <= whorls; ++i) {
        const double t = double(i) / whorls;
        const double y = lerp(top, crownBottom, t);
        // Left and right reach are drawn separately, which makes the tree slightly lopsided, and
        // both grow almost evenly towards the ground.
        const double outerL = width / 2 * std::pow(t, 0.9) * rng.uniform(0.82, 1.12);
        const double outerR = width / 2 * std::pow(t, 0.9) * rng.uniform(0.82, 1.12);
        // Two points make one branch: a notch close to the trunk and a tip further out and lower
        // down. The step back in to the next notch gives the toothed edge.
        left << QPointF(x - outerL * 0.42, y - step * 0.55) << QPointF(x - outerL, y);
        right << QPointF(x + outerR * 0.42, y - step * 0.55) << QPointF(x + outerR, y);
    }
    QPolygonF tree;
    tree << QPointF(x, top);
    tree << left;
    tree << QPointF(x - trunkW, crownBottom) << QPointF(x - trunkW, baseY) << QPointF(x + trunkW, baseY)
         << QPointF(x + trunkW, crownBottom);
    // The left side was listed from the top down, so the right side is added from the bottom up.
    // The outline then goes round the tree once without crossing itself.
    for (qsizetype i = right.size() - 1; i >= 0; --i)
        tree << right[i];
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tree);
}

// A row of pines standing on a line.
void paintPineRow(QPainter &p, double x0, double x1, const std::function<double(double)> &groundAt, double minH,
                  double maxH, double spacing, const QColor &colour, quint32 seed)
{
    Random rng(seed);
    // Steps vary from 0.35 to 1.2 times the spacing, so some trees overlap and others leave gaps.
    // The spacing must be above zero, or the loop would not advance.
    for (double x = x0; x < x1; x += spacing * rng.uniform(0.35, 1.2)) {
        // A slow wave along x scales the height by 0.5 to 1.0, which makes the trees rise and fall
        // in groups instead of at random alone.
        const double h = rng.uniform(minH, maxH) * (0.75 + 0.25 * std::sin(x * 0.011 + seed));
        // Trees are sunk by up to 12 percent of their height, which breaks up the row and hides
        // gaps under the trunks. The seed is built from the position, so neighbours get different
        // shapes.
        paintPine(p, x, groundAt(x) + rng.uniform(0, h * 0.12), h, colour,
                  quint32(std::lround(std::abs(x) * 7919.0)) ^ seed);
    }
}

// Needs a line with at least one point and rising x. Beyond either end the height of that end is
// used, so callers may place things slightly outside the picture.
double yOnLine(const QPolygonF &line, double x)
{
    if (x <= line.first().x())
        return line.first().y();
    for (int i = 1; i < line.size(); ++i) {
        if (line[i].x() >= x) {
            // The small minimum avoids a division by zero between two points with the same x.
            // Between (100, 400) and (110, 420), x = 104 gives t = 0.4 and y = 408.
            const double t = (x - line[i - 1].x()) / std::max(1e-9, line[i].x() - line[i - 1].x());
            return lerp(line[i - 1].y(), line[i].y(), t);
        }
    }
    return line.last().y();
}

// A soft horizontal band of mist.
void paintMistBand(QPainter &p, double w, double centreY, double thickness, const QColor &colour, double amount,
                   quint32 seed)
{
    // At hours without mist the amount is close to zero, and the whole band is skipped.
    if (amount <= 0.01)
        return;
    QLinearGradient g(0, centreY - thickness, 0, centreY + thickness);
    g.setColorAt(0, alpha(colour, 0));
    g.setColorAt(0.5, alpha(colour, amount));
    g.setColorAt(1, alpha(colour, 0));
    p.fillRect(QRectF(0, centreY - thickness, w, thickness * 2), g);
    Random rng(seed);
    p.setPen(Qt::NoPen);
    // Soft blobs on top of the even band make its density uneven, so it does not look like a
    // straight stripe.
    for (int i = 0; i < 14; ++i) {
        const QPointF c(rng.uniform(0, w), centreY + rng.uniform(-0.4, 0.4) * thickness);
        const double rx = rng.uniform(0.08, 0.2) * w, ry = thickness * rng.uniform(0.3, 0.7);
        p.save();
        p.translate(c);
        // Widens a circle of radius ry into an ellipse of rx by ry, so the gradient fades out at
        // the edge in both directions.
        p.scale(rx / ry, 1);
        QRadialGradient blob(QPointF(0, 0), ry);
        blob.setColorAt(0, alpha(colour, amount * 0.6));
        blob.setColorAt(1, alpha(colour, 0));
        p.setBrush(blob);
        p.drawEllipse(QPointF(0, 0), ry, ry);
        p.restore();
    }
}

// Water below `shoreY`: the picture above, mirrored, softened and rippled,
// under a tint that deepens towards the bottom.
void paintReflection(QImage &image, int shoreY, const QColor &deepTint, double tintNear, double tintFar,
                     double rippleAmp, quint32 seed)
{
    const int w = image.width();
    // No more rows can be mirrored than exist above the shore. If the water is deeper than that,
    // the remaining rows get the tint without a reflection; with no rows at all, nothing is
    // painted.
    const int reflH = std::min(image.height() - shoreY, shoreY);
    if (reflH <= 0)
        return;
    // Takes the strip directly above the shore and turns it over, so row 0 is the one nearest the
    // water's edge. It is a copy, which matters because the image itself is painted on below.
    const QImage mirrored = image.copy(0, shoreY - reflH, w, reflH).mirrored(false, true);
    // Shrinking and enlarging again blurs the picture cheaply, much more in height than in width,
    // as ripples smear a reflection.
    const QImage soft = mirrored.scaled(w / 3, std::max(1, reflH / 10), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .scaled(w, reflH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Random rng(seed);
    QPainter p(&image);
    const double u = image.height() / 1080.0;
    for (int r = 0; r < reflH; ++r) {
        const double dist = double(r) / reflH;
        // Rows slide sideways by a wave whose rhythm is itself disturbed by a slower one, so no
        // regular pattern shows. The reach grows towards the viewer: an amplitude of 1.6 gives
        // about 0.5 pixels at the shore and 4.5 at the bottom, at height 1080.
        const double shift = (rippleAmp * u) * (0.3 + 2.5 * dist) * std::sin(r * 0.9 + std::sin(r * 0.13) * 3.0);
        p.setOpacity(1.0);
        p.drawImage(QPointF(shift, shoreY + r), mirrored, QRectF(0, r, w, 1));
        // The blurred copy goes over the sharp one, at 35 percent near the shore and fully opaque
        // from about 59 percent of the way down, so detail is lost with distance from the shore.
        p.setOpacity(std::min(1.0, 0.35 + dist * 1.1));
        p.drawImage(QPointF(shift * 0.5, shoreY + r), soft, QRectF(0, r, w, 1));
    }
    p.setOpacity(1.0);
    QLinearGradient tint(0, shoreY, 0, image.height());
    tint.setColorAt(0, alpha(deepTint, tintNear));
    tint.setColorAt(1, alpha(deepTint, tintFar));
    p.fillRect(QRect(0, shoreY, w, image.height() - shoreY), tint);
    // Thin bright ripple lines.
    for (int i = 0; i < 160; ++i) {
        const double y = shoreY + std::pow(rng.unit(), 0.8) * (image.height() - shoreY);
        const double len = rng.uniform(20, 140) * u * (0.4 + (y - shoreY) / reflH);
        const double x = rng.uniform(-len, w);
        // Lines keep a width of at least one pixel, so they do not fade away in small pictures.
        p.setPen(QPen(alpha(QColor(255, 255, 255), rng.uniform(0.03, 0.08)), std::max(1.0, u)));
        p.drawLine(QPointF(x, y), QPointF(x + len, y));
    }
}

// Short sparkles on water under the sun or the moon.
void paintGlitter(QPainter &p, double x, double top, double bottom, const QColor &colour, double strength, double u,
                  quint32 seed)
{
    if (strength <= 0.02)
        return;
    Random rng(seed);
    for (int i = 0; i < 420; ++i) {
        // Pulls the sparkles towards the far end of the water, where they also lie closest
        // together.
        const double t = std::pow(rng.unit(), 1.2);
        const double y = lerp(top, bottom, t);
        // The trail widens from 14 units at the top to 274 at the bottom, like the path of light
        // seen on real water.
        const double spread = (14 + 260 * t) * u;
        const double cx = x + rng.gauss() * spread;
        const double len = rng.uniform(4, 26) * u * (0.4 + t);
        p.setPen(QPen(alpha(colour, strength * rng.uniform(0.25, 0.9) * (1.0 - 0.5 * t)), std::max(1.0, 1.6 * u)));
        p.drawLine(QPointF(cx - len / 2, y), QPointF(cx + len / 2, y));
    }
}

QImage newCanvas(QSize size)
{
    // A new QImage holds undefined pixels, so it is filled before use. The format has no
    // transparency, and the finished picture is opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------

QImage alpineLake(QSize size, double hour)
{
    // Painted in three stages: everything above the shore, then its reflection, then what lies on
    // or in front of the water. The order decides what is mirrored.
    QImage image = newCanvas(size);
    const double w = size.width(), h = size.height(), u = h / 1080.0;
    const Sky s = skyAt(hour);
    const double shoreY = h * 0.655;
    {
        // This painter lives in its own block because it has to finish before paintReflection
        // opens another one on the same image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paintSky(p, s, w, h, shoreY, 11);

        // Far range: tall snow peaks, hazy.
        const QPolygonF far = fractalLine({{-0.02, 0.50},
                                           {0.10, 0.36},
                                           {0.22, 0.42},
                                           {0.36, 0.19},
                                           {0.47, 0.33},
                                           {0.58, 0.27},
                                           {0.70, 0.39},
                                           {0.83, 0.24},
                                           {0.94, 0.37},
                                           {1.02, 0.33}},
                                          8, 0.42, 7, w, h);
        // Reaches two pixels below the shore, where the reflection begins, so no bare canvas shows
        // between them.
        const QPainterPath farArea = areaBelow(far, shoreY + 2);
        const QColor rock(118, 128, 150);
        p.fillPath(farArea, hazed(lit(rock, s), s, 0.28));
        // Snow above the snow line.
        {
            Random rng(5);
            QPolygonF top = far, bottom;
            for (const QPointF &pt : far) {
                // The snow line wavers with two waves, one long and one short, by up to 0.042 of
                // the height around 0.335. Points of the ridge below it get depth 0, so the snow
                // shrinks to nothing there.
                const double snowLine = h * (0.335 + 0.03 * std::sin(pt.x() * 0.013) + 0.012 * std::sin(pt.x() * 0.07));
                // At height 1080 a peak at y = 205 lies about 157 above a snow line at 362, and
                // the cap of 13 percent limits the snow to 140. High peaks therefore show rock
                // under their caps.
                const double depth = std::clamp(snowLine - pt.y(), 0.0, h * 0.13);
                bottom << QPointF(pt.x(), pt.y() + depth * (0.85 + 0.15 * rng.unit()));
            }
            QPainterPath snow;
            snow.moveTo(top.first());
            for (const QPointF &pt : top)
                snow.lineTo(pt);
            // Follows the lower edge backwards so that it joins the ridge line into one closed
            // outline.
            for (qsizetype i = bottom.size() - 1; i >= 0; --i)
                snow.lineTo(bottom[i]);
            snow.closeSubpath();
            p.fillPath(snow, hazed(lit(QColor(244, 246, 250), s), s, 0.18));
        }
        // Shadows come after the snow so that they darken snow and rock alike, and before the
        // haze, which then softens all of it near the shore.
        paintShadowFaces(p, far, shoreY + 2, s.sunX * w, alpha(inShadow(QColor(96, 110, 150), s, 0.45), 0.62),
                         w * 0.035, FaceStyle::mountain, 3);
        paintHazeBelow(p, farArea, h * 0.30, shoreY, hazed(s.horizon, s, 0.3), 0.85);

        // Near range: forested, darker.
        const QPolygonF nearLine = fractalLine({{-0.02, 0.50},
                                                {0.08, 0.47},
                                                {0.18, 0.55},
                                                {0.30, 0.52},
                                                {0.42, 0.60},
                                                {0.55, 0.585},
                                                {0.68, 0.55},
                                                {0.80, 0.46},
                                                {0.90, 0.50},
                                                {1.02, 0.47}},
                                               7, 0.30, 21, w, h);
        const QPainterPath nearArea = areaBelow(nearLine, shoreY + 2);
        const QColor forest(52, 84, 66);
        p.fillPath(nearArea, hazed(lit(forest, s), s, 0.22));
        paintShadowFaces(p, nearLine, shoreY + 2, s.sunX * w, alpha(inShadow(QColor(40, 64, 60), s, 0.5), 0.55),
                         w * 0.05, FaceStyle::mountain, 9);
        paintPineRow(
            p, 0, w, [&](double x) { return yOnLine(nearLine, x) + 6 * u; }, 14 * u, 26 * u, 9 * u,
            hazed(lit(QColor(40, 66, 52), s), s, 0.2), 31);
        paintHazeBelow(p, nearArea, h * 0.50, shoreY, hazed(s.horizon, s, 0.2), 0.55);

        // Pines on the shore.
        const auto shore = [&](double x) { return shoreY + 1 + 3 * u * std::sin(x * 0.01); };
        // The row starts and ends outside the picture, so trees cut by the edges are present too.
        // Being painted before the lake, these pines appear in the reflection.
        paintPineRow(p, -10, w + 10, shore, 22 * u, 52 * u, 12 * u, lit(QColor(26, 48, 38), s), 41);
    }

    // The lake.
    const QColor deep = mix(mix(QColor(20, 50, 70), s.zenith, 0.35), QColor(6, 10, 24), s.night * 0.7);
    // Has to run once the far shore is complete and before the foreground, since it copies the
    // pixels above the water. At height 1080 the water starts at row 709 and mirrors the 371 rows
    // above it.
    paintReflection(image, int(shoreY) + 2, deep, 0.25, 0.62, 1.6, 51);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The sparkle lingers slightly past sunset, down to elevation -0.03, while the sky near
        // the horizon is still bright.
        if (s.elevation > -0.03) {
            paintGlitter(p, s.sunX * w, shoreY + 4, h, mix(QColor(255, 250, 230), QColor(255, 180, 110), s.warmth),
                         0.55 + 0.3 * s.warmth, u, 61);
        }
        if (s.night > 0.3 && s.moonElevation > 0.02)
            paintGlitter(p, s.moonX * w, shoreY + 4, h, QColor(220, 226, 255), 0.45 * s.night, u, 62);

        // Morning mist over the water.
        const double mist = std::exp(-std::pow((hour - 6.5) / 1.6, 2.0));
        paintMistBand(p, w, shoreY - 6 * u, 46 * u, mix(s.horizon, QColor(255, 255, 255), 0.5), 0.45 * mist, 71);

        // Foreground: a grassy bank with boulders, lower left.
        QPainterPath bank;
        // The outline begins and ends beyond the picture's edges, so the sides of the bank stay
        // out of sight.
        bank.moveTo(-10, h * 0.83);
        bank.cubicTo(w * 0.10, h * 0.82, w * 0.20, h * 0.88, w * 0.34, h + 10);
        bank.lineTo(-10, h + 10);
        bank.closeSubpath();
        const QColor grass(74, 104, 54);
        QLinearGradient bankFill(0, h * 0.82, 0, h);
        bankFill.setColorAt(0, lit(grass, s));
        bankFill.setColorAt(1, lit(scaled(grass, 0.55), s));
        p.fillPath(bank, bankFill);
        {
            // Tufts of grass along the bank's edge.
            Random rng(72);
            for (int i = 0; i < 420; ++i) {
                const double t = rng.unit();
                const QPointF base(lerp(-10, w * 0.33, t), 0);
                // The bank's upper edge, roughly.
                const double edge = h * (0.83 + 0.17 * std::pow(t, 2.2)) + rng.uniform(0, 30) * u;
                const double len = rng.uniform(8, 26) * u;
                const double lean = rng.uniform(-6, 6) * u;
                QPainterPath blade;
                blade.moveTo(base.x(), edge);
                blade.quadTo(base.x() + lean * 0.3, edge - len * 0.6, base.x() + lean, edge - len);
                p.strokePath(blade, QPen(lit(mix(grass, QColor(150, 160, 80), rng.uniform(0, 0.5)), s),
                                         rng.uniform(1.0, 2.2) * u, Qt::SolidLine, Qt::RoundCap));
            }
        }
        const QRectF boulders[] = {{w * 0.17, h * 0.855, w * 0.07, h * 0.05},
                                   {w * 0.225, h * 0.885, w * 0.045, h * 0.03},
                                   {w * 0.035, h * 0.80, w * 0.05, h * 0.04}};
        for (const QRectF &b : boulders) {
            QPainterPath stone;
            stone.moveTo(b.left(), b.bottom());
            stone.cubicTo(b.left(), b.top() + b.height() * 0.2, b.left() + b.width() * 0.3, b.top(), b.center().x(),
                          b.top());
            stone.cubicTo(b.right() - b.width() * 0.15, b.top(), b.right(), b.top() + b.height() * 0.4, b.right(),
                          b.bottom());
            stone.closeSubpath();
            QLinearGradient stoneFill(b.left(), b.top(), b.right(), b.bottom());
            // Decides which end of the gradient gets the lit colour. At 9 the sun is at 0.28 of
            // the width, so the left sides of the stones are bright.
            const bool sunLeft = s.sunX < 0.5;
            stoneFill.setColorAt(sunLeft ? 0 : 1, lit(QColor(150, 150, 140), s));
            stoneFill.setColorAt(sunLeft ? 1 : 0, inShadow(QColor(120, 120, 115), s));
            p.fillPath(stone, stoneFill);
        }
        // Tall pines framing the right edge.
        const auto rightBank = [&](double x) { return h * 0.99 - (x - w * 0.86) * 0.25; };
        QPainterPath bankRight;
        bankRight.moveTo(w * 0.80, h + 10);
        bankRight.cubicTo(w * 0.86, h * 0.93, w * 0.93, h * 0.90, w + 10, h * 0.88);
        bankRight.lineTo(w + 10, h + 10);
        bankRight.closeSubpath();
        p.fillPath(bankRight, lit(scaled(grass, 0.6), s));
        // These three pines share the default seed and so the same proportions; height and colour
        // set them apart. They go in last because they stand nearest to the viewer.
        paintPine(p, w * 0.93, rightBank(w * 0.93), h * 0.52, lit(QColor(20, 38, 30), s));
        paintPine(p, w * 0.975, rightBank(w * 0.975), h * 0.64, lit(QColor(18, 34, 28), s));
        paintPine(p, w * 0.885, rightBank(w * 0.885), h * 0.30, lit(QColor(24, 42, 33), s));
    }
    return image;
}

// ---------------------------------------------------------------------------

namespace {

// One dune in a row. A centre close to or beyond 1 is allowed and shows mainly the slope facing
// the wind, with the crest at or past the right edge.
struct Dune
{
    double centre;   // x of the crest, fraction of the width
    double height;   // fraction of the picture height
    double windward; // width of the gentle side (left), fraction of the width
    double lee;      // width of the steep side (right)
};

QPolygonF duneLine(const QList<Dune> &dunes, double baseY, double w, double h, double wobble, quint32 seed)
{
    Random rng(seed);
    const double p1 = rng.uniform(0, 6), p2 = rng.uniform(0, 6);
    QPolygonF line;
    // Samples every three pixels and a little past both sides, so the fill has no visible ends.
    for (double x = -4; x <= w + 4; x += 3) {
        double best = 0;
        for (const Dune &d : dunes) {
            // The windward side is rounded at the crest, while the lee side falls away at once,
            // which gives the sharp ridge. For a dune at 0.40 with height 0.24 and windward width
            // 0.55, the point at 0.20 has v of about 0.82 and so a height of about 0.20.
            const double t = x / w - d.centre;
            double v = 0;
            if (t <= 0 && t > -d.windward)
                v = 1.0 - std::pow(-t / d.windward, 1.7);
            else if (t > 0 && t < d.lee)
                v = std::pow(1.0 - t / d.lee, 1.25);
            // The highest dune wins instead of adding up, so neighbours meet in a crease and no
            // crest grows beyond its given height.
            best = std::max(best, v * d.height);
        }
        const double undulation = wobble * (std::sin(x / w * 9.0 + p1) + 0.5 * std::sin(x / w * 23.0 + p2));
        line << QPointF(x, baseY - (best + undulation) * h);
    }
    return line;
}

void paintMilkyWay(QPainter &p, const Sky &s, double w, double horizonY, double u, quint32 seed)
{
    if (s.night < 0.5)
        return;
    // Stretches the darker half of the night range to 0 to 1, so the band fades in from nothing
    // when the check above first lets it through.
    const double a = (s.night - 0.5) * 2.0;
    Random rng(seed);
    // The band rises from just under the horizon at the lower left to a point above the top edge,
    // so neither end shows.
    const QPointF from(w * 0.05, horizonY * 1.02), to(w * 0.80, -horizonY * 0.1);
    const QPointF dir = to - from;
    const double len = std::hypot(dir.x(), dir.y());
    // Unit vector across the band. Multiplied by a normal draw it scatters things around the
    // middle line, densest in the centre.
    const QPointF normal(-dir.y() / len, dir.x() / len);
    p.setPen(Qt::NoPen);
    // Soft glow clouds along the band.
    for (int i = 0; i < 26; ++i) {
        const double t = rng.unit();
        const QPointF c = from + dir * t + normal * rng.gauss() * 40 * u;
        const double r = rng.uniform(60, 150) * u;
        QRadialGradient g(c, r);
        const QColor tint = rng.unit() < 0.3 ? QColor(230, 200, 255) : QColor(210, 220, 255);
        g.setColorAt(0, alpha(tint, 0.07 * a));
        g.setColorAt(1, alpha(tint, 0));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
    // Dense faint stars.
    for (int i = 0; i < 2600; ++i) {
        const double t = rng.unit();
        const QPointF c = from + dir * t + normal * rng.gauss() * 55 * u;
        if (c.y() > horizonY)
            continue;
        p.setBrush(alpha(QColor(240, 240, 255), a * rng.uniform(0.15, 0.6)));
        const double r = rng.uniform(0.4, 1.1) * u;
        p.drawEllipse(c, r, r);
    }
    // A darker dust lane down the middle.
    for (int i = 0; i < 18; ++i) {
        const double t = rng.uniform(0.1, 0.9);
        const QPointF c = from + dir * t + normal * rng.gauss() * 8 * u;
        const double r = rng.uniform(25, 60) * u;
        QRadialGradient g(c, r);
        // The lane uses the colour of the sky itself, so it dims the glow and stars painted before
        // it and looks like a gap in them.
        g.setColorAt(0, alpha(s.zenith, 0.25 * a));
        g.setColorAt(1, alpha(s.zenith, 0));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

// One row of dunes. The wind comes from the left, so every dune has a gentle
// windward slope on the left and a steep slip face on the right. With the
// light from the left the slip faces lie in shadow; with the light from the
// right they shine while the windward slopes fall into shade.
void paintDuneLayer(QPainter &p, const QPolygonF &line, double faceBottom, const Sky &s, const QColor &sand,
                    double haze, double w, double h, bool ripples, quint32 seed)
{
    const double bottom = h + 2;
    const QPainterPath area = areaBelow(line, bottom);
    // The moon takes over as the light once the sun is at or below -0.1. At 18:30 the sun is at
    // -0.13 and the moon at about 0.10 of the width, so the light comes from the left again after
    // an evening of light from the right.
    const double lightX = s.elevation > -0.1 ? s.sunX : s.moonX;
    const bool lightFromLeft = lightX < 0.5;
    // A low sun models the dunes more strongly than a high one: 0.55 at noon, about 0.76 at
    // elevation 0.3 and 0.35 at night.
    const double contrast = 0.35 + 0.5 * s.daylight * (1.0 - 0.6 * std::max(0.0, s.elevation));
    const QColor litSand = hazed(lit(sand, s), s, haze);
    // Shade is a redder, darker sand with some sky colour in it. Haze is applied last, to this and
    // the other tones alike, so the contrast of distant rows shrinks as a whole.
    const QColor shade = hazed(mix(lit(scaled(mix(sand, QColor(176, 96, 72), 0.5), 0.62), s), s.zenith, 0.12), s, haze);
    const QColor highlight = hazed(lit(mix(sand, QColor(255, 226, 170), 0.35), s), s, haze);
    const QColor windward = lightFromLeft ? litSand : mix(litSand, shade, contrast * 0.8);
    // The gradient starts at the highest crest of the row, so lower parts of the line already
    // begin a little darker.
    QLinearGradient fill(0, line.boundingRect().top(), 0, bottom);
    fill.setColorAt(0, windward);
    fill.setColorAt(1, mix(windward, shade, 0.3));
    p.fillPath(area, fill);
    if (ripples) {
        // Wind ripples: faint lines that follow the crest.
        p.save();
        p.setClipPath(area);
        Random rng(seed);
        const double u = h / 1080.0;
        for (int j = 1; j < 30; ++j) {
            // The gaps widen towards the viewer: the first ripple lies 9.5 units under the crest
            // and the last one about 715. The clip removes those that leave the picture.
            const double drop = j * 9.0 * u * (1.0 + j * 0.06);
            const double phase = rng.uniform(0, 6);
            QPainterPath ripple;
            bool first = true;
            for (const QPointF &pt : line) {
                const QPointF q(pt.x(), pt.y() + drop + 3 * u * std::sin(pt.x() * 0.02 + phase));
                if (first)
                    ripple.moveTo(q);
                else
                    ripple.lineTo(q);
                first = false;
            }
            p.strokePath(ripple, QPen(alpha(scaled(windward, 0.85), 0.2), 1.2 * u));
        }
        p.restore();
    }
    // The slip face is translucent in both cases, so the sand beneath shows through; it is dark
    // against light from the left and bright when light falls on it.
    const QColor face = lightFromLeft ? alpha(shade, 0.45 + 0.45 * contrast) : alpha(highlight, 0.5 + 0.4 * contrast);
    // The forced side keeps slip faces on the right whatever the light does, because the wind
    // shapes them; the light position passed here then has no effect.
    paintShadowFaces(p, line, faceBottom, lightX * w, face, w * 0.06, FaceStyle::dune, seed + 1, +1);
}

} // namespace

// Lays four rows of dunes over far mesas. Rows come nearer as their base moves down the picture,
// with taller dunes and less haze, and the two nearest ones have ripples.
QImage dunes(QSize size, double hour)
{
    QImage image = newCanvas(size);
    const double w = size.width(), h = size.height(), u = h / 1080.0;
    const Sky s = skyAt(hour);
    const double horizonY = h * 0.63;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, s, w, h, horizonY, 12);
    paintMilkyWay(p, s, w, horizonY, u, 13);
    const QColor sand(236, 176, 104);

    // Mesas far away.
    const QPolygonF mesas = fractalLine({{-0.02, 0.625},
                                         {0.08, 0.60},
                                         {0.10, 0.575},
                                         {0.19, 0.572},
                                         {0.21, 0.605},
                                         {0.62, 0.615},
                                         {0.66, 0.585},
                                         {0.74, 0.58},
                                         {0.77, 0.61},
                                         {1.02, 0.62}},
                                        5, 0.08, 17, w, h);
    // Filled down to the bottom edge, so whatever the dune rows leave open shows distant ground
    // and not bare canvas.
    p.fillPath(areaBelow(mesas, h), hazed(lit(QColor(190, 120, 90), s), s, 0.6));

    struct Layer
    {
        QList<Dune> dunes;
        // The base is measured from the top as a fraction of the height, so 1.03 puts the foot of
        // the nearest row below the picture. The wobble is a fraction of the height as well, and
        // haze runs from 0 to 1.
        double base, wobble, haze;
        bool ripples;
    };
    const Layer layers[] = {
        {{{0.15, 0.03, 0.2, 0.1}, {0.45, 0.04, 0.25, 0.12}, {0.8, 0.035, 0.22, 0.1}}, 0.655, 0.003, 0.35, false},
        {{{0.05, 0.07, 0.25, 0.12}, {0.38, 0.09, 0.3, 0.14}, {0.70, 0.075, 0.26, 0.12}, {1.0, 0.08, 0.25, 0.15}},
         0.74,
         0.004,
         0.18,
         false},
        {{{0.22, 0.14, 0.35, 0.17}, {0.62, 0.16, 0.32, 0.2}, {0.98, 0.12, 0.3, 0.16}}, 0.86, 0.005, 0.06, true},
        {{{0.40, 0.24, 0.55, 0.32}, {1.05, 0.2, 0.3, 0.2}}, 1.03, 0.006, 0.0, true},
    };
    for (int i = 0; i < int(std::size(layers)); ++i) {
        const Layer &layer = layers[i];
        // Rows get different seeds, or their undulations would run in parallel.
        const QPolygonF line = duneLine(layer.dunes, h * layer.base, w, h, layer.wobble, quint32(i + 1));
        paintDuneLayer(p, line, h * (layer.base + 0.16), s, sand, layer.haze, w, h, layer.ripples,
                       quint32(101 + 10 * i));
    }
    // The painter has to let go of the image here, because local objects are destroyed only after
    // the return value has been made.
    p.end();
    return image;
}

// ---------------------------------------------------------------------------

QImage coast(QSize size, double hour)
{
    QImage image = newCanvas(size);
    const double w = size.width(), h = size.height(), u = h / 1080.0;
    const Sky s = skyAt(hour);
    const double horizonY = h * 0.56;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, s, w, h, horizonY, 14);

    // Soft clouds by day.
    if (s.daylight > 0.1) {
        // The clouds have their own generator, so leaving them out at night does not change the
        // waves or rocks that follow.
        Random rng(15);
        p.setPen(Qt::NoPen);
        for (int c = 0; c < 7; ++c) {
            // Centres stay within the left 60 percent of the width, which keeps most of the cloud
            // clear of the lighthouse.
            const QPointF centre(rng.uniform(0.02, 0.6) * w, rng.uniform(0.12, 0.42) * h);
            for (int i = 0; i < 9; ++i) {
                const QPointF q = centre + QPointF(rng.gauss() * 70 * u, rng.gauss() * 10 * u);
                const double r = rng.uniform(30, 60) * u;
                p.save();
                p.translate(q);
                // Flattens the puffs. Nine overlapping ones add up to a denser middle and ragged,
                // soft edges.
                p.scale(2.6, 1.0);
                QRadialGradient g(QPointF(0, 0), r);
                g.setColorAt(0, alpha(QColor(255, 255, 255), 0.32 * s.daylight));
                g.setColorAt(1, alpha(QColor(255, 255, 255), 0));
                p.setBrush(g);
                p.drawEllipse(QPointF(0, 0), r, r);
                p.restore();
            }
        }
    }

    // The sea.
    const QColor seaDay(28, 96, 140), seaDeep(14, 52, 96);
    QLinearGradient sea(0, horizonY, 0, h);
    // Blending almost half of the horizon colour into the farthest water softens the line between
    // sea and sky.
    sea.setColorAt(0, mix(lit(seaDay, s), s.horizon, 0.45));
    sea.setColorAt(0.25, lit(seaDay, s));
    sea.setColorAt(1, lit(seaDeep, s));
    p.fillRect(QRectF(0, horizonY, w, h - horizonY), sea);
    // An island on the horizon.
    const QPolygonF island =
        fractalLine({{0.08, 0.562}, {0.12, 0.548}, {0.17, 0.542}, {0.23, 0.552}, {0.27, 0.562}}, 5, 0.2, 19, w, h);
    p.fillPath(areaBelow(island, horizonY + 1), hazed(lit(QColor(70, 100, 110), s), s, 0.55));
    // Glitter under the sun or the moon.
    if (s.elevation > 0)
        paintGlitter(p, s.sunX * w, horizonY + 2, h, QColor(255, 252, 235), 0.5 + 0.3 * s.warmth, u, 63);
    if (s.night > 0.3 && s.moonElevation > 0.02)
        paintGlitter(p, s.moonX * w, horizonY + 2, h, QColor(225, 230, 255), 0.6 * s.night, u, 64);
    // Waves: short strokes, longer and further apart towards the front.
    {
        Random rng(65);
        for (int i = 0; i < 900; ++i) {
            // Crowds strokes towards the horizon, where waves look closer together: a draw of 0.5
            // ends up a third of the way down. The same value then drives their length, width and
            // opacity.
            const double t = std::pow(rng.unit(), 1.6);
            const double y = lerp(horizonY + 3, h, t);
            const double len = (6 + 90 * t) * u * rng.uniform(0.5, 1.3);
            const double x = rng.uniform(-len, w);
            p.setPen(QPen(alpha(lit(QColor(235, 245, 250), s), (0.10 + 0.2 * t) * rng.uniform(0.4, 1.0)),
                          std::max(1.0, (0.8 + 2.2 * t) * u)));
            QPainterPath crest;
            crest.moveTo(x, y);
            crest.quadTo(x + len / 2, y - (1 + 3 * t) * u, x + len, y);
            p.drawPath(crest);
        }
    }

    // The headland on the right: a grassy top, a cliff face down to the
    // water line, foam at its foot.
    const QPolygonF cliffTop = fractalLine(
        {{0.585, 0.625}, {0.60, 0.52}, {0.635, 0.47}, {0.70, 0.445}, {0.80, 0.435}, {0.90, 0.445}, {1.02, 0.44}}, 6,
        0.10, 23, w, h);
    // The foot of the cliff runs from 0.625 of the height, where the cliff line starts, down to
    // 0.71 at the right edge. Both lines share that first point, so the headland tapers to a tip
    // in the sea.
    const auto waterLine = [&](double x) { return h * (0.625 + 0.085 * clamp01((x - w * 0.585) / (w * 0.415))); };
    QPainterPath headland;
    headland.moveTo(cliffTop.first());
    for (const QPointF &pt : cliffTop)
        headland.lineTo(pt);
    for (int i = 0; i <= 40; ++i) {
        // Goes back from right to left to close the outline begun along the top. Odd and even
        // steps are pushed down and up in turn, which makes the water's edge uneven.
        const double x = w * 1.02 - i * (w * 1.02 - cliffTop.first().x()) / 40;
        headland.lineTo(x, waterLine(x) + (i % 2 ? 3 : -2) * u);
    }
    headland.closeSubpath();
    const QColor rock(168, 138, 108);
    // The limit lies right of the middle, so the cliff and the tower stay lit on their left side
    // until about 13:38, when the sun passes 0.62 of the width.
    const bool sunLeft = s.sunX < 0.62;
    {
        QLinearGradient rockFill(0, h * 0.43, 0, h * 0.72);
        const QColor face = sunLeft ? lit(rock, s) : inShadow(rock, s, 0.35);
        rockFill.setColorAt(0, face);
        rockFill.setColorAt(1, mix(face, inShadow(rock, s, 0.6), 0.7));
        p.fillPath(headland, rockFill);
        p.save();
        // Bands and cracks are drawn with simple shapes that overshoot the rock; the clip trims
        // them to its outline.
        p.setClipPath(headland);
        // Strata: faint bands of lighter and darker rock, and a few cracks.
        Random rng(24);
        for (int i = 0; i < 14; ++i) {
            // Fourteen bands step down from 0.455 to about 0.70 of the height, covering the face
            // from its top to the water. The slight slope added further along tilts them all the
            // same way.
            const double y = h * (0.455 + i * 0.019) + rng.uniform(-3, 3) * u;
            QPainterPath band;
            band.moveTo(w * 0.55, y);
            for (int k = 1; k <= 12; ++k)
                band.lineTo(w * (0.55 + k * 0.04), y + rng.uniform(-3, 3) * u + k * 0.8 * u);
            band.lineTo(w * 1.03, y + h * 0.012 + 10 * u);
            band.lineTo(w * 0.55, y + h * 0.012);
            band.closeSubpath();
            const QColor tone = (i % 2) ? lit(scaled(rock, 1.12), s) : inShadow(rock, s, 0.5);
            p.fillPath(band, alpha(tone, 0.16));
        }
        for (int i = 0; i < 7; ++i) {
            const double x = w * rng.uniform(0.62, 0.98);
            // Cracks start below the grassy edge and end on the water line, with a bend a little
            // less than halfway down.
            const double y0 = yOnLine(cliffTop, x) + 18 * u;
            QPainterPath crack;
            crack.moveTo(x, y0);
            crack.lineTo(x + rng.uniform(-6, 6) * u, lerp(y0, waterLine(x), 0.45));
            crack.lineTo(x + rng.uniform(-10, 10) * u, waterLine(x));
            p.strokePath(crack, QPen(alpha(inShadow(rock, s, 0.7), 0.22), rng.uniform(1.5, 3.0) * u));
        }
        p.restore();
    }
    // Grass on top.
    {
        QPainterPath grass;
        grass.moveTo(cliffTop.first());
        for (const QPointF &pt : cliffTop)
            grass.lineTo(pt);
        for (qsizetype i = cliffTop.size() - 1; i >= 0; --i) {
            const QPointF pt = cliffTop[i];
            // The turf is thin on the narrow tip of the headland and thicker further right. The
            // sine varies its depth by half in both directions, so the lower edge hangs unevenly
            // over the rock.
            const double depth = (pt.x() < w * 0.62 ? 5 : 18) * u * (1.0 + 0.5 * std::sin(pt.x() * 0.03));
            grass.lineTo(pt.x() + 3 * u, pt.y() + depth);
        }
        grass.closeSubpath();
        p.fillPath(grass, lit(QColor(98, 140, 72), s));
    }
    // Foam along the foot of the cliff.
    {
        Random rng(25);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 120; ++i) {
            // Starts slightly left of the cliff, so that foam also surrounds its tip.
            const double x = rng.uniform(w * 0.57, w);
            const double y = waterLine(x) + rng.uniform(-2, 10) * u;
            const double r = rng.uniform(5, 16) * u;
            p.setBrush(alpha(lit(QColor(245, 250, 252), s), rng.uniform(0.2, 0.55)));
            p.drawEllipse(QPointF(x, y), r * 2.4, r * 0.45);
        }
    }

    // The lighthouse.
    const double lx = w * 0.80;
    // Sinks the foot of the tower into the turf, so no gap shows where the ground slopes under it.
    const double baseY = yOnLine(cliffTop, lx) + 6 * u;
    const double towerH = h * 0.23, bottomW = 62 * u, topW = 40 * u;
    const double topY = baseY - towerH;
    {
        QPainterPath tower;
        tower.moveTo(lx - bottomW / 2, baseY);
        tower.lineTo(lx - topW / 2, topY);
        tower.lineTo(lx + topW / 2, topY);
        tower.lineTo(lx + bottomW / 2, baseY);
        tower.closeSubpath();
        QLinearGradient towerFill(lx - bottomW / 2, 0, lx + bottomW / 2, 0);
        towerFill.setColorAt(sunLeft ? 0 : 1, lit(QColor(246, 244, 238), s));
        towerFill.setColorAt(sunLeft ? 1 : 0, inShadow(QColor(236, 234, 230), s, 0.35));
        p.fillPath(tower, towerFill);
        // Red bands.
        p.save();
        // The red bands are plain rectangles wider than the tower; clipping makes them follow its
        // narrowing sides.
        p.setClipPath(tower);
        for (int b = 0; b < 2; ++b) {
            // Lower edge of a band, as a share of the tower height: the two bands cover 0.28 to
            // 0.40 and 0.64 to 0.76.
            const double y0 = baseY - towerH * (0.28 + 0.36 * b);
            QLinearGradient band(lx - bottomW / 2, 0, lx + bottomW / 2, 0);
            band.setColorAt(sunLeft ? 0 : 1, lit(QColor(196, 52, 46), s));
            band.setColorAt(sunLeft ? 1 : 0, inShadow(QColor(196, 52, 46), s, 0.4));
            p.fillRect(QRectF(lx - bottomW, y0 - towerH * 0.12, bottomW * 2, towerH * 0.12), band);
        }
        p.restore();
        // Gallery, lantern and roof.
        p.fillRect(QRectF(lx - topW * 0.75, topY - 5 * u, topW * 1.5, 6 * u), lit(QColor(50, 50, 56), s));
        const QRectF lantern(lx - topW * 0.42, topY - 30 * u, topW * 0.84, 25 * u);
        // Works as a switch for the lantern, the windows and the beam. Their lit colours bypass
        // lit on purpose of staying bright in the dark, where that function would dim them.
        const double lampOn = s.night > 0.3 ? 1.0 : 0.0;
        p.fillRect(lantern, lampOn > 0 ? QColor(255, 236, 170) : lit(QColor(150, 190, 210), s));
        QPainterPath roof;
        roof.moveTo(lx - topW * 0.55, lantern.top());
        roof.lineTo(lx, lantern.top() - 20 * u);
        roof.lineTo(lx + topW * 0.55, lantern.top());
        roof.closeSubpath();
        p.fillPath(roof, lit(QColor(180, 40, 38), s));
        // A keeper's house beside the tower.
        const QRectF house(lx + bottomW * 0.8, baseY - 46 * u, 92 * u, 46 * u);
        p.fillRect(house, lit(QColor(238, 232, 220), s));
        QPainterPath houseRoof;
        houseRoof.moveTo(house.left() - 8 * u, house.top());
        houseRoof.lineTo(house.center().x(), house.top() - 26 * u);
        houseRoof.lineTo(house.right() + 8 * u, house.top());
        houseRoof.closeSubpath();
        p.fillPath(houseRoof, lit(QColor(150, 58, 48), s));
        const QColor window = lampOn > 0 ? QColor(255, 214, 130) : lit(QColor(70, 90, 110), s);
        p.fillRect(QRectF(house.left() + 16 * u, house.top() + 14 * u, 16 * u, 16 * u), window);
        p.fillRect(QRectF(house.right() - 32 * u, house.top() + 14 * u, 16 * u, 16 * u), window);
        if (lampOn > 0) {
            const QPointF lamp = lantern.center();
            // The beam, sweeping out to sea on the left.
            QPainterPath beam;
            beam.moveTo(lamp);
            beam.lineTo(lamp + QPointF(-w * 0.8, h * 0.0));
            beam.lineTo(lamp + QPointF(-w * 0.8, h * 0.11));
            beam.closeSubpath();
            // The light fades to nothing at 0.75 of the width, before the beam's shape ends at
            // 0.8, so its far edge cannot be seen.
            QLinearGradient beamFill(lamp, lamp + QPointF(-w * 0.75, 0));
            beamFill.setColorAt(0, alpha(QColor(255, 240, 190), 0.42 * s.night));
            beamFill.setColorAt(1, alpha(QColor(255, 240, 190), 0));
            p.fillPath(beam, beamFill);
            QRadialGradient glow(lamp, 120 * u);
            glow.setColorAt(0, alpha(QColor(255, 240, 190), 0.85));
            glow.setColorAt(0.2, alpha(QColor(255, 220, 150), 0.35));
            glow.setColorAt(1, alpha(QColor(255, 220, 150), 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(lamp, 120 * u, 120 * u);
        }
    }

    // The beach in front, lower left, with its line of foam.
    {
        QPainterPath beach;
        beach.moveTo(-10, h * 0.80);
        beach.cubicTo(w * 0.15, h * 0.84, w * 0.30, h * 0.93, w * 0.42, h + 10);
        beach.lineTo(-10, h + 10);
        beach.closeSubpath();
        QLinearGradient sandFill(0, h * 0.8, 0, h);
        sandFill.setColorAt(0, lit(QColor(226, 206, 168), s));
        sandFill.setColorAt(1, lit(QColor(196, 172, 132), s));
        // Wet sand under the foam.
        QPainterPath wet;
        // Nearly the same curve as the beach, a little higher and further right. It is filled
        // first and then mostly covered by the dry sand, which leaves a damp strip along the
        // water.
        wet.moveTo(-10, h * 0.785);
        wet.cubicTo(w * 0.16, h * 0.825, w * 0.31, h * 0.915, w * 0.44, h + 10);
        wet.lineTo(-10, h + 10);
        wet.closeSubpath();
        p.fillPath(wet, lit(QColor(150, 140, 118), s));
        p.fillPath(beach, sandFill);
        {
            // Pebbles and shells, and beach grass at the far left.
            p.save();
            p.setClipPath(beach);
            Random rng(26);
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 160; ++i) {
                const QPointF at(rng.uniform(0, w * 0.4), rng.uniform(h * 0.8, h));
                const double r = rng.uniform(1.5, 4.5) * u;
                const QColor tone = rng.unit() < 0.5 ? QColor(170, 150, 120) : QColor(245, 238, 225);
                p.setBrush(alpha(lit(tone, s), rng.uniform(0.4, 0.8)));
                p.drawEllipse(at, r * 1.4, r);
            }
            p.restore();
            for (int i = 0; i < 140; ++i) {
                const double x = rng.uniform(-10, w * 0.09);
                // Roots rise up to 7 percent of the height at the left edge and ever less to the
                // right, so the clump of grass slopes down and thins out towards the beach.
                const double y = h + 4 - rng.uniform(0, h * 0.07) * (1.0 - x / (w * 0.1));
                const double len = rng.uniform(30, 80) * u;
                const double lean = rng.uniform(4, 26) * u;
                QPainterPath blade;
                blade.moveTo(x, y);
                blade.quadTo(x + lean * 0.2, y - len * 0.6, x + lean, y - len);
                p.strokePath(blade, QPen(lit(mix(QColor(120, 140, 70), QColor(190, 180, 110), rng.unit()), s),
                                         rng.uniform(1.2, 2.6) * u, Qt::SolidLine, Qt::RoundCap));
            }
        }
        QPainterPath foam;
        foam.moveTo(-10, h * 0.787);
        foam.cubicTo(w * 0.16, h * 0.827, w * 0.31, h * 0.917, w * 0.44, h + 10);
        p.strokePath(foam, QPen(alpha(lit(QColor(250, 252, 252), s), 0.85), 5 * u));
        // A fainter, thinner copy shifted up and to the left suggests a second wave line behind
        // the first.
        p.strokePath(foam.translated(-14 * u, -10 * u), QPen(alpha(lit(QColor(250, 252, 252), s), 0.35), 3 * u));
    }
    p.end();
    return image;
}

// ---------------------------------------------------------------------------

QImage mistyHills(QSize size, double hour)
{
    QImage image = newCanvas(size);
    const double w = size.width(), h = size.height(), u = h / 1080.0;
    const Sky s = skyAt(hour);
    const double horizonY = h * 0.60;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, s, w, h, horizonY, 16);

    // One mist colour serves the whole picture. It follows the hour through the horizon and glow
    // colours and is lifted towards a warm white.
    const QColor mist = mix(mix(s.horizon, s.glow, 0.3), QColor(255, 250, 246), 0.3);
    struct Ridge
    {
        // Fractions of the height: crests lie above the base by 0.2 to 1.0 times the rise. The
        // nearest ridge, 0.98 and 0.14, has its control points between 0.84 and 0.952.
        double base, rise;
        QColor colour;
        bool trees;
    };
    const Ridge ridges[] = {
        {0.56, 0.07, QColor(120, 140, 160), false}, {0.62, 0.09, QColor(96, 124, 138), false},
        {0.69, 0.10, QColor(70, 106, 110), true},   {0.77, 0.12, QColor(52, 88, 84), true},
        {0.87, 0.13, QColor(38, 68, 60), true},     {0.98, 0.14, QColor(26, 50, 42), true},
    };
    const int count = int(std::size(ridges));
    for (int i = 0; i < count; ++i) {
        const Ridge &r = ridges[i];
        const double t = double(i) / (count - 1); // 0 far ... 1 near
        // Outline, detail and trees take seeds from separate ranges, so changing one ridge leaves
        // the others alone.
        Random rng(200 + i);
        QList<QPointF> controls;
        for (int k = 0; k <= 5; ++k)
            controls << QPointF(-0.05 + k * 1.1 / 5, r.base - rng.uniform(0.2, 1.0) * r.rise);
        QPolygonF line = fractalLine(controls, 7, 0.16, 300 + i, w, h);
        // Each pass averages a point with its neighbours, with double weight on itself, and reads
        // the old line while writing a new one. Eight passes round off the small jags and keep the
        // broad shape; the two end points do not move.
        for (int pass = 0; pass < 8; ++pass) {
            QPolygonF smoothed = line;
            for (int k = 1; k + 1 < line.size(); ++k)
                smoothed[k].setY((line[k - 1].y() + 2 * line[k].y() + line[k + 1].y()) / 4);
            line = smoothed;
        }
        const QPainterPath area = areaBelow(line, h + 2);
        // The farthest ridge is 78 percent mist and the nearest has none; the fourth, with t =
        // 0.6, gets about 24 percent.
        const QColor colour = mix(lit(r.colour, s), mist, 0.78 * std::pow(1.0 - t, 1.3));
        p.fillPath(area, colour);
        if (r.trees) {
            // Trees grow with nearness: 11 to 28 units before the wave in paintPineRow on the
            // first wooded ridge, 21 to 52 on the last. They are slightly darker than their ridge,
            // so they stand out against it at whatever mist it has.
            paintPineRow(
                p, -10, w + 10, [&](double x) { return yOnLine(line, x) + 2 * u; }, (5 + 16 * t) * u, (12 + 40 * t) * u,
                (7 + 14 * t) * u, mix(scaled(colour, 0.85), mist, 0.04), 400 + i);
        }
        // Mist lying in the valley in front of this ridge.
        const double top = line.boundingRect().top();
        const double valley = line.boundingRect().bottom();
        // Drawn after the trees and before the next ridge, so it lies between the two. The clip to
        // the ridge leaves the crowns above the line clear. The amount falls from 0.92 at the back
        // to 0.37 in front.
        paintHazeBelow(p, area, lerp(top, valley, 0.35), valley + h * 0.04, mist, 0.92 - 0.55 * t * t);
    }
    p.end();
    return image;
}

} // namespace scenes
