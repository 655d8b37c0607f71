/*
 * Turns download progress and byte counts into display values with stateless functions; the
 * percentage text is built from the whole-number percentage, so the two agree.
 */
#include "views/components/ItemRules.h"

#include <algorithm>
#include <cmath>

namespace ItemRules {

int percent(double progress)
{
    if (!std::isfinite(progress))
        return 0;
    // Truncating keeps 0.999 at 99 instead of rounding it up to 100.
    const double scaled = std::trunc(progress * 100.0);
    return int(std::clamp(scaled, 0.0, 100.0));
}

QString percentText(double progress)
{
    return QString::number(percent(progress));
}

QString sizeText(qint64 bytes)
{
    if (bytes < 0)
        return {};
    // QString::asprintf formats in the C locale.
    return QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
}

QString catalogPhotoText(bool isEnglish)
{
    return isEnglish ? QStringLiteral("Static photo, supports favorites & auto-rotation")
                     : QStringLiteral("静态原图，支持收藏与自动轮换");
}

double ringFraction(double progress)
{
    // std::clamp would return a NaN unchanged, because both its comparisons are false.
    if (std::isnan(progress))
        return 0.04;
    return std::clamp(progress, 0.04, 1.0);
}

} // namespace ItemRules
