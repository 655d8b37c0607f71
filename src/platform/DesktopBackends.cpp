/*
 * Holds what the desktop backends share: localized errors, derived JPEG files, default behaviour,
 * and a backend that only records. A picture that cannot be shown as it is gets decoded on a
 * worker thread into a JPEG named by a hash of its inputs, so a file that already exists is
 * reused. Setting a picture runs through shownFileFor() and then setOne() for each display, and
 * each success is saved in the context's record. currentPicture() and filesInUse() work from that
 * record later, the latter computing the derived names again without decoding.
 */
#include "platform/DesktopBackends.h"

#include "core/AppLocalization.h"
#include "core/Logging.h"
#include "imaging/ImageSource.h"
#include "imaging/JpegWriter.h"
#include "platform/DesktopRules.h"
#include "platform/Displays.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace DesktopError {

// What `detail` holds depends on the code: a program, a display, a file name or a reason.
// noDesktop and cannotFollow ignore it.
QiroError make(Code code, const QString &detail)
{
    QString zh;
    QString en;
    switch (code) {
    case noDesktop:
        zh = QStringLiteral("没有找到 Qiro 能设置壁纸的桌面（可用设置 config.desktopBackend 指定）");
        en = QStringLiteral("No desktop whose wallpaper Qiro can set was found (the setting config.desktopBackend can "
                            "name one)");
        break;
    case toolMissing:
        zh = QStringLiteral("找不到桌面程序 %1").arg(detail);
        en = QStringLiteral("The desktop program %1 is not installed").arg(detail);
        break;
    case toolFailed:
        zh = QStringLiteral("桌面程序出错：%1").arg(detail);
        en = QStringLiteral("The desktop program failed: %1").arg(detail);
        break;
    case displayMissing:
        zh = QStringLiteral("显示器 %1 未连接").arg(detail);
        en = QStringLiteral("Display %1 is not connected").arg(detail);
        break;
    case badPicture:
        zh = QStringLiteral("无法使用这张图片：%1").arg(detail);
        en = QStringLiteral("The picture cannot be used: %1").arg(detail);
        break;
    case notKept:
        zh = QStringLiteral("桌面没有保存新的壁纸设置");
        en = QStringLiteral("The desktop did not keep the new wallpaper setting");
        if (!detail.isEmpty()) {
            zh += QStringLiteral("（%1）").arg(detail);
            en += QStringLiteral(" (%1)").arg(detail);
        }
        break;
    case cannotFollow:
        zh = QStringLiteral("这个桌面不能自行切换动态壁纸");
        en = QStringLiteral("This desktop cannot change a dynamic wallpaper by itself");
        break;
    }
    return QiroError(QStringLiteral("Qiro.Desktop"), code, localized(zh, en));
}

} // namespace DesktopError

