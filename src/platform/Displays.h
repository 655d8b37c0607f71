#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QScreen;

// One connected display as the system reports it.
struct DisplayInfo
{
    // The display's own name (the monitor model when the system knows it,
    // else the connector name); may be empty.
    QString name;
    // The output's connector name ("DP-1", "HDMI-A-2"); what desktop tools
    // such as xwallpaper and swaymsg call the output.
    QString connector;
    // A stable number for the display: screenNumberFor(connector).
    quint32 screenNumber = 0;
    // Size in logical (device-independent) pixels, and the pixel ratio.
    QSize logicalSize;
    // The top-left corner in the desktop's logical coordinates (where the
    // display sits beside the others).
    QPoint position;
    qreal devicePixelRatio = 1.0;
    // The main (primary) display.
    bool isMain = false;

    QRect geometry() const { return QRect(position, logicalSize); }

    friend bool operator==(const DisplayInfo &, const DisplayInfo &) = default;
};

// The connected displays in the system's order (the main display first when
// the system lists it first), and a signal when they change.
class Displays : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<DisplayInfo> displays() const = 0;

    // The display marked main, else the first one, else nothing.
    std::optional<DisplayInfo> mainDisplay() const;

    // The screen number of a connector name: the 32-bit FNV-1a hash of its
    // UTF-8 bytes folded to 1 ... 2^31-1, so the number stays the same for the
    // same output across runs and reconnects while two outputs of one machine
    // practically never share one. An empty name (no connector) gives 0.
    static quint32 screenNumberFor(const QString &connector);

Q_SIGNALS:
    void changed();
};

// The displays of the running QGuiApplication (QGuiApplication::screens());
// none without one.
class LinuxDisplays final : public Displays
{
    Q_OBJECT

public:
    explicit LinuxDisplays(QObject *parent = nullptr);

    QList<DisplayInfo> displays() const override;

    static DisplayInfo describe(const QScreen *screen, bool isMain);

private:
    void watchScreen(QScreen *screen);
};
