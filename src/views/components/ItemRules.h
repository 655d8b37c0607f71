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
// ("45.3 MB"), whatever the locale; nothing for a size below zero (a
// catalog fault), which the texts then leave out.
QString sizeText(qint64 bytes);

// What a catalog's static photo is called where its kind is told (the
// hero's info line, the popover's card).
QString catalogPhotoText(bool isEnglish);

// The share of a download ring that is drawn: the progress within 0.04 to
// 1, so a download that has just begun shows a short arc; a value that is
// not a number draws that short arc too.
double ringFraction(double progress);

} // namespace ItemRules
