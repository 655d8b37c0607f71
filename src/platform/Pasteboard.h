#pragma once

#include <QString>

// The clipboard that copy buttons write to. A copy puts its text on in one
// step, replacing what the clipboard held, and tells whether the clipboard
// now holds exactly that text; a copy that did not arrive (a desktop that
// refuses a window without focus, no clipboard at all) leaves the old
// content as it was, so callers confirm only what arrived.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Puts `text` on the clipboard; true when the clipboard now holds it. An
    // empty text is refused without touching the clipboard.
    bool copyText(const QString &text);

protected:
    // Replaces the content with `text`; true when it holds `text` after.
    virtual bool replaceText(const QString &text) = 0;
};

// The application's QClipboard (QGuiApplication::clipboard()), read back
// after the write.
class LinuxPasteboard final : public Pasteboard
{
protected:
    bool replaceText(const QString &text) override;
};
