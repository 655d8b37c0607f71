#pragma once

#include "platform/Appearance.h"

// The desktop's appearance for tests: setDark() and setLight() change it
// and emit changed(); it starts with no preference (neither).
class FakeAppearance final : public Appearance
{
    Q_OBJECT

public:
    using Appearance::Appearance;

    std::optional<QString> interfaceStyle() const override { return m_style; }
    bool isLight() const override { return m_light; }

    void setDark(bool dark)
    {
        m_style = dark ? std::optional<QString>(QStringLiteral("Dark")) : std::nullopt;
        m_light = false;
        Q_EMIT changed();
    }
    void setLight()
    {
        m_style = std::nullopt;
        m_light = true;
        Q_EMIT changed();
    }

private:
    std::optional<QString> m_style;
    bool m_light = false;
};
