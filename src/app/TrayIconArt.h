#pragma once

#include <QIcon>

// The tray icon: a sun rising over the horizon, drawn at the usual panel
// sizes.
QIcon makeTrayIcon();

// The application's icon for its windows (task switchers, title bars): the
// Qiro mark, the same picture the installed icon theme holds.
QIcon makeApplicationIcon();
