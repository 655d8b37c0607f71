/*
 * Joins an updater to the user interface: it can start the updater, copies two of its values into
 * properties and passes check results on as a signal. The can-check flag travels from the updater
 * through the event loop to its property, while changes to the automatic-check setting go the
 * other way, from the setter to the updater. dialogContent() uses none of this state and only
 * turns a result into texts.
 */
#include "services/UpdateController.h"

#include <QMetaObject>

UpdateController::UpdateController(QObject *parent)
    : UpdateController(std::make_unique<FeedUpdater>(), runsFromInstalledLocation(), {}, parent)
{}

UpdateController::UpdateController(std::unique_ptr<Updater> updater, bool startUpdater,
                                   std::unique_ptr<URLOpener> opener, QObject *parent)
    : QObject(parent), m_controller(updater.release()),
      m_opener(opener ? std::move(opener) : std::make_unique<LinuxURLOpener>())
{
    // From here QObject parentage owns the updater that release() let go of and deletes it with
    // this object, so m_controller must not be deleted by hand. The updater must not be null, as
    // it is used at once.
    m_controller->setParent(this);
    if (startUpdater)
        m_controller->start();

    // The first value is taken as it is; it writes nothing back.
    m_automaticallyChecksForUpdates = m_controller->automaticallyChecksForUpdates();

    // The can-check flag, its present value included, arrives only through
    // the event loop. Queued calls to a destroyed controller are dropped.
    const bool initial = m_controller->canCheckForUpdates();
    // Posted before the connection below exists, so this value is delivered ahead of later changes
    // and cannot overwrite a newer one.
    QMetaObject::invokeMethod(
        this, [this, initial] { setCanCheckForUpdates(initial); }, Qt::QueuedConnection);
    connect(m_controller, &Updater::canCheckForUpdatesChanged, this, &UpdateController::setCanCheckForUpdates,
            Qt::QueuedConnection);
    connect(m_controller, &Updater::checkFinished, this,
            [this](const UpdateCheckResult &result, bool) { Q_EMIT updateCheckFinished(result); });
}

UpdateController::~UpdateController() = default;

void UpdateController::setAutomaticallyChecksForUpdates(bool on)
{
    const bool changed = m_automaticallyChecksForUpdates != on;
    m_automaticallyChecksForUpdates = on;
    // Compared with the updater's own value, not the copy: if the two have drifted apart, setting
    // the value the copy already holds still writes through, without a signal.
    if (m_controller->automaticallyChecksForUpdates() != on)
        m_controller->setAutomaticallyChecksForUpdates(on);
    if (changed)
        Q_EMIT automaticallyChecksForUpdatesChanged();
}

void UpdateController::checkForUpdates()
{
    m_controller->checkForUpdates();
}

bool UpdateController::openPage(const QUrl &url)
{
    // A page from a feed must not start a program or open a local file: the
    // opener takes web addresses only.
    return m_opener->open(url);
}

void UpdateController::setCanCheckForUpdates(bool canCheck)
{
    if (m_canCheckForUpdates == canCheck)
        return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged();
}

UpdateDialogContent UpdateController::dialogContent(const UpdateCheckResult &result, bool isEnglish)
{
    const auto pick = [isEnglish](const char *zh, const char *en) {
        return isEnglish ? QString::fromUtf8(en) : QString::fromUtf8(zh);
    };
    UpdateDialogContent content;
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::upToDate:
        content.title = pick("已是最新版本", "You’re up to date");
        content.message =
            pick("Qiro %1 是目前的最新版本。", "Qiro %1 is the newest version available.").arg(result.currentVersion);
        content.closeLabel = pick("好", "OK");
        break;
    case UpdateCheckResult::Outcome::updateAvailable:
        content.title = pick("有新版本可用", "A new version is available");
        // Both versions go in through one arg() call, which replaces in a single pass, so a "%2"
        // inside a version text is not replaced in turn. Versions 2.1 and 2.0 give "Qiro 2.1 is
        // available. You have 2.0."
        content.message = pick("Qiro %1 已发布，你正在使用 %2。", "Qiro %1 is available. You have %2.")
                              .arg(result.latestVersion, result.currentVersion);
        if (!result.pageURL.isEmpty()) {
            content.openPageLabel = pick("打开下载页面", "Open Download Page");
            content.pageURL = result.pageURL;
            content.closeLabel = pick("稍后", "Later");
        } else {
            content.closeLabel = pick("好", "OK");
        }
        break;
    case UpdateCheckResult::Outcome::failed:
        content.title = pick("检查更新失败", "Update Check Failed");
        // Passed on as it came: isEnglish picks the title and the button but does not translate
        // this text.
        content.message = result.errorText;
        content.closeLabel = pick("好", "OK");
        break;
    }
    return content;
}

#include "moc_UpdateController.cpp"
