#pragma once

// Xlib's and GLX's part of the scene graph choice's early probe, kept out of
// the files that include Qt (Xlib's macros clash with Qt's names).
namespace GlxRendererProbe {

// The child's work after the fork: GL_RENDERER of a GLX context on a 1x1
// pbuffer of the display DISPLAY names, written to `output`; exits 0 with
// it, else 1 (also on an X error or a lost display). Only Xlib and GLX calls
// and _exit: nothing of the parent's state runs in the child.
[[noreturn]] void answer(int output);

// The name an Xlib Display was opened with (DisplayString).
const char *displayName(void *display);

} // namespace GlxRendererProbe
