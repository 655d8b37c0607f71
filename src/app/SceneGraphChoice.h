#pragma once

#include <QString>

// Which Qt Quick scene graph draws the windows. Where OpenGL is only a
// software rasteriser (no GPU: llvmpipe, softpipe, swrast), Qt Quick's own
// software renderer costs far less: it repaints only what changed, where a
// rasterised OpenGL frame redraws the whole window.
namespace SceneGraphChoice {

enum class Backend {
    leftToQt, // QT_QUICK_BACKEND names one; Qt reads it itself
    openGL,
    software,
};

// The settings key: "auto" (or absent), "opengl" or "software".
inline const QString settingKey = QStringLiteral("config.sceneGraph");

// Whether an OpenGL renderer string (GL_RENDERER) names a rasteriser that
// runs on the CPU.
bool isSoftwareRasteriser(const QString &renderer);

// The choice: the environment variable first, then the setting, then the
// renderer found at start (empty: no OpenGL context could be made).
Backend choose(const QString &environmentBackend, const QString &setting, const QString &renderer);

// GL_RENDERER of a throw-away context (empty when none can be made).
QString probeRenderer();

// Reads QT_QUICK_BACKEND and the setting, probes OpenGL only when it has to,
// and sets the graphics API. Call after the application object is made and
// before the first window.
Backend apply();

} // namespace SceneGraphChoice
