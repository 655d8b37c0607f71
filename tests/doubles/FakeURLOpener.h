#pragma once

#include "platform/URLOpener.h"

// Records what would have reached the browser (opened) and what the filter
// refused; opens nothing.
class FakeURLOpener final : public URLOpener
{
public:
    QList<QUrl> opened;
    QList<QUrl> refused;
    // What a permitted open answers; false acts as if no browser started.
    bool succeeds = true;

protected:
    bool openAllowed(const QUrl &url) override
    {
        opened.append(url);
        return succeeds;
    }
    void refusedUrl(const QUrl &url) override { refused.append(url); }
};
