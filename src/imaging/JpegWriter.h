#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// JPEG encoding with a quality of 0 to 100.
QByteArray encodeJpeg(const QImage &image, int quality);

// Writes the image as a JPEG file atomically: a temporary file in the same
// folder, renamed over `path` once complete. `path` is untouched on failure.
bool writeJpeg(const QImage &image, const QString &path, int quality, QString *error = nullptr);
