#pragma once

#include "platform/Pasteboard.h"

#include <QStringList>

// A clipboard held in memory: `content` is what it holds; with `refuses`
// every write is turned down and the content stays.
class FakePasteboard final : public Pasteboard
{
public:
    QString content;
    bool refuses = false;
    // Every text a write was attempted with, refused or not.
    QStringList attempts;

protected:
    bool replaceText(const QString &text) override
    {
        attempts.append(text);
        if (refuses)
            return false;
        content = text;
        return true;
    }
};
