#include "app/SceneGraphChoice.h"

#include "core/Logging.h"
#include "core/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include "app/GlxRendererProbe.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SceneGraphChoice {

bool isSoftwareRasteriser(const QString &renderer)
{
    // Mesa names its CPU drivers "llvmpipe (LLVM 15.0.6, 256 bits)",
    // "softpipe" and "Software Rasterizer" (swrast); Windows' fallback is
    // "GDI Generic".
    static const QStringList names{QStringLiteral("llvmpipe"), QStringLiteral("softpipe"), QStringLiteral("swrast"),
                                   QStringLiteral("software rasterizer"), QStringLiteral("gdi generic")};
    const QString lower = renderer.toLower();
    return std::any_of(names.begin(), names.end(), [&lower](const QString &name) { return lower.contains(name); });
}

Backend choose(const QString &environmentBackend, const QString &setting, const QString &renderer)
{
    if (!environmentBackend.trimmed().isEmpty())
        return Backend::leftToQt;
    const QString forced = setting.trimmed().toLower();
    if (forced == QLatin1String("opengl"))
        return Backend::openGL;
    if (forced == QLatin1String("software"))
        return Backend::software;
    // Without an OpenGL context the accelerated path cannot start at all.
    if (renderer.trimmed().isEmpty() || isSoftwareRasteriser(renderer))
        return Backend::software;
    return Backend::openGL;
}

QString probeRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *text = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = text ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    return renderer;
}

namespace {

// The probe costs a context; a forced choice needs none.
bool needsProbe(const QString &environment, const QString &setting)
{
    const QString forced = setting.trimmed().toLower();
    return environment.trimmed().isEmpty() && forced != QLatin1String("opengl") && forced != QLatin1String("software");
}

// Reaps a child that was sent SIGKILL once it has gone, without waiting for
// it (a process dies only once its current system call returns, and a
// large one takes a while to tear down). Once the program ends, init reaps it.
void reapLater(pid_t child)
{
    if (waitpid(child, nullptr, WNOHANG) != 0 || !qApp)
        return;
    QTimer::singleShot(100, qApp, [child] { reapLater(child); });
}

} // namespace

Backend apply(EarlyProbe *early)
{
    const QString environment = qEnvironmentVariable("QT_QUICK_BACKEND");
    const QString setting = Settings().string(settingKey);
    QString renderer;
    const char *probed = "not probed";
    if (needsProbe(environment, setting)) {
        const std::optional<QString> answered = early ? early->take() : std::nullopt;
        renderer = answered ? *answered : probeRenderer();
        probed = answered ? "probed in a child process" : "probed in this process";
    } else if (early) {
        early->discard();
    }
    const Backend backend = choose(environment, setting, renderer);
    qCInfo(lcApp).noquote() << "scene graph:"
                            << (backend == Backend::software ? "software"
                                : backend == Backend::openGL ? "opengl"
                                                             : "QT_QUICK_BACKEND's")
                            << "- OpenGL renderer" << '"' + renderer + '"' << probed;
    if (backend == Backend::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    else if (backend == Backend::openGL)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    return backend;
}

namespace {

bool hasOneThread()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1;
}

// Whether Qt will draw on the X server DISPLAY names. In a Wayland session
// DISPLAY names Xwayland, which Qt does not use by default: asking it would
// load a driver for nothing and may start Xwayland.
bool drawsOnX11()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").trimmed();
    if (!platform.isEmpty())
        return platform.startsWith(QLatin1String("xcb"));
    return qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty()
           && qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) != 0;
}

// A launcher may hand on SIGCHLD ignored, and then the kernel reaps the
// child by itself and its pid may be reused before we signal it.
bool childrenAreReaped()
{
    struct sigaction current
    {};
    return sigaction(SIGCHLD, nullptr, &current) == 0 && current.sa_handler != SIG_IGN
           && !(current.sa_flags & SA_NOCLDWAIT);
}

} // namespace

EarlyProbe::EarlyProbe() : m_display(qgetenv("DISPLAY"))
{
    // None for a choice that needs no probe (the settings file is read
    // again when the choice is made).
    if (m_display.isEmpty() || !drawsOnX11() || qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")
        || !childrenAreReaped() || !needsProbe(qEnvironmentVariable("QT_QUICK_BACKEND"), Settings().string(settingKey))
        || !hasOneThread())
        return;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        GlxRendererProbe::answer(pipe[1]);
    }
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        return;
    }
    m_child = child;
    m_output = pipe[0];
}

EarlyProbe::~EarlyProbe()
{
    discard();
}

void EarlyProbe::discard()
{
    if (m_child > 0) {
        ::kill(m_child, SIGKILL);
        reapLater(m_child);
        m_child = -1;
    }
    if (m_output >= 0) {
        ::close(m_output);
        m_output = -1;
    }
}

std::optional<QString> EarlyProbe::take()
{
    if (m_child <= 0)
        return std::nullopt;
    // The answer stands only for the display the application drew on.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->display()
        || QByteArray(GlxRendererProbe::displayName(x11->display())) != m_display) {
        discard();
        return std::nullopt;
    }
    // The child ends by itself; a driver that hangs it is given up on.
    constexpr int kPatienceMs = 10000;
    QByteArray renderer;
    bool ended = false;
    QElapsedTimer waited;
    waited.start();
    while (!ended) {
        // One reading of the clock: a negative timeout would wait forever.
        const qint64 left = kPatienceMs - waited.elapsed();
        if (left <= 0)
            break;
        pollfd readable{m_output, POLLIN, 0};
        const int ready = poll(&readable, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            renderer.append(buffer, got);
    }
    if (!ended) {
        discard();
        return std::nullopt;
    }
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(m_child, &status, 0)) < 0 && errno == EINTR) {
    }
    m_child = -1;
    ::close(m_output);
    m_output = -1;
    if (reaped > 0 && WIFSIGNALED(status))
        return QString(); // the driver crashed: no usable context
    if (reaped <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || renderer.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(renderer);
}

} // namespace SceneGraphChoice
