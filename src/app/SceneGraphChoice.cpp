#include "app/SceneGraphChoice.h"

#include "core/Settings.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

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

Backend apply()
{
    const QString environment = qEnvironmentVariable("QT_QUICK_BACKEND");
    const QString setting = Settings().string(settingKey);
    // The probe costs a context; a forced choice needs none.
    const bool needsProbe = environment.trimmed().isEmpty() && setting.trimmed().toLower() != QLatin1String("opengl")
                            && setting.trimmed().toLower() != QLatin1String("software");
    const Backend backend = choose(environment, setting, needsProbe ? probeRenderer() : QString());
    if (backend == Backend::software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    else if (backend == Backend::openGL)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    return backend;
}

} // namespace SceneGraphChoice