namespace DesktopFiles {

// Keeps the first 16 hex digits, 64 bits, of the SHA-256. With prefix "desktop-" and suffix
// "-3.jpg" the name is "desktop-", 16 digits, "-3.jpg". Equal keys always give the same name,
// which is what lets callers look for an earlier result.
QString madeName(const QString &prefix, const QByteArray &key, const QString &suffix)
{
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return prefix + QString::fromLatin1(hash) + suffix;
}

// Path, size and modification time together: a file replaced under the same path normally gets a
// new key, so a JPEG made from the old content is not taken for it.
QByteArray fileKey(const QString &file)
{
    const QFileInfo info(file);
    return QFile::encodeName(info.absoluteFilePath()) + '\n' + QByteArray::number(info.size()) + '\n'
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

// Only computes the path and writes nothing. The frame enters the name as requested, so
// filesInUse() must pass the same number that jpegOfFrame() was given to arrive at the same file.
QString jpegOfFramePath(const QString &file, int frame, const QString &folder)
{
    return QDir(folder).filePath(
        madeName(QStringLiteral("desktop-"), fileKey(file), QStringLiteral("-%1.jpg").arg(frame)));
}

// The parameters are taken by value because the coroutine can be suspended after the caller's own
// variables are gone.
QCoro::Task<Result<QString>> jpegOfFrame(QString file, int frame, QString folder)
{
    const QString out = jpegOfFramePath(file, frame, folder);
    // The name stands for the file's state and the frame, so an existing file is the finished
    // answer.
    if (QFileInfo(out).isFile())
        co_return out;
    // Off the main thread: the error, or nothing when written. (The job is
    // named: GCC 12 destroys a lambda written inside co_await twice.)
    const auto job = [file, frame, out]() -> std::optional<QiroError> {
        const Result<ImageSource> source = ImageSource::open(file);
        if (!source)
            return DesktopError::make(DesktopError::badPicture, source.error().description);
        // Decoding uses the index from clampIndex(), while the file name keeps the number as
        // requested.
        const Result<QImage> image = source->decodeFrame(source->clampIndex(frame));
        if (!image)
            return DesktopError::make(DesktopError::badPicture, image.error().description);
        QString error;
        if (!writeJpeg(*image, out, 94, &error))
            return DesktopError::make(DesktopError::badPicture, error);
        return std::nullopt;
    };
    QFuture<std::optional<QiroError>> writing = QtConcurrent::run(job);
    const std::optional<QiroError> failed = co_await writing;
    if (failed)
        co_return *failed;
    co_return out;
}

// Goes by the name alone, so the prefix must stay equal to the one in composedPicture().
// Single-frame files cannot match: after "desktop-" they continue with a hex digit, never "s".
bool isComposedPicture(const QString &path)
{
    return QFileInfo(path).fileName().startsWith(QLatin1String("desktop-span-"));
}

QCoro::Task<Result<QString>> composedPicture(QRect canvas, QList<PicturePart> parts, qreal scale, QString folder)
{
    // The key takes in the scale, the canvas and, in list order, each part's rectangle, frame and
    // file state. Anything new that changes the pixels has to be added here, or an older picture
    // with the same name would be returned.
    QByteArray key = QByteArray::number(scale);
    const auto rectKey = [](const QRect &rect) {
        return QByteArray::number(rect.x()) + ',' + QByteArray::number(rect.y()) + ','
               + QByteArray::number(rect.width()) + ',' + QByteArray::number(rect.height());
    };
    key += '\n' + rectKey(canvas);
    for (const PicturePart &part : parts) {
        key += '\n' + rectKey(part.geometry) + ',' + QByteArray::number(part.frame) + ','
               + (part.file.isEmpty() ? QByteArray() : fileKey(part.file));
    }
    const QString out = QDir(folder).filePath(madeName(QStringLiteral("desktop-span-"), key, QStringLiteral(".jpg")));
    if (QFileInfo(out).isFile())
        co_return out;

    // The parts decode in parallel. Futures are appended in the order of `parts`, so index i below
    // means the same part in both lists.
    QList<QFuture<QImage>> decoding;
    for (const PicturePart &part : parts) {
        decoding.append(QtConcurrent::run([part]() -> QImage {
            // A null image stands both for "no file" and for "unreadable"; the loop below tells
            // them apart by the file name.
            if (part.file.isEmpty())
                return {};
            const Result<ImageSource> source = ImageSource::open(part.file);
            if (!source)
                return {};
            const Result<QImage> image = source->decodeFrame(source->clampIndex(part.frame));
            return image ? *image : QImage();
        }));
    }
    QList<DesktopRules::SpanPart> spans;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QImage image = co_await decoding[i];
        // Only a required part ends the whole job. Decodes still running then finish on their own
        // copies of the parts.
        if (image.isNull() && parts[i].required)
            co_return DesktopError::make(DesktopError::badPicture, QFileInfo(parts[i].file).fileName());
        if (image.isNull() && !parts[i].file.isEmpty())
            qCDebug(lcPlatform) << "a display's picture could not be read; its part stays black";
        spans.append({parts[i].geometry, image});
    }
    const auto job = [canvas, spans, scale, out]() -> QString {
        const QImage composed = DesktopRules::composePicture(canvas, spans, scale);
        QString failure;
        // An empty text means success to the caller, so a failure without a message must be given
        // one.
        if (!writeJpeg(composed, out, 94, &failure))
            return failure.isEmpty() ? QStringLiteral("cannot write the composed picture") : failure;
        return {};
    };
    QFuture<QString> writing = QtConcurrent::run(job);
    const QString error = co_await writing;
    if (!error.isEmpty())
        co_return DesktopError::make(DesktopError::badPicture, error);
    co_return out;
}

} // namespace DesktopFiles

