#pragma once

#include "platform/Displays.h"

// Displays for tests. FakeDisplays(n) reports n displays named "Display 1" ...
// on connectors "FAKE-1" ..., 1920x1080 each, side by side from the left,
// the first one main.
// setDisplays() replaces the list and emits changed().
class FakeDisplays final : public Displays
{
    Q_OBJECT

public:
    explicit FakeDisplays(int count = 1, QObject *parent = nullptr);

    QList<DisplayInfo> displays() const override { return m_displays; }

    void setDisplays(const QList<DisplayInfo> &displays);
    void setCount(int count);

    static DisplayInfo makeDisplay(int position, const QString &name = {});

private:
    QList<DisplayInfo> m_displays;
};
