#include "platform/ImportPanel.h"

#include "core/Logging.h"
#include "core/Settings.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QWindow>

#include <qcoro/qcorosignal.h>

#include <array>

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

QString LinuxImportPanel::startFolder()
{
    const QString last = Settings().value(lastFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures;
    return QDir::homePath();
}

QCoro::Task<QList<QUrl>> LinuxImportPanel::chooseFiles(Request request, QWindow *presenter)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qCWarning(lcPlatform) << "the import panel needs a QApplication";
        co_return QList<QUrl>();
    }
    QPointer<QFileDialog> dialog = new QFileDialog;
    // Qt's own dialog: the desktop's native panels cannot show a message.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowTitle(request.title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // One filter holding every offered type, as the panel offers them together.
    dialog->setNameFilter(filePatterns(request.mimeTypes).join(u' '));
    if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
        auto *message = new QLabel(request.message, dialog);
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    dialog->setDirectory(startFolder());
    // Room for the name, size, type and date columns, within the screen.
    QSize size = openSize.expandedTo(dialog->sizeHint());
    if (QScreen *screen = presenter ? presenter->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 40));
    dialog->resize(size);
    // The places beside the files wide enough for a folder's name; the
    // size, type and date columns for their values ("18.5 KiB", "JPEG 图像",
    // "2026/12/18 02:47") and the name column for the rest.
    constexpr int places = 170;
    if (auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({places, size.width() - places});
    if (auto *files = dialog->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        const std::array widths{90, 110, 150};
        int rest = size.width() - places - 60;
        for (int column = 1; column <= int(widths.size()); ++column) {
            files->header()->resizeSection(column, widths.at(column - 1));
            rest -= widths.at(column - 1);
        }
        files->header()->resizeSection(0, std::max(160, rest));
    }
    if (presenter) {
        // A window of its own, attached to the presenter's (the sheet or
        // gallery that asked), which it blocks while open.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(presenter);
        const QRect over = presenter->geometry();
        dialog->move(over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2);
        QObject::connect(presenter, &QObject::destroyed, dialog, &QDialog::reject);
    }
    // open() makes it window-modal and returns at once.
    dialog->open();
    // The dialog has no parent, so only this coroutine deletes it.
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    QList<QUrl> chosen;
    if (dialog && result == QDialog::Accepted) {
        chosen = dialog->selectedUrls();
        // The next import starts where this one came from.
        if (!chosen.isEmpty() && chosen.first().isLocalFile())
            Settings().setValue(lastFolderKey, QFileInfo(chosen.first().toLocalFile()).absolutePath());
    }
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}