// ---- the shared behaviour ----------------------------------------------------

QString DesktopBackend::sessionKey(const QProcessEnvironment &) const
{
    // One key per backend kind; the environment is not looked at here.
    return rawValue(kind());
}

bool DesktopBackend::followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &,
                                     const QList<DisplayInfo> &) const
{
    // Answers from the capabilities alone; the display lists play no part here.
    const DesktopCapabilities caps = capabilities();
    return kind == DynamicDesktopPicture::Kind::solar ? caps.followsDay : caps.followsAppearance;
}

QCoro::Task<std::optional<QiroError>> DesktopBackend::setDynamicPicture(DesktopContext &, QList<DisplayInfo>,
                                                                        DynamicDesktopPicture)
{
    // The default refuses and leaves the record untouched. A backend that can follow the day or
    // the appearance overrides this.
    co_return DesktopError::make(DesktopError::cannotFollow);
}

QCoro::Task<Result<QString>> DesktopBackend::shownFileFor(QString file, int frame, QString derivedFolder) const
{
    // The frame has no effect on this path: the file goes to the desktop whole.
    if (showsAsIs(file))
        co_return file;
    co_return co_await DesktopFiles::jpegOfFrame(file, frame, derivedFolder);
}

// Collects the files a record depends on: sources, derived JPEGs, what was handed to the desktop,
// and the stills of dynamic pictures. Derived names are computed from the source's present size
// and time, so after the source changes they differ from the JPEG made earlier; that one is still
// listed through entry.shown.
QStringList DesktopBackend::filesInUse(const DesktopRecord &record, const QString &derivedFolder) const
{
    QStringList files;
    const auto addPicture = [&](const QString &file, int frame) {
        if (file.isEmpty())
            return;
        files.append(file);
        if (!showsAsIs(file))
            files.append(DesktopFiles::jpegOfFramePath(file, frame, derivedFolder));
    };
    for (const DesktopRecord::Entry &entry : record.displays) {
        addPicture(entry.file, entry.frame);
        if (!entry.shown.isEmpty()) {
            files.append(entry.shown);
            const QFileInfo shown(entry.shown);
            // Both the link and the file it points to are listed, since the link is no use without
            // its target.
            if (shown.isSymLink())
                files.append(shown.symLinkTarget());
        }
        if (entry.dynamic) {
            files.append(entry.dynamic->source);
            for (const DynamicDesktopPicture::Still &still : entry.dynamic->stills)
                addPicture(still.file, still.frame);
        }
    }
    // Repeats are normal: for a file shown as it is, `file` and `shown` can be the same path.
    files.removeDuplicates();
    return files;
}

// Prepares the file once for all displays, so a picture that cannot be read fails before any
// display is touched. The displays are then set one after another, and the first failure ends the
// loop.
QCoro::Task<std::optional<QiroError>>
PerDisplayBackend::setPicture(DesktopContext &context, QList<DisplayInfo> displays, QString file, int frame)
{
    const Result<QString> shown = co_await shownFileFor(file, frame, context.derivedFolder);
    if (!shown)
        co_return shown.error();
    for (const DisplayInfo &display : displays) {
        const Result<QString> given = co_await setOne(context, display, *shown);
        if (!given)
            co_return given.error();
        // Stores the path setOne() returned, not the one passed to it, because currentPicture()
        // compares the desktop's answer with it. The empty last field drops a dynamic picture
        // recorded earlier for this display.
        context.record.displays.insert(display.connector, DesktopRecord::Entry{file, frame, *given, std::nullopt});
        // Kept at once: a later display's failure does not undo this one.
        context.record.save();
    }
    co_return std::nullopt;
}

