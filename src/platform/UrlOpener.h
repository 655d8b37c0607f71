#pragma once

#include <QList>
#include <QUrl>

// Opens web pages in the user's browser. Only http and https addresses with a
// host are opened; every other address (file, javascript, mailto, custom
// schemes, relative or malformed ones) is refused without being passed on: an
// address that comes from a catalog or a feed must not start a local program
// or open a local file. Tests use a recording double.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // True when the address was allowed and handed to the browser.
    bool open(const QUrl &url);

    // True for an absolute http or https address with a host.
    static bool isAllowed(const QUrl &url);
    static bool isWebAddress(const QUrl &url) { return isAllowed(url); }

    // The system's browser (QDesktopServices).
    static UrlOpener &system();

protected:
    virtual bool openAllowed(const QUrl &url) = 0;
    // Told about each refused address; nothing by default.
    virtual void refusedUrl(const QUrl &) {}
};

// QDesktopServices::openUrl.
class LinuxUrlOpener final : public UrlOpener
{
protected:
    bool openAllowed(const QUrl &url) override;
};

// Remembers the addresses it was asked to open instead of opening them.
class RecordingUrlOpener final : public UrlOpener
{
public:
    QList<QUrl> opened;

protected:
    bool openAllowed(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};
