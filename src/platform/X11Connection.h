#pragma once

#include <xcb/xcb.h>

// Small lookups on the X11 connection Qt opened, for what Qt does not ask
// the X server itself.
namespace X11Connection {

// The application's connection to the X server; null on any other platform.
xcb_connection_t *application();

// The atom called `name`: created when missing, unless `onlyIfExists`, in
// which case a missing one is XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool onlyIfExists = false);

// The window that owns the selection called `name`; XCB_WINDOW_NONE when
// no client owns it.
xcb_window_t selectionOwner(xcb_connection_t *connection, const char *name);

} // namespace X11Connection
