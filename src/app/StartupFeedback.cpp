/*
 * Turns a launch id into the text that ends its busy feedback and broadcasts that text over X11.
 * endForThisLaunch() supplies the application's connection; end() checks it, looks up the atoms
 * and sends the text in slices, each naming the same short-lived window. Nothing is kept between
 * calls.
 */
#include "app/StartupFeedback.h"

#include "platform/X11Connection.h"

#include <cstring>

namespace StartupFeedback {

QByteArray removeMessage(const QByteArray &startupId)
{
    bool quote = false;
    QByteArray value;
    // A blank only calls for quotes, while a quote or a backslash is escaped too: a b"c goes out
    // as "a b\"c".
    for (const char c : startupId) {
        if (c == ' ' || c == '"' || c == '\\')
            quote = true;
        if (c == '"' || c == '\\')
            value += '\\';
        value += c;
    }
    return "remove: ID=" + (quote ? '"' + value + '"' : value);
}

bool end(xcb_connection_t *connection, const QByteArray &startupId)
{
    if (!connection || startupId.isEmpty() || xcb_connection_has_error(connection))
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t begin = X11Connection::atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = X11Connection::atom(connection, "_NET_STARTUP_INFO");
    if (!screen || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return false;
    // The messages name a window of the sender's own.
    const xcb_window_t source = xcb_generate_id(connection);
    // The window is never mapped, so nothing shows. Its id ties the slices of one text together
    // when other clients send theirs in between.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, screen->root, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // The text with its terminating zero, 20 bytes a message.
    const QByteArray message = removeMessage(startupId) + '\0';
    // A plain id of 30 bytes makes 11 + 30 + 1 = 42 bytes, sent as 20, 20 and 2; the zeroed event
    // pads the last slice.
    for (qsizetype offset = 0; offset < message.size(); offset += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = source;
        event.type = offset == 0 ? begin : more;
        memcpy(event.data.data8, message.constData() + offset, size_t(qMin<qsizetype>(20, message.size() - offset)));
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_destroy_window(connection, source);
    // Requests wait in a buffer until flushed, and the launch may exit right after. True means
    // they were written, not that anybody listened.
    return xcb_flush(connection) > 0;
}

void endForThisLaunch(const QByteArray &startupId)
{
    if (xcb_connection_t *connection = X11Connection::application())
        end(connection, startupId);
}

} // namespace StartupFeedback
