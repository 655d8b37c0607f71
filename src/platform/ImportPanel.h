#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QWindow;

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

    // Shows the panel, modal to the presenter's window (none: to the
    // application), and answers with the chosen files once it closes; an
    // empty list when it was cancelled, or when the presenter went away
    // meanwhile. The caller's event loop keeps running while it waits.
    virtual QCoro::Task<QList<QUrl>> chooseFiles(Request request, QWindow *presenter) = 0;
};

// A QFileDialog (Qt's own, so the message shows on every desktop), opened
// with open(), never exec(): no nested event loop runs inside the caller's
// handler. Window-modal to the presenter (its transient parent) and centred
// on it; closed as cancelled when the presenter is destroyed. Needs a
// QApplication; without one nothing is shown and nothing is chosen.
//
// It opens large enough for its columns (within the screen), in the folder
// the last import came from (kept in the settings store under
// `lastFolderKey`), else the user's Pictures folder, else home. Its own
// words are Qt's, in the language Qt's translations give (QtTranslations).
class LinuxImportPanel final : public ImportPanel
{
public:
    static inline const QString lastFolderKey = QStringLiteral("importPanelFolder");
    // The size it opens at, where the screen has room.
    static constexpr QSize openSize{900, 580};

    QCoro::Task<QList<QUrl>> chooseFiles(Request request, QWindow *presenter) override;

    // The folder it opens in: the remembered one while it exists, else the
    // Pictures folder while it exists, else home.
    static QString startFolder();

    // The name-filter patterns of the MIME types, in order, without repeats
    // ("*.jpg *.jpeg *.jpe ...").
    static QStringList filePatterns(const QStringList &mimeTypes);
};
