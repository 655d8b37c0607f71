#pragma once

#include <QString>

// Build-environment constants that keep the release and the development build
// apart. Each is computed once per process, on first use, from any thread.
namespace AppEnvironment {

// The application id this program was built with ("com.qiro.wallpaper" or
// "com.qiro.wallpaper.dev").
QString applicationId();

// True for the development build.
bool isDev();

// "Qiro" or "Qiro-Dev": the folder below the user's data folder.
QString appSupportFolderName();

// "com.qiro.wallpaper/imgcache" or "com.qiro.wallpaper.dev/imgcache": the
// image cache's folder below the user's caches folder.
QString imageCacheSubpath();

// The rule behind isDev(): an identifier ending exactly in ".dev".
bool isDevIdentifier(const QString &identifier);

} // namespace AppEnvironment
