#pragma once

#include "platform/SiblingNotifications.h"

// Sibling claims for tests: records what is posted (and, like the bus,
// delivers it back to this process); receiveClaim() stands for the other
// build's claim.
class FakeSiblingNotifications final : public SiblingNotifications
{
    Q_OBJECT

public:
    using SiblingNotifications::SiblingNotifications;

    void postClaim(const QString &sender) override
    {
        posted.append(sender);
        Q_EMIT claimReceived(sender, true);
    }

    void receiveClaim(const QString &sender) { Q_EMIT claimReceived(sender, true); }
    void receiveClaimWithoutSender() { Q_EMIT claimReceived(QString(), false); }

    QStringList posted;
};
