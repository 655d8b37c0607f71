#include "platform/ImportPanel.h"

#include "core/Logging.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMimeDatabase>

QStringList LinuxImportPanel::filePatterns(const QStringList &mimeTypes)
{
    const QMimeDatabase database;
    QStringList patterns;
    auto add = [&patterns](const QMimeType &type) {
        for (const QString &pattern : type.globPatterns()) {
            if (!patterns.contains(pattern))
                patterns.append(pattern);
        }
    };
    for (const QString &name : mimeTypes) {
        if (name == QLatin1String("image/*")) {
            for (const QMimeType &type : database.allMimeTypes()) {
                if (type.name().startsWith(QLatin1String("image/")))
                    add(type);
            }
        } else {
            add(database.mimeTypeForName(name));
        }
    }
    return patterns;
}

QList<QUrl> LinuxImportPanel::chooseFiles(const Request &request)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCWarning(lcPlatform) << "the import panel needs a QApplication";
        return {};
    }
    QFileDialog dialog;
    // Qt's own dialog: the desktop's native panels cannot show a message.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(request.title);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    // One filter holding every offered type, as the panel offers them together.
    dialog.setNameFilter(filePatterns(request.mimeTypes).join(u' '));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
        auto *message = new QLabel(request.message, &dialog);
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedUrls();
}
