#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// How the HEVC encoder spends its time: Fast (x265's "fast" preset) for the
// demo wallpapers and test pictures, Compact (the encoder's own default,
// smaller files for several times the processor time) for the benchmarks'
// pictures, which stand for the files a catalog serves.
enum class HeicEncoding { Fast, Compact };

// Writes still images as the top-level images of one HEIC file, the first as
// the primary image. Used by the demo-wallpaper generator, the tools and the
// tests. The file is written atomically.
bool writeHeic(const QString &path, const QList<QImage> &frames, int quality, QString *error = nullptr,
               HeicEncoding encoding = HeicEncoding::Fast);

// Test pictures: frame i of a test HEIC is filled with testFrameColor(i), a
// fixed palette that repeats every 8 frames:
//   0 red (220,40,40)     1 green (40,180,60)   2 blue (40,70,220)
//   3 yellow (230,210,40) 4 cyan (40,200,210)   5 magenta (200,50,190)
//   6 white (240,240,240) 7 grey (90,90,90)
QColor testFrameColor(int index);
bool writeTestHeic(const QString &path, int frames, QSize size, QString *error = nullptr);
