#pragma once

#include <QLoggingCategory>

// One logging category per layer. All are quiet by default (warnings only);
// a user turns one on for a bug report with, for example,
//   QT_LOGGING_RULES="qiro.catalog.debug=true;qiro.engine.debug=true" qiro
// Messages never contain signed download addresses, the signing key or the
// device id.
Q_DECLARE_LOGGING_CATEGORY(lcCore)      // qiro.core: settings, folders
Q_DECLARE_LOGGING_CATEGORY(lcImaging)   // qiro.imaging: decoding and writing pictures
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)  // qiro.platform: desktop, displays, system events, login item
Q_DECLARE_LOGGING_CATEGORY(lcCatalog)   // qiro.catalog: catalog loading and refreshes
Q_DECLARE_LOGGING_CATEGORY(lcAnalytics) // qiro.analytics: usage events
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)    // qiro.update: update checks
Q_DECLARE_LOGGING_CATEGORY(lcEngine)    // qiro.engine: the wallpaper store and its features
Q_DECLARE_LOGGING_CATEGORY(lcViews)     // qiro.views: view models and QML
Q_DECLARE_LOGGING_CATEGORY(lcApp)       // qiro.app: windows, tray, single instance
