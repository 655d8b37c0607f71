#include "app/GlxRendererProbe.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

namespace GlxRendererProbe {

namespace {

// Xlib's own handlers call exit(), which would run the parent's atexit
// handlers and flush its stdio buffers a second time.
int leaveOnError(Display *, XErrorEvent *)
{
    _exit(1);
}

int leaveOnLostDisplay(Display *)
{
    _exit(1);
}

} // namespace

void answer(int output)
{
    // A driver that crashes here means "no usable context", not a crash
    // report for the application.
    prctl(PR_SET_DUMPABLE, 0);
    XSetErrorHandler(leaveOnError);
    XSetIOErrorHandler(leaveOnLostDisplay);
    Display *display = XOpenDisplay(nullptr);
    int errorBase = 0;
    int eventBase = 0;
    if (!display || !glXQueryExtension(display, &errorBase, &eventBase))
        _exit(1);
    const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    if (!configs || count < 1)
        _exit(1);
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    const GLXPbuffer surface = context ? glXCreatePbuffer(display, configs[0], size) : 0;
    if (!surface || !glXMakeContextCurrent(display, surface, surface, context))
        _exit(1);
    // Through GLX, as Qt resolves it: the program links no libGL.
    using GetString = const GLubyte *(*)(GLenum);
    const auto getString =
        reinterpret_cast<GetString>(glXGetProcAddressARB(reinterpret_cast<const GLubyte *>("glGetString")));
    const auto *renderer = getString ? reinterpret_cast<const char *>(getString(GL_RENDERER)) : nullptr;
    if (!renderer || !*renderer)
        _exit(1);
    for (std::size_t written = 0, length = std::strlen(renderer); written < length;) {
        const ssize_t step = write(output, renderer + written, length - written);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            _exit(1);
        written += std::size_t(step);
    }
    _exit(0);
}

const char *displayName(void *display)
{
    return DisplayString(static_cast<Display *>(display));
}

} // namespace GlxRendererProbe
