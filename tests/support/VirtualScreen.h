#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

// An X server of the test's own (Xvfb, 640x480). It does not reset when its
// last client leaves, so a picture set on the root window stays for reading
// back.
class VirtualScreen
{
public:
    ~VirtualScreen()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start()
    {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                         QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAllStandardOutput();
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        if (!ok)
            return false;
        m_display = QStringLiteral(":%1").arg(number);
        return true;
    }

    QString display() const { return m_display; }

    // The first program an X11 desktop test needs that is not installed
    // (the server, xwallpaper, xrandr, ImageMagick's import); empty when
    // all are.
    static QString missingProgram()
    {
        for (const char *program : {"Xvfb", "xwallpaper", "xrandr", "import"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QString::fromLatin1(program);
        }
        return {};
    }

    // The root window as the screen shows it (ImageMagick's `import`).
    QImage grab() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("ppm:-")});
        if (!process.waitForFinished(30000))
            return {};
        return QImage::fromData(process.readAllStandardOutput(), "PPM");
    }

private:
    QProcess m_process;
    QString m_display;
};
