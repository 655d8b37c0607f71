/*
 * Plays a desktop in memory. A plain or dynamic set is recorded, waits while sets are held, waits
 * out the latency, then stores its picture display by display. m_shown holds the file per
 * connector, m_dynamic the dynamic picture behind it, and m_setHere the connectors set through
 * this object, which limits currentPicture() once reading back is off. Both kinds of set share one
 * failure countdown.
 */
#include "doubles/FakeDesktopPictures.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

void FakeDesktopPictures::failOnDisplaySet(int nth, const QiroError &error)
{
    m_failCountdown = nth;
    m_failure = error;
}

void FakeDesktopPictures::letSetsGo()
{
    // Cleared before the signal, so a set that starts in answer to it is not held in turn.
    m_holding = false;
    Q_EMIT setsLetGo();
}

void FakeDesktopPictures::stopReadingBack()
{
    m_readsBack = false;
    // Pictures set earlier no longer count as known: currentPicture() gives nothing for them until
    // they are set again, while shown() still does.
    m_setHere.clear();
}

QCoro::Task<> FakeDesktopPictures::waitIfHeld()
{
    if (!m_holding)
        co_return;
    ++m_heldCount;
    auto letGo = qCoro(this, &FakeDesktopPictures::setsLetGo);
    co_await letGo;
    --m_heldCount;
}

std::optional<QString> FakeDesktopPictures::shown(const QString &connector) const
{
    const auto it = m_shown.constFind(connector);
    return it != m_shown.constEnd() ? std::optional<QString>(*it) : std::nullopt;
}

QCoro::Task<std::optional<QiroError>> FakeDesktopPictures::setPicture(QList<DisplayInfo> displays, QString file,
                                                                      int frame)
{
    Call call;
    call.file = file;
    call.frame = frame;
    for (const DisplayInfo &display : displays)
        call.connectors.append(display.connector);
    calls.append(call);
    auto holding = waitIfHeld();
    co_await holding;
    if (m_latencyMs > 0) {
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(m_latencyMs));
        co_await waiting;
    }
    for (const DisplayInfo &display : displays) {
        // Counts displays, not calls. With nth = 2 and displays A and B, A brings the countdown to
        // 1 and is set, B brings it to 0 and fails, so A keeps its new picture. At 0 no failure is
        // pending.
        if (m_failCountdown > 0 && --m_failCountdown == 0)
            co_return m_failure;
        m_shown.insert(display.connector, file);
        m_setHere.insert(display.connector);
        // A plain picture ends the dynamic one, so its stills drop out of filesInUse().
        m_dynamic.remove(display.connector);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> FakeDesktopPictures::currentPicture(DisplayInfo display)
{
    if (m_latencyMs > 0) {
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(m_latencyMs));
        co_await waiting;
    }
    if (!m_readsBack && !m_setHere.contains(display.connector))
        co_return std::nullopt;
    co_return shown(display.connector);
}

bool FakeDesktopPictures::followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays) const
{
    if (displays.isEmpty())
        return false;
    return kind == DynamicDesktopPicture::Kind::solar ? m_capabilities.followsDay : m_capabilities.followsAppearance;
}

QCoro::Task<std::optional<QiroError>> FakeDesktopPictures::setDynamicPicture(QList<DisplayInfo> displays,
                                                                             DynamicDesktopPicture picture)
{
    Call call;
    call.kind = Call::Kind::dynamic;
    call.file = picture.source;
    call.dynamic = picture;
    for (const DisplayInfo &display : displays)
        call.connectors.append(display.connector);
    calls.append(call);
    auto holding = waitIfHeld();
    co_await holding;
    if (m_latencyMs > 0) {
        auto waiting = QCoro::sleepFor(std::chrono::milliseconds(m_latencyMs));
        co_await waiting;
    }
    // Comes after the recording and the waits, so a refused call is still in `calls`, and it uses
    // up none of the failure countdown.
    if (!followsByItself(picture.kind, displays))
        co_return DesktopError::make(DesktopError::cannotFollow);
    for (const DisplayInfo &display : displays) {
        if (m_failCountdown > 0 && --m_failCountdown == 0)
            co_return m_failure;
        m_shown.insert(display.connector, picture.source);
        m_setHere.insert(display.connector);
        m_dynamic.insert(display.connector, picture);
    }
    co_return std::nullopt;
}

QStringList FakeDesktopPictures::filesInUse() const
{
    QStringList files = m_shown.values();
    for (const DynamicDesktopPicture &picture : m_dynamic) {
        for (const DynamicDesktopPicture::Still &still : picture.stills)
            files.append(still.file);
    }
    files.removeDuplicates();
    return files;
}

#include "moc_FakeDesktopPictures.cpp"
