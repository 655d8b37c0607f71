#pragma once

#include <QList>
#include <QUrl>

// Opens web pages in the user's browser. Only http and https addresses are
// ever handed on: an address that comes from a catalog or a feed must not
// start a local program or open a local file. Tests use the recording double.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;

    // True for an absolute http or https address with a host.
    static bool isWebAddress(const QUrl &url);

    // Opens the address when it is a web address; returns false (and opens
    // nothing) otherwise or when the system could not open it.
    bool open(const QUrl &url);

    // The system's browser (QDesktopServices).
    static UrlOpener &system();

protected:
    virtual bool openWebAddress(const QUrl &url) = 0;
};

// Remembers the addresses it was asked to open instead of opening them.
class RecordingUrlOpener final : public UrlOpener
{
public:
    QList<QUrl> opened;

protected:
    bool openWebAddress(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
};
