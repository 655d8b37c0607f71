/*
 * Reads a whole file into memory under a byte limit, checking the file type both by name and on
 * the open descriptor. System errors are mapped to a small set of codes, and the message is built
 * in the current language when the error arises. The size reported by the system is only a first
 * estimate; the bytes actually read decide whether the limit holds.
 */
#include "core/RegularFile.h"

#include "core/AppLocalization.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QiroError fileError(int code)
{
    QString text;
    switch (code) {
    case RegularFile::absent:
        text = localized(QStringLiteral("未能打开文件，因为它不存在。"),
                         QStringLiteral("The file couldn't be opened because there is no such file."));
        break;
    case RegularFile::noPermission:
        text = localized(QStringLiteral("未能打开文件，因为您没有查看它的权限。"),
                         QStringLiteral("The file couldn't be opened because you don't have permission to view it."));
        break;
    case RegularFile::tooLarge:
        text = localized(QStringLiteral("未能打开文件，因为它太大。"),
                         QStringLiteral("The file couldn't be opened because it is too large."));
        break;
    default:
        text = localized(QStringLiteral("未能读取文件。"), QStringLiteral("The file couldn't be read."));
        break;
    }
    return QiroError(RegularFile::domain, code, text);
}

QiroError notRegular()
{
    // This shares its code with a failed read, so callers can tell the two apart only by the
    // description.
    return QiroError(RegularFile::domain, RegularFile::unreadable,
                     localized(QStringLiteral("未能打开文件，因为它不是普通文件（而是文件夹、管道或设备）。"),
                               QStringLiteral("The file couldn't be opened because it is not a regular file (it is a "
                                              "folder, a pipe or a device).")));
}

QiroError fromErrno(int error)
{
    // ENOTDIR means that a parent in the path is not a folder, so nothing can exist at the path
    // and it counts as absent.
    if (error == ENOENT || error == ENOTDIR)
        return fileError(RegularFile::absent);
    if (error == EACCES || error == EPERM)
        return fileError(RegularFile::noPermission);
    return fileError(RegularFile::unreadable);
}

// Closes the descriptor when it goes out of scope.
struct Descriptor
{
    // A copy would close the same descriptor twice, so keep one object per open file.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

namespace RegularFile {

bool isAbsent(const QiroError &error)
{
    return error.domain == domain && error.code == absent;
}

} // namespace RegularFile

Result<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening some devices does something.
    struct stat st
    {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0)
        return fromErrno(path.isEmpty() ? ENOENT : errno);
    if (!S_ISREG(st.st_mode))
        return notRegular();
    if (st.st_size > maxBytes)
        return fileError(RegularFile::tooLarge);

    // Not waiting: something else may have taken the name meanwhile.
    Descriptor file{::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0)
        return fromErrno(errno);
    // The checks are repeated on the opened file, since the name may lead elsewhere than it did at
    // the first stat.
    if (::fstat(file.fd, &st) != 0)
        return fromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular();

    // The file may grow while it is read: one byte past the limit is enough
    // to know it is too large.
    QByteArray bytes;
    // With a reported size of 100 and a limit of 1000 the buffer gets 101 bytes; the spare byte
    // lets the next read report the end without growing.
    bytes.resize(qMin<qint64>(st.st_size, maxBytes) + 1);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return fileError(RegularFile::tooLarge);
            // If that file grows and fills 101 bytes, the buffer goes to 1001: 4096 is the minimum
            // step, capped at one past the limit. A file reported as empty starts with 1 byte and
            // grows likewise.
            bytes.resize(qMin<qint64>(qMax<qint64>(filled * 2, 4096), maxBytes + 1));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fileError(RegularFile::unreadable);
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes)
        return fileError(RegularFile::tooLarge);
    // Cuts off the unused rest of the buffer, so the result holds just the bytes read.
    bytes.resize(filled);
    return bytes;
}
