#pragma once

#include "platform/DesktopPictures.h"

#include <QMap>
#include <QSet>

// Desktop pictures for tests: keeps each display's picture in memory (by
// connector) and records every call. Scripts: the capabilities, which kinds
// the desktop follows by itself, a failure on the Nth display set from now
// on (counting each display of each call), a display's starting picture, and
// how long each call takes (none: every call finishes at once; with a
// latency it finishes from the event loop, recorded when it is asked for),
// sets held back until the test lets them go (recorded when asked for,
// finishing in the order asked), and a desktop that cannot be read back
// (it then reports only what was set through it).
class FakeDesktopPictures final : public DesktopPictures
{
    Q_OBJECT

public:
    struct Call
    {
        enum class Kind { set, dynamic } kind = Kind::set;
        QStringList connectors;
        QString file;
        int frame = 0;
        std::optional<DynamicDesktopPicture> dynamic;
    };

    using DesktopPictures::DesktopPictures;

    QString backendName() const override { return QStringLiteral("fake"); }
    DesktopCapabilities capabilities() const override { return m_capabilities; }
    QCoro::Task<std::optional<QiroError>> setPicture(QList<DisplayInfo> displays, QString file, int frame = 0) override;
    QCoro::Task<std::optional<QString>> currentPicture(DisplayInfo display) override;
    bool followsByItself(DynamicDesktopPicture::Kind kind, const QList<DisplayInfo> &displays) const override;
    QCoro::Task<std::optional<QiroError>> setDynamicPicture(QList<DisplayInfo> displays,
                                                            DynamicDesktopPicture picture) override;
    // The files shown and, for a dynamic picture, its stills.
    QStringList filesInUse() const override;
    void setDerivedFilesFolder(const QString &folder) override { derivedFilesFolder = folder; }

    void setCapabilities(const DesktopCapabilities &capabilities) { m_capabilities = capabilities; }
    // The nth display set from now on (1 = the next one) fails with `error`.
    void failOnDisplaySet(int nth, const QiroError &error = DesktopError::make(DesktopError::toolFailed,
                                                                               QStringLiteral("scripted failure")));
    // What a display shows before anything is set.
    void setShown(const QString &connector, const QString &file) { m_shown.insert(connector, file); }
    std::optional<QString> shown(const QString &connector) const;
    void setLatency(int milliseconds) { m_latencyMs = milliseconds; }
    // While holding, sets (and dynamic sets) wait once asked for; letting go
    // finishes those waiting, in the order they were asked for.
    void holdSets() { m_holding = true; }
    void letSetsGo();
    int heldSets() const { return m_heldCount; }
    // A desktop that cannot say what it shows, as sway or X11 before Qiro
    // set anything in this session: pictures set from now on are reported,
    // nothing else.
    void stopReadingBack();

Q_SIGNALS:
    void setsLetGo();

public:
    QList<Call> calls;
    QString derivedFilesFolder;

private:
    DesktopCapabilities m_capabilities{true, true, true, false, false};
    QMap<QString, QString> m_shown;
    QMap<QString, DynamicDesktopPicture> m_dynamic;
    QCoro::Task<> waitIfHeld();

    int m_failCountdown = 0;
    int m_latencyMs = 0;
    bool m_holding = false;
    int m_heldCount = 0;
    bool m_readsBack = true;
    QSet<QString> m_setHere;
    QiroError m_failure;
};
