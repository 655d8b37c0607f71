#pragma once

#include "engine/preview/PreviewPanel.h"

#include <QStringList>

class WallpaperManager;

// The preview panel for tests: no window, every call recorded in order
// ("show", "dismiss"), and whether a panel would be up now.
class FakePreviewPanel final : public PreviewPanel
{
public:
    void show(WallpaperManager &manager) override
    {
        calls.append(QStringLiteral("show"));
        shownFor = &manager;
        shown = true;
    }
    void dismissAndRestoreMainWindow() override
    {
        calls.append(QStringLiteral("dismiss"));
        shown = false;
    }

    QStringList calls;
    bool shown = false;
    WallpaperManager *shownFor = nullptr;
};
