#pragma once

#include "platform/Updater.h"

// A scriptable updater for tests: flags set by hand, writes and checks
// counted, results delivered on request.
class FakeUpdater final : public Updater
{
    Q_OBJECT

public:
    explicit FakeUpdater(bool canCheck = false, bool automatic = true, QObject *parent = nullptr)
        : Updater(parent), m_canCheck(canCheck), m_automatic(automatic)
    {}

    void start() override { m_started = true; }
    bool isStarted() const override { return m_started; }
    bool canCheckForUpdates() const override { return m_canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        m_automatic = on;
        ++automaticWrites;
    }
    void checkForUpdates() override { ++checkCalls; }

    // Changes the can-check flag and reports it, as the real updater does.
    void setCanCheck(bool canCheck)
    {
        m_canCheck = canCheck;
        Q_EMIT canCheckForUpdatesChanged(canCheck);
    }
    void finish(const UpdateCheckResult &result, bool userInitiated = true)
    {
        Q_EMIT checkFinished(result, userInitiated);
    }

    int automaticWrites = 0;
    int checkCalls = 0;

private:
    bool m_started = false;
    bool m_canCheck;
    bool m_automatic;
};
