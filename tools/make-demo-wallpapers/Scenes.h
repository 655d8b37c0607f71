#pragma once

#include <QImage>
#include <QSize>

// Procedural landscapes for the built-in demo wallpapers. Each picture is
// drawn from scratch with QPainter for a given size and hour of the day: the
// sky colour, the light on the land and the position of the sun or the moon
// follow the hour (sunrise about 6:00, sunset about 18:00). Drawing is
// deterministic: the same size and hour give the same picture.
namespace scenes {

// Snow peaks over a mountain lake with a pine shore; the lake mirrors the sky.
QImage alpineLake(QSize size, double hour);
// A sea of sand dunes; a Milky Way at night.
QImage dunes(QSize size, double hour);
// A sea coast with a lighthouse on a headland; its lamp shines at night.
QImage coast(QSize size, double hour);
// Layered hills in morning mist.
QImage mistyHills(QSize size, double hour);

} // namespace scenes
