#pragma once

#include "platform/Appearance.h"
#include "platform/Displays.h"
#include "platform/ImportPanel.h"
#include "platform/LinuxDesktopPictures.h"
#include "platform/LoginItem.h"
#include "platform/SiblingNotifications.h"
#include "platform/SystemEvents.h"

// The real platform objects of one run: this desktop session's displays,
// events, desktop pictures and appearance, the claim messages between the
// release and the development build, and this program's login item. The
// program (and qiro-tool) makes one, after the QGuiApplication, and hands its
// parts to the services that need them; tests hand doubles instead.
class SystemPlatform
{
public:
    SystemPlatform() = default;
    SystemPlatform(const SystemPlatform &) = delete;
    SystemPlatform &operator=(const SystemPlatform &) = delete;

    LinuxLoginItem loginItem;
    LinuxDisplays displays;
    LinuxSystemEvents systemEvents;
    LinuxDesktopPictures desktopPictures{displays};
    DBusSiblingNotifications siblings;
    PortalAppearance appearance;
    LinuxImportPanel importPanel;
};
