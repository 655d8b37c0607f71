#pragma once

#include <QString>

// Texts every view shows of a wallpaper, decided without Qt Quick.
namespace ItemRules {

// A download's progress as the whole percentage shown: the fraction times
// 100, truncated toward zero and kept within 0 to 100; a value that is not
// a finite number gives 0.
int percent(double progress);
// The same as decimal text ("50").
QString percentText(double progress);

// A file's size in mebibytes with one decimal, always with a decimal point
// ("45.3 MB"), whatever the locale.
QString sizeText(qint64 bytes);

} // namespace ItemRules
