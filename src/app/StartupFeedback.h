#pragma once

#include <QByteArray>

struct xcb_connection_t;

// X11 launch feedback (the startup-notification protocol): a launcher that
// starts Qiro with DESKTOP_STARTUP_ID shows a busy pointer or a spinning
// entry until the started program says it is up. A launch that hands over
// to the running copy never shows a window of its own, so it ends that
// feedback itself before it exits.
namespace StartupFeedback {

// The message that ends the launch `startupId`: "remove: ID=<id>", the id
// quoted when it holds a blank, a quote or a backslash (those escaped).
QByteArray removeMessage(const QByteArray &startupId);

// Sends removeMessage() to the root window of the first screen of
// `connection`, in 20-byte _NET_STARTUP_INFO_BEGIN / _NET_STARTUP_INFO
// client messages. False when there is no id or nothing could be sent.
bool end(xcb_connection_t *connection, const QByteArray &startupId);

// end() on the application's X11 connection; nothing on other platforms.
void endForThisLaunch(const QByteArray &startupId);

} // namespace StartupFeedback
