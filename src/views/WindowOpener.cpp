/*
 * Passes window ids from open() to one process-wide handler; until setHandler() installs one,
 * open() does nothing.
 */
#include "WindowOpener.h"

namespace WindowOpener {

namespace {
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}
} // namespace

void setHandler(std::function<void(const QString &id)> h)
{
    handler() = std::move(h);
}

void open(const QString &id)
{
    if (handler())
        handler()(id);
}

} // namespace WindowOpener
