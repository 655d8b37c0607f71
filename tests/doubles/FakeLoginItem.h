#pragma once

#include "platform/LoginItem.h"

// A login item for tests: keeps its status in memory. Scripts: fail the next
// register or unregister (the status stays), or let a register end waiting for
// the user's approval.
class FakeLoginItem final : public LoginItem
{
public:
    LoginItemStatus status() const override { return m_status; }
    std::optional<QiroError> registerItem() override;
    std::optional<QiroError> unregisterItem() override;

    void setStatus(LoginItemStatus status) { m_status = status; }
    void failNextRegister(bool fail = true) { m_failRegister = fail; }
    void failNextUnregister(bool fail = true) { m_failUnregister = fail; }
    // A successful register leaves the item requiring approval, not enabled.
    void setRegisterNeedsApproval(bool needs) { m_needsApproval = needs; }

    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    LoginItemStatus m_status = LoginItemStatus::notRegistered;
    bool m_failRegister = false;
    bool m_failUnregister = false;
    bool m_needsApproval = false;
};
