#include "app/QuitShortcut.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

QuitShortcut::QuitShortcut(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool QuitShortcut::isQuitKey(const QKeyEvent &event)
{
    // Platforms without a Quit binding (the offscreen one) still take Ctrl+Q.
    const QKeyCombination ctrlQ(Qt::ControlModifier, Qt::Key_Q);
    return event.matches(QKeySequence::Quit) || event.keyCombination() == ctrlQ;
}

bool QuitShortcut::eventFilter(QObject *watched, QEvent *event)
{
    // A key reaches its window first, then the window's items: the window
    // is where it is taken, once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && isQuitKey(*static_cast<QKeyEvent *>(event))) {
        QCoreApplication::quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_QuitShortcut.cpp"
