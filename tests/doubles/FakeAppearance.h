#pragma once

#include "platform/Appearance.h"

// The desktop's appearance for tests: setDark() changes it and emits
// changed().
class FakeAppearance final : public Appearance
{
    Q_OBJECT

public:
    using Appearance::Appearance;

    std::optional<QString> interfaceStyle() const override { return m_style; }

    void setDark(bool dark)
    {
        m_style = dark ? std::optional<QString>(QStringLiteral("Dark")) : std::nullopt;
        Q_EMIT changed();
    }

private:
    std::optional<QString> m_style;
};
