#pragma once

#include "platform/ImportPanel.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <qcoro/qcorosignal.h>

// Records each request and its presenter and answers with `chosen` (empty:
// cancelled): at once, or, with `answerLater`, only when answer() is called,
// as a panel the user leaves open while the program goes on.
class FakeImportPanel final : public QObject, public ImportPanel
{
    Q_OBJECT

public:
    QList<Request> requests;
    QList<QPointer<QWindow>> presenters;
    QList<QUrl> chosen;
    bool answerLater = false;

    QCoro::Task<QList<QUrl>> chooseFiles(Request request, QWindow *presenter) override
    {
        requests.append(request);
        presenters.append(presenter);
        if (answerLater) {
            m_open += 1;
            co_await qCoro(this, &FakeImportPanel::answered);
        }
        co_return chosen;
    }

    // Panels left open.
    int openCount() const { return m_open; }
    // Closes the open panels with these files (empty: cancelled).
    void answer(const QList<QUrl> &files)
    {
        chosen = files;
        m_open = 0;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();

private:
    int m_open = 0;
};
