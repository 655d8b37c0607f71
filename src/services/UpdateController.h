#pragma once

#include "platform/URLOpener.h"
#include "platform/Updater.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

// The texts of the dialog that tells the result of an update check, in one
// language. The application shows them with a button for `openPageLabel`
// (when not empty; it calls UpdateController::openPage(pageURL)) and one for
// `closeLabel`.
struct UpdateDialogContent
{
    QString title;
    QString message;
    QString openPageLabel;
    QString closeLabel;
    QUrl pageURL;

    bool offersPage() const { return !openPageLabel.isEmpty(); }
};

// The application's one handle on the updater: starts it when the program
// runs from an installed location, mirrors its can-check flag (always through
// the event loop, so the flag is false right after creation) and publishes
// the automatic-check setting, writing changes through to the updater.
class UpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    // Our feed updater, started only outside the build tree; pages open in
    // the system browser.
    explicit UpdateController(QObject *parent = nullptr);
    // Any updater (the controller owns it); `startUpdater` is the decision
    // whether it runs. Pages open through `opener` (the controller owns it),
    // by default the system browser.
    UpdateController(std::unique_ptr<Updater> updater, bool startUpdater, std::unique_ptr<URLOpener> opener = {},
                     QObject *parent = nullptr);
    ~UpdateController() override;

    // The updater; callers invoke its check action (or checkForUpdates()).
    Updater &controller() const { return *m_controller; }

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    // Writes the updater's setting only when it differs from the new value.
    void setAutomaticallyChecksForUpdates(bool on);

    // The check action: starts a user-visible check; its result arrives as
    // updateCheckFinished.
    Q_INVOKABLE void checkForUpdates();

    // Opens a download page in the browser; anything but an http or https
    // address is refused (returns false).
    Q_INVOKABLE bool openPage(const QUrl &url);

    // The dialog for a check result.
    static UpdateDialogContent dialogContent(const UpdateCheckResult &result, bool isEnglish);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    // A check ended with something to tell: every result of a check the user
    // started, and a newer version found by a background check. The
    // application shows dialogContent(result, isEnglish) for it.
    void updateCheckFinished(const UpdateCheckResult &result);

private:
    void setCanCheckForUpdates(bool canCheck);

    Updater *m_controller;
    std::unique_ptr<URLOpener> m_opener;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
};
