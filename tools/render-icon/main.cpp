// Renders the application's SVG mark into the PNG sizes of the hicolor icon
// theme: render-icon SVG NAME OUTDIR writes OUTDIR/<N>x<N>/apps/NAME.png for
// each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char **argv)
{
    // Nothing is shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: render-icon SVG NAME OUTDIR" << Qt::endl;
        return 2;
    }
    QSvgRenderer mark(args.at(0));
    if (!mark.isValid()) {
        err << "render-icon: cannot read " << args.at(0) << Qt::endl;
        return 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        mark.render(&painter);
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        const QString file = folder + QLatin1Char('/') + args.at(1) + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !image.save(file)) {
            err << "render-icon: cannot write " << file << Qt::endl;
            return 1;
        }
    }
    return 0;
}
