#pragma once

#include <QObject>

class QKeyEvent;

// Ctrl+Q, the platform's Quit keys, quits the program from any of its
// windows (the gallery, its sheets, the popover, the preview panel) as the
// popover's Quit does: QCoreApplication::quit(), so a running desktop
// preview puts the pictures from before it back first. One filter on the
// application sees the key before any window or item does, so no window
// needs a shortcut of its own.
class QuitShortcut : public QObject
{
    Q_OBJECT

public:
    // Installs itself on the application.
    explicit QuitShortcut(QObject *parent = nullptr);

    // Ctrl+Q, or what the platform binds to QKeySequence::Quit.
    static bool isQuitKey(const QKeyEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
