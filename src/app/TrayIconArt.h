#pragma once

#include <QIcon>

// The tray icon: a sun rising over the horizon, drawn at the usual panel
// sizes.
QIcon makeTrayIcon();
