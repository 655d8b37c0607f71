#pragma once

#include "platform/ImportPanel.h"

// Records each request and answers with `chosen` (empty: cancelled).
class FakeImportPanel final : public ImportPanel
{
public:
    QList<Request> requests;
    QList<QUrl> chosen;

    QList<QUrl> chooseFiles(const Request &request) override
    {
        requests.append(request);
        return chosen;
    }
};
