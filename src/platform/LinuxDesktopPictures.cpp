/*
 * Serves desktop picture requests by handing them to one back-end, chosen at construction and kept
 * for the object's life. Each coroutine operation first waits for its turn, then checks its input,
 * loads the record and passes both on in a DesktopContext. The turn is m_busy together with the
 * queue m_waiting; a TurnEnd on the coroutine's frame hands it on, whichever co_return ends the
 * operation. The const queries take no turn and answer at once.
 */
#include "platform/LinuxDesktopPictures.h"

#include "core/AppPaths.h"
#include "core/Logging.h"
#include "core/Settings.h"
#include "platform/DesktopBackends.h"
#include "platform/DesktopRecord.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QFileInfo>
#include <QTimer>

namespace {

const QString kBackendKey = QStringLiteral("config.desktopBackend");

// No kind gives a null pointer, which is the object's state for "no back-end"; the methods test
// m_backend before using it.
std::unique_ptr<DesktopBackend> makeBackend(std::optional<DesktopBackendKind> kind,
                                            const QProcessEnvironment &environment)
{
    if (!kind)
        return nullptr;
    switch (*kind) {
    case DesktopBackendKind::gnome:
        return makeGnomeBackend(environment);
    case DesktopBackendKind::plasma:
        return makePlasmaBackend();
    case DesktopBackendKind::sway:
        return makeSwayBackend();
    case DesktopBackendKind::x11:
        return makeX11Backend();
    case DesktopBackendKind::recording:
        return makeRecordingBackend();
    }
    return nullptr;
}

} // namespace

LinuxDesktopPictures::LinuxDesktopPictures(Displays &displays, QObject *parent)
    : LinuxDesktopPictures(displays, configuredBackend(), Environment{}, parent)
{}

// The environment parameter has been moved from once m_environment is set, so m_programs and
// m_backend are built from the member. This relies on m_environment being declared before both in
// the class.
LinuxDesktopPictures::LinuxDesktopPictures(Displays &displays, std::optional<DesktopBackendKind> backend,
                                           Environment environment, QObject *parent)
    : DesktopPictures(parent), m_displays(displays), m_environment(std::move(environment)),
      m_programs(m_environment.processes), m_backend(makeBackend(backend, m_environment.processes))
{
    qCDebug(lcPlatform) << "desktop pictures through" << backendName();
}

LinuxDesktopPictures::~LinuxDesktopPictures() = default;

std::optional<DesktopBackendKind> LinuxDesktopPictures::configuredBackend()
{
    const QString configured = Settings().string(kBackendKey);
    // This only warns: the unknown name still goes to chooseBackend below. Empty and "auto" are
    // ordinary values and pass without a warning.
    if (!configured.isEmpty() && configured != QLatin1String("auto") && !fromRawValue<DesktopBackendKind>(configured))
        qCWarning(lcPlatform) << "unknown config.desktopBackend" << configured << "- chosen from the session";
    DesktopRules::Session session;
    session.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    session.swaySock = qEnvironmentVariable("SWAYSOCK");
    session.display = qEnvironmentVariable("DISPLAY");
    return DesktopRules::chooseBackend(configured, session);
}

std::optional<DesktopBackendKind> LinuxDesktopPictures::backendKind() const
{
    return m_backend ? std::optional(m_backend->kind()) : std::nullopt;
}

QString LinuxDesktopPictures::backendName() const
{
    return m_backend ? rawValue(m_backend->kind()) : QStringLiteral("none");
}

DesktopCapabilities LinuxDesktopPictures::capabilities() const
{
    return m_backend ? m_backend->capabilities() : DesktopCapabilities{};
}

void LinuxDesktopPictures::setDerivedFilesFolder(const QString &folder)
{
    m_derivedFolder = folder;
}

QList<DisplayInfo> LinuxDesktopPictures::connectedOr(const QList<DisplayInfo> &displays) const
{
    const QList<DisplayInfo> connected = m_displays.displays();
    return connected.isEmpty() ? displays : connected;
}

namespace {

// A record that exists but cannot be read is never written over: nothing is set.
QiroError unreadableRecord(const QString &message)
{
    return QiroError(QStringLiteral("Qiro.Desktop"), DesktopError::toolFailed, message);
}

} // namespace

QString LinuxDesktopPictures::derivedFilesFolder() const
{
    return m_derivedFolder.isEmpty() ? AppPaths::appSupportFolder() + QStringLiteral("/extracted") : m_derivedFolder;
}

// Dereferences m_backend, so a caller must have found it non-null first.
DesktopRecord LinuxDesktopPictures::loadRecord() const
{
    DesktopRecord record = DesktopRecord::load(m_backend->sessionKey(m_environment.processes));
    if (!record.movedAsideTo.isEmpty()) {
        // Told once the operation that found it has the event loop again.
        auto *self = const_cast<LinuxDesktopPictures *>(this);
        // The message is captured by value because the record belongs to the caller by the time
        // the lambda runs. With self as the context object, the queued call is dropped if the
        // object is destroyed first.
        QMetaObject::invokeMethod(
            self,
            [self, message = DesktopRecord::movedAsideMessage(record.movedAsideTo)] { emit self->noticed(message); },
            Qt::QueuedConnection);
    }
    return record;
}

