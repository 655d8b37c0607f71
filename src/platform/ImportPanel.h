#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The open panel that picture import shows: several files at once, no
// folders, pictures only.
class ImportPanel
{
public:
    struct Request
    {
        QString title;
        QString message;
        QString prompt; // the confirming button
        // The file types offered, as MIME type names in order; "image/*"
        // stands for every other picture type the system knows.
        QStringList mimeTypes;
    };

    virtual ~ImportPanel() = default;

    // Shows the panel modally and returns the chosen files; an empty list
    // when it was cancelled.
    virtual QList<QUrl> chooseFiles(const Request &request) = 0;
};

// A QFileDialog (Qt's own, so the message shows on every desktop). Needs a
// QApplication; without one nothing is shown and nothing is chosen.
class LinuxImportPanel final : public ImportPanel
{
public:
    QList<QUrl> chooseFiles(const Request &request) override;

    // The name-filter patterns of the MIME types, in order, without repeats
    // ("*.jpg *.jpeg *.jpe ...").
    static QStringList filePatterns(const QStringList &mimeTypes);
};
