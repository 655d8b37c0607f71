#pragma once

#include "services/NativeFileDownloader.h"

#include <QList>
#include <QUrl>

// A downloader for what this machine cannot be made to do on request, such
// as being offline: every download ends at once with the next scripted
// outcome (the last one repeats). Records the addresses asked for.
class FakeDownloader final : public FileDownloader
{
public:
    QList<Result<QString>> outcomes;
    QList<QUrl> requested;

    QCoro::Task<Result<QString>> startDownload(QNetworkRequest request, qint64, ProgressCallback) override
    {
        requested.append(request.url());
        const qsizetype index = std::min<qsizetype>(requested.size(), outcomes.size()) - 1;
        co_return outcomes.at(index);
    }
};
