#pragma once

#include "Displays.h"
#include "ImportPanel.h"
#include "LoginItem.h"
#include "SystemEvents.h"

// The real platform objects of one run: this desktop session's displays and
// events and this program's login item. The program (and qiro-tool) makes
// one, after the QGuiApplication, and hands its parts to the services that
// need them; tests hand doubles instead.
class SystemPlatform
{
public:
    SystemPlatform() = default;
    SystemPlatform(const SystemPlatform &) = delete;
    SystemPlatform &operator=(const SystemPlatform &) = delete;

    LinuxLoginItem loginItem;
    LinuxDisplays displays;
    LinuxSystemEvents systemEvents;
    LinuxImportPanel importPanel;
};
