#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>

// One change of the desktop at a time. Every operation that sets pictures
// (an apply, a preview's start, end and restore, the app clock, the
// re-synchronisation) waits for its turn, checks again that its change is
// still wanted, sets its pictures and records what it set, and only then
// lets the next one go. Turns are given in the order they were asked for.
//
// The queue holds across processes too: a turn also holds an exclusive lock
// on <state home>/qiro/desktop.lock, which every Qiro program (both builds,
// qiro-tool) takes before it changes the desktop, so what one program
// records as set is what the desktop shows once it is done. A lock another
// program keeps longer than kLockWaitMs is given up on: the turn goes on
// without it rather than stopping this program's desktop for good.
//
// Main thread only. A turn is an object: the next turn begins when it is
// released or destroyed. When the queue goes away while work waits for a
// turn, that work is resumed later from the event loop with a turn that
// holds nothing, so it finds its owner gone and ends.
class DesktopQueue
{
public:
    static constexpr int kLockWaitMs = 20000;

    struct State;

    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn &&other) noexcept : m_state(std::move(other.m_state)) {}
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }

        // Ends the turn early (the next one begins).
        void release();
        // False for the empty turn of a queue that went away.
        bool isHeld() const { return m_state != nullptr; }

    private:
        friend class DesktopQueue;
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    // `lockPath` empty: no lock between processes.
    explicit DesktopQueue(QString lockPath);
    ~DesktopQueue();
    DesktopQueue(const DesktopQueue &) = delete;
    DesktopQueue &operator=(const DesktopQueue &) = delete;

    // Waits for this work's turn (and the lock between processes).
    QCoro::Task<Turn> turn();

    // Whether a turn is held or asked for.
    bool isBusy() const;

    // <state home>/qiro/desktop.lock.
    static QString defaultLockPath();

private:
    std::shared_ptr<State> m_state;
};
