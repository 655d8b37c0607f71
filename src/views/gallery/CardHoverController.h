#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class Scheduler;

// The hover state of the grid's cards. Only one card can be under the
// pointer, so one controller serves the whole grid: a card tells it when
// the pointer enters and leaves it and when it is destroyed, and binds its
// look to `hoveredID` and `stageIndex`.
//
// An entered card becomes hovered 0.2 s later (a pointer that merely
// crosses the grid starts nothing). A wallpaper with two stages or more
// then has its stage previews prefetched once, and from the prefetch's end
// its stage steps every 1.35 s, wrapping to the first. Entering again
// starts over at stage 0 after a new delay. The exit of a card the pointer
// has already left for another changes nothing, so the order in which two
// neighbouring cards report does not matter. Timers come from the
// scheduler.
class CardHoverController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the gallery's view model")

    // The card that shows its hover state ("" for none).
    Q_PROPERTY(QString hoveredID READ hoveredID NOTIFY hoveredIDChanged)
    // The stage the hovered card shows.
    Q_PROPERTY(int stageIndex READ stageIndex NOTIFY stageIndexChanged)

public:
    static constexpr int hoverDelayMs = 200;
    static constexpr int stageStepMs = 1350;

    // The stage preview addresses of a wallpaper, by id, in stage order.
    using StageURLs = std::function<QStringList(const QString &id)>;
    // Loads pictures into the image cache; ends when they are there.
    using Prefetch = std::function<QCoro::Task<>(QStringList urls)>;

    CardHoverController(Scheduler &scheduler, StageURLs stageURLs, Prefetch prefetch, QObject *parent = nullptr);

    QString hoveredID() const { return m_hoveredID; }
    int stageIndex() const { return m_stageIndex; }
    // The card under the pointer, hovered or still waiting ("" for none).
    QString pointerID() const { return m_pointerID; }

    Q_INVOKABLE void enter(const QString &id);
    Q_INVOKABLE void leave(const QString &id);
    // The card's delegate is gone: its state goes with it.
    Q_INVOKABLE void forget(const QString &id);

Q_SIGNALS:
    void hoveredIDChanged();
    void stageIndexChanged();

private:
    void setHoveredID(const QString &id);
    void setStageIndex(int index);
    void wake(quint64 generation);
    void step(quint64 generation);
    static QCoro::Task<> prefetchThenCycle(QPointer<CardHoverController> self, quint64 generation, QStringList urls);

    Scheduler &m_scheduler;
    StageURLs m_stageURLs;
    Prefetch m_prefetch;
    QString m_pointerID;
    QString m_hoveredID;
    int m_stageIndex = 0;
    int m_stageCount = 1;
    // Each enter, leave and forget starts a new generation; work of an
    // older one finds it changed and stops.
    quint64 m_generation = 0;
};