DesktopCapabilities PerDisplayBackend::capabilities() const
{
    DesktopCapabilities caps;
    caps.perDisplay = true;
    return caps;
}

bool PerDisplayBackend::showsAsIs(const QString &file) const
{
    // Decided by the suffix, not the content: "a.JPG" is shown directly, "a.heic" goes through a
    // JPEG.
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png");
}

// Tells the picture as the user chose it, not the derived file the desktop was given. What the
// desktop reports takes precedence; the record answers when the desktop cannot be read.
QCoro::Task<std::optional<QString>> PerDisplayBackend::currentPicture(DesktopContext &context, DisplayInfo display)
{
    const auto entry = context.record.displays.constFind(display.connector);
    // `entry` may be dereferenced only when this is true.
    const bool known = entry != context.record.displays.constEnd();
    if (!capabilities().readsBack)
        co_return known ? std::optional<QString>(entry->file) : std::nullopt;
    const ReadBack read = co_await readOne(context, display);
    if (!read.ok)
        co_return known ? std::optional<QString>(entry->file) : std::nullopt;
    // The desktop still shows what was set, perhaps a derived JPEG, so the answer is the source
    // file behind it.
    if (known && read.file && *read.file == entry->shown)
        co_return entry->file;
    // The desktop reports something other than the recorded file, or no file at all, so its own
    // answer counts.
    co_return read.file;
}

// currentPicture() calls this only when readsBack is set, so a backend that sets that flag must
// override it to deliver a real reading.
QCoro::Task<PerDisplayBackend::ReadBack> PerDisplayBackend::readOne(DesktopContext &, DisplayInfo)
{
    co_return ReadBack{};
}

// ---- recording ---------------------------------------------------------------

namespace {

// Sets nothing: keeps what it is given in the record, where
// currentPicture() and `qiro-tool desktop get` find it. Shows every file as
// it is and accepts dynamic pictures, so callers' every path can be checked.
class RecordingBackend final : public PerDisplayBackend
{
public:
    DesktopBackendKind kind() const override { return DesktopBackendKind::recording; }

    DesktopCapabilities capabilities() const override
    {
        DesktopCapabilities caps;
        caps.perDisplay = true;
        // Makes currentPicture() answer straight from the record, as there is no desktop to ask.
        caps.readsBack = false;
        caps.showsHeic = true;
        caps.followsDay = true;
        caps.followsAppearance = true;
        return caps;
    }

    // With this, shownFileFor() returns each file unchanged and no JPEG is made.
    bool showsAsIs(const QString &) const override { return true; }

    QCoro::Task<std::optional<QiroError>> setDynamicPicture(DesktopContext &context, QList<DisplayInfo> displays,
                                                            DynamicDesktopPicture picture) override
    {
        // The source doubles as the shown file with frame 0, and the whole picture is kept in the
        // entry, where filesInUse() finds its stills. One save after the loop is enough, since no
        // step in it waits on a desktop that could refuse.
        for (const DisplayInfo &display : displays)
            context.record.displays.insert(display.connector,
                                           DesktopRecord::Entry{picture.source, 0, picture.source, picture});
        context.record.save();
        co_return std::nullopt;
    }

protected:
    // Returning the path unchanged makes setPicture() record it as the shown file.
    QCoro::Task<Result<QString>> setOne(DesktopContext &, DisplayInfo, QString shown) override { co_return shown; }
};

} // namespace

std::unique_ptr<DesktopBackend> makeRecordingBackend()
{
    return std::make_unique<RecordingBackend>();
}
