#pragma once

#include <QList>
#include <QUrl>

// Opens web pages in the user's browser. Only http and https addresses with a
// host are opened; every other address (file, javascript, mailto, custom
// schemes, relative or malformed ones) is refused without being passed on.
class URLOpener
{
public:
    virtual ~URLOpener() = default;

    // True when the address was allowed and handed to the browser.
    bool open(const QUrl &url);

protected:
    virtual bool openAllowed(const QUrl &url) = 0;
    // Told about each refused address; nothing by default.
    virtual void refusedUrl(const QUrl &) {}
};

// QDesktopServices::openUrl.
class LinuxURLOpener final : public URLOpener
{
protected:
    bool openAllowed(const QUrl &url) override;
};
