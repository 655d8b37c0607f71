#pragma once

#include <QString>

#include <functional>

// The window-opening action of the scenes: opens the window with an id
// ("gallery"), bringing the existing one forward or showing it again after
// it was closed. The application installs the handler; views call open().
namespace WindowOpener {

void setHandler(std::function<void(const QString &id)> handler);
void open(const QString &id);

} // namespace WindowOpener
