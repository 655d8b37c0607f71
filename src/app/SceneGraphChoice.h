#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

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

// The OpenGL probe in a child process, forked first thing in main while the
// program has one thread and no display connection. Loading the driver is
// the probe's cost (well over 100 ms for Mesa's llvmpipe): in the child it
// runs beside the application's start, holds no lock of this process (the
// dynamic loader's would stall every thread the start makes) and leaves
// nothing in this process's memory. The child asks GLX of the display that
// DISPLAY names, as Qt's default integration does.
class EarlyProbe
{
public:
    // Forks the child when the choice needs a probe (neither
    // QT_QUICK_BACKEND nor the setting forces one), DISPLAY is set, the
    // program has one thread and QT_XCB_GL_INTEGRATION leaves Qt's default;
    // else there is none.
    EarlyProbe();
    ~EarlyProbe(); // ends and reaps a child still running
    EarlyProbe(const EarlyProbe &) = delete;
    EarlyProbe &operator=(const EarlyProbe &) = delete;

    bool started() const { return m_child > 0; }
    // Once the application object exists: the child's answer when the
    // application draws on the display the child asked (the xcb platform on
    // the same display name). An empty renderer: the driver failed (the
    // child crashed), as a context that cannot be made. nullopt: no answer
    // to use (none started, another display or platform, or GLX could not
    // make a context): the probe is made in this process.
    std::optional<QString> take();
    // Ends the child without its answer (a second launch); it is reaped
    // once gone, without waiting for it.
    void discard();

private:
    pid_t m_child = -1;
    int m_output = -1;
    QByteArray m_display;
};

// Reads QT_QUICK_BACKEND and the setting, probes OpenGL only when it has to,
// and sets the graphics API. Call after the application object is made and
// before the first window. With an early probe, its answer stands for the
// probe in this process when it has one.
Backend apply(EarlyProbe *early = nullptr);

} // namespace SceneGraphChoice
