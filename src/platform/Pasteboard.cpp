/*
 * Turns away empty text, then writes the clipboard and compares what it reads back.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool Pasteboard::copyText(const QString &text)
{
    // Checked ahead of the virtual call, so implementations need no check of their own.
    if (text.isEmpty())
        return false;
    return replaceText(text);
}

bool LinuxPasteboard::replaceText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // One setText: the content is replaced, never cleared first.
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}