QCoro::Task<std::optional<QiroError>> LinuxDesktopPictures::setPicture(QList<DisplayInfo> displays, QString file,
                                                                       int frame)
{
    co_await turn();
    // Declared after the wait, so only an operation that holds the turn can pass it on. As it is
    // the first local, it is destroyed last, after the record and the context.
    const TurnEnd end{*this};
    // No displays means nothing to do and counts as success, even when there is no back-end.
    if (displays.isEmpty())
        co_return std::nullopt;
    if (!m_backend)
        co_return DesktopError::make(DesktopError::noDesktop);
    // A relative path would depend on the working directory, so it is refused like a missing file
    // or a folder. The error carries the bare file name only.
    if (!QFileInfo(file).isAbsolute() || !QFileInfo(file).isFile())
        co_return DesktopError::make(DesktopError::badPicture, QFileInfo(file).fileName());
    DesktopRecord record = loadRecord();
    if (record.problem)
        co_return unreadableRecord(*record.problem);
    DesktopContext context{m_displays, m_programs, m_environment.bus, derivedFilesFolder(), record};
    // Awaiting here, instead of returning the back-end's task, keeps record and context alive on
    // this frame and the turn held until the back-end is done.
    co_return co_await m_backend->setPicture(context, displays, file, frame);
}

QCoro::Task<std::optional<QString>> LinuxDesktopPictures::currentPicture(DisplayInfo display)
{
    co_await turn();
    const TurnEnd end{*this};
    if (!m_backend)
        co_return std::nullopt;
    // Unlike the two setting operations, a read does not stop at record.problem, since the refusal
    // there is about not writing over the file.
    DesktopRecord record = loadRecord();
    DesktopContext context{m_displays, m_programs, m_environment.bus, derivedFilesFolder(), record};
    co_return co_await m_backend->currentPicture(context, display);
}

bool LinuxDesktopPictures::followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays) const
{
    if (!m_backend || displays.isEmpty())
        return false;
    const QList<DisplayInfo> all = connectedOr(displays);
    // The back-end gets the displays asked for and the connected ones, so it can tell whether the
    // request covers them all.
    return m_backend->followsByItself(kind, displays, all);
}

QCoro::Task<std::optional<QiroError>> LinuxDesktopPictures::setDynamicPicture(QList<DisplayInfo> displays,
                                                                              DynamicDesktopPicture picture)
{
    co_await turn();
    const TurnEnd end{*this};
    if (displays.isEmpty())
        co_return std::nullopt;
    if (!m_backend)
        co_return DesktopError::make(DesktopError::noDesktop);
    const QList<DisplayInfo> all = connectedOr(displays);
    // The same question as followsByItself(), asked again because the connected displays may have
    // changed while this operation waited for its turn.
    if (!m_backend->followsByItself(picture.kind, displays, all))
        co_return DesktopError::make(DesktopError::cannotFollow);
    // Every still is checked before the back-end is called, so one bad file refuses the whole
    // picture and leaves the desktop as it was.
    for (const DynamicDesktopPicture::Still &still : picture.stills) {
        if (!QFileInfo(still.file).isAbsolute() || !QFileInfo(still.file).isFile())
            co_return DesktopError::make(DesktopError::badPicture, QFileInfo(still.file).fileName());
    }
    DesktopRecord record = loadRecord();
    if (record.problem)
        co_return unreadableRecord(*record.problem);
    DesktopContext context{m_displays, m_programs, m_environment.bus, derivedFilesFolder(), record};
    co_return co_await m_backend->setDynamicPicture(context, displays, picture);
}

QStringList LinuxDesktopPictures::filesInUse() const
{
    if (!m_backend)
        return {};
    // The record is written whole and atomically: it can be read between
    // two operations' writes.
    const DesktopRecord record = loadRecord();
    return m_backend->filesInUse(record, derivedFilesFolder());
}

// ---- one operation at a time -------------------------------------------------

bool LinuxDesktopPictures::Turn::await_ready()
{
    // When idle, the turn is claimed here and the coroutine goes on without suspending. When busy,
    // false leads to await_suspend(), which queues it.
    if (owner.m_busy)
        return false;
    owner.m_busy = true;
    return true;
}

void LinuxDesktopPictures::Turn::await_suspend(std::coroutine_handle<> waiting)
{
    owner.m_waiting.push_back(waiting);
}

LinuxDesktopPictures::TurnEnd::~TurnEnd()
{
    owner.passTurn();
}

// For example, A runs while B and C wait. When A ends, B is taken off the queue and m_busy stays
// true, so a D asked for before B resumes finds the object busy and lines up behind C.
void LinuxDesktopPictures::passTurn()
{
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The next operation takes over (still busy); it resumes from the event
    // loop, not inside the one that just ended.
    const std::coroutine_handle<> next = m_waiting.front();
    m_waiting.pop_front();
    // Going through the event loop also keeps a row of operations that end quickly from resuming
    // ever deeper on one stack.
    QTimer::singleShot(0, this, [next] { next.resume(); });
}

#include "moc_LinuxDesktopPictures.cpp"
