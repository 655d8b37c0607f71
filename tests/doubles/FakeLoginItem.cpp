/*
 * Each call is counted first, then either uses up its scripted failure and leaves the status
 * alone, or stores the new status.
 */
#include "doubles/FakeLoginItem.h"

std::optional<QiroError> FakeLoginItem::registerItem()
{
    ++registerCalls;
    if (m_failRegister) {
        // Cleared here, so the next register can go through.
        m_failRegister = false;
        return loginItemError(QStringLiteral("scripted register failure"));
    }
    m_status = m_needsApproval ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<QiroError> FakeLoginItem::unregisterItem()
{
    ++unregisterCalls;
    if (m_failUnregister) {
        m_failUnregister = false;
        return loginItemError(QStringLiteral("scripted unregister failure"));
    }
    m_status = LoginItemStatus::notRegistered;
    return std::nullopt;
}
