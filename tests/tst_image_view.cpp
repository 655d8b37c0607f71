// The cached image view (CachedAsyncImage) and the grid card's picture
// (CardPicture, the same behaviour for a filling picture) in an offscreen
// window, loading
// through the program's image cache from a real HTTP server on 127.0.0.1 and
// from HEIC files made here: the first picture at once, later ones
// cross-faded over the duration given, superseded loads dropped, the
// built-in thumbnail standing in and fading in for another wallpaper.
#include "core/BuiltInResources.h"
#include "imaging/HeicWriter.h"
#include "imaging/JpegWriter.h"
#include "services/DiskImageCache.h"
#include "support/LoopbackServer.h"
#include "support/TempHome.h"
#include "views/ViewModules.h"
#include "views/components/CachedImageLoader.h"
#include "views/components/PictureLayer.h"

#include <QAbstractAnimation>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <thread>

QIRO_IMPORT_VIEW_MODULES

namespace {

QByteArray jpegOf(QColor colour, QSize size = QSize(64, 36))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return encodeJpeg(image, 90);
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 30 && qAbs(a.green() - b.green()) <= 30 && qAbs(a.blue() - b.blue()) <= 30;
}

QColor centreOf(const QImage &image)
{
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Serves pictures by path, each after an optional delay; others are 404.
class PictureHost
{
public:
    PictureHost()
    {
        m_server.server().Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            std::pair<QByteArray, int> route;
            {
                QMutexLocker lock(&m_mutex);
                route = m_routes.value(QString::fromStdString(req.path), {QByteArray(), -1});
            }
            if (route.second > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(route.second));
            if (route.second < 0) {
                res.status = 404;
                return;
            }
            res.set_content(route.first.toStdString(), "image/jpeg");
        });
        m_server.start();
    }
    // A picture of one colour at `path`, answered after `delayMs`.
    QString serve(const QString &path, QColor colour, int delayMs = 0, QSize size = QSize(64, 36))
    {
        QMutexLocker lock(&m_mutex);
        m_routes.insert(path, {jpegOf(colour, size), delayMs});
        return m_server.url(path).toString();
    }
    // `image` itself at `path`, without loss.
    QString serve(const QString &path, const QImage &image)
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QMutexLocker lock(&m_mutex);
        m_routes.insert(path, {png, 0});
        return m_server.url(path).toString();
    }
    QString missing(const QString &path) const { return m_server.url(path).toString(); }

private:
    LoopbackServer m_server;
    QMutex m_mutex;
    QHash<QString, std::pair<QByteArray, int>> m_routes;
};

// A window holding one CachedAsyncImage (or another view of the same
// parts, `type`) on black, and what its parts show.
class ImageWindow
{
public:
    // The view's properties are written into its QML, so they are set while
    // it is built, as a caller's bindings are.
    ImageWindow(QQmlEngine &engine, const QVariantMap &properties,
                const QString &type = QStringLiteral("CachedAsyncImage"))
    {
        QString bindings;
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            const QVariant &value = it.value();
            const QString text =
                value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
                    ? value.toString()
                    : QString::fromUtf8(QJsonDocument(QJsonArray{value.toString()}).toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1);
            bindings += QStringLiteral("; %1: %2").arg(it.key(), text);
        }
        QQmlComponent component(&engine);
        component.setData(QStringLiteral("import QtQuick\nimport Qiro.Components\n"
                                         "Window { width: 160; height: 90; color: \"black\"\n"
                                         "  property alias image: image\n"
                                         "  %2 { id: image; anchors.fill: parent%1 } }")
                              .arg(bindings, type)
                              .toUtf8(),
                          QUrl());
        // Built in two steps, so every fade is seen, also one made while the
        // view completes (a picture the cache answers at once).
        m_window.reset(qobject_cast<QQuickWindow *>(component.beginCreate(engine.rootContext())));
        if (!m_window) {
            qWarning() << component.errorString();
            return;
        }
        m_image = m_window->property("image").value<QQuickItem *>();
        if (!m_image)
            return;
        m_loader = m_image->findChild<CachedImageLoader *>("loader");
        m_top = m_image->findChild<QQuickItem *>("top");
        m_base = m_image->findChild<QQuickItem *>("base");
        m_fade = m_image->findChild<QObject *>("fade");
        m_spinner = m_image->findChild<QQuickItem *>("spinner");
        if (m_loader && m_top) {
            // After the view's own handler: the top picture's opacity as
            // the fade begins.
            QObject::connect(m_loader, &CachedImageLoader::fadeIn, m_loader, [this](int milliseconds) {
                m_fades.append(milliseconds);
                m_startOpacities.append(m_top->opacity());
            });
        }
        component.completeCreate();
        m_window->show();
        m_exposed = QTest::qWaitForWindowExposed(m_window.get());
    }

    bool ok() const { return m_window && m_exposed && m_loader && m_top && m_base && m_fade && m_spinner; }
    // Both layers show their pictures as they are now (drawn on the
    // drawing threads).
    bool drawn() const { return m_top->property("ready").toBool() && m_base->property("ready").toBool(); }
    bool waitDrawn() const
    {
        return QTest::qWaitFor([this] { return drawn(); }, 5000);
    }
    QQuickItem *image() const { return m_image; }
    CachedImageLoader *loader() const { return m_loader; }
    QQuickItem *top() const { return m_top; }
    QObject *fade() const { return m_fade; }
    // Whether the cross-fade runs (a QML animation or a C++ one), and its
    // milliseconds.
    bool fadeRunning() const
    {
        const QVariant running = m_fade->property("running");
        return running.isValid() ? running.toBool()
                                 : m_fade->property("state").toInt() == int(QAbstractAnimation::Running);
    }
    int fadeDuration() const { return m_fade->property("duration").toInt(); }
    // The durations of the fades so far (0: shown at once).
    const QList<int> &fades() const { return m_fades; }
    const QList<double> &startOpacities() const { return m_startOpacities; }
    QQuickItem *spinner() const { return m_spinner; }
    QColor shownCentre() const { return centreOf(m_window->grabWindow()); }
    QColor shownAt(QPoint point) const { return m_window->grabWindow().pixelColor(point); }
    QImage shown() const { return m_window->grabWindow(); }
    QQuickWindow *window() const { return m_window.get(); }
    QColor currentCentre() const { return centreOf(m_loader->currentPicture()); }
    QColor baseCentre() const { return centreOf(m_loader->basePicture()); }
    void destroy() { m_window.reset(); }

private:
    std::unique_ptr<QQuickWindow> m_window;
    bool m_exposed = false;
    QQuickItem *m_image = nullptr;
    CachedImageLoader *m_loader = nullptr;
    QQuickItem *m_top = nullptr;
    QQuickItem *m_base = nullptr;
    QObject *m_fade = nullptr;
    QQuickItem *m_spinner = nullptr;
    QList<int> m_fades;
    QList<double> m_startOpacities;
};

} // namespace

class TestImageView : public QObject
{
    Q_OBJECT

    // The program's image cache lives for the whole process, so its folders
    // do too; every test uses addresses of its own.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<PictureHost> m_host;
    std::unique_ptr<QQmlEngine> m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<TempHome>();
        m_host = std::make_unique<PictureHost>();
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(viewModulesImportPath);
    }

    void cleanupTestCase()
    {
        overrideBuiltInResourcesFolder({});
        m_engine.reset();
    }

    void firstPictureAtOnceLaterOnesCrossFade_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stepsFrames");
        QTest::addColumn<double>("crossfade");
        QTest::addColumn<QString>("type");
        QTest::newRow("new address, a card's fade") << "address" << false << 0.55 << "CachedAsyncImage";
        QTest::newRow("next frame of a local HEIC file, the hero's fade")
            << "frames" << true << 0.85 << "CachedAsyncImage";
        QTest::newRow("a grid card's picture") << "card" << false << 0.55 << "CardPicture";
    }

    void firstPictureAtOnceLaterOnesCrossFade()
    {
        QFETCH(QString, name);
        QFETCH(bool, stepsFrames);
        QFETCH(double, crossfade);
        QFETCH(QString, type);
        QVariantMap properties{{"crossfadeDuration", crossfade}};
        QColor first = Qt::red;
        QColor second = Qt::green;
        if (stepsFrames) {
            first = testFrameColor(0);
            second = testFrameColor(1);
            const QString heic = m_home->filePath(name + ".heic");
            QVERIFY(writeTestHeic(heic, 2, QSize(64, 36)));
            properties.insert("urlString", m_host->missing("/" + name + "-none.jpg"));
            properties.insert("localHEICURL", QUrl::fromLocalFile(heic));
        } else {
            properties.insert("urlString", m_host->serve("/" + name + "-red.jpg", Qt::red));
        }

        ImageWindow view(*m_engine, properties, type);
        QVERIFY(view.ok());
        const QList<int> &fades = view.fades();
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        // The first picture: no fade, fully drawn.
        QCOMPARE(fades.size(), 1);
        QCOMPARE(fades[0], 0);
        QCOMPARE(view.top()->opacity(), 1.0);
        QVERIFY(view.waitDrawn());
        QVERIFY2(near(view.shownCentre(), first), qPrintable(view.shownCentre().name()));

        // The next picture fades in over the duration given, the old one
        // beneath it.
        if (stepsFrames)
            view.image()->setProperty("localStageIndex", 1);
        else
            view.image()->setProperty("urlString", m_host->serve("/" + name + "-green.jpg", Qt::green));
        QVERIFY(QTest::qWaitFor([&] { return fades.size() == 2; }, 5000));
        QElapsedTimer fading;
        fading.start();
        const int milliseconds = qRound(crossfade * 1000);
        QCOMPARE(fades[1], milliseconds);
        QCOMPARE(view.startOpacities()[1], 0.0);
        // The fade starts once the new picture is drawn.
        QVERIFY(QTest::qWaitFor([&] { return view.fadeRunning(); }, 5000));
        QCOMPARE(view.fadeDuration(), milliseconds);
        QVERIFY(near(view.currentCentre(), second));
        QVERIFY(near(view.baseCentre(), first));
        QQuickItem *base = view.image()->findChild<QQuickItem *>("base");
        QVERIFY(base && base->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return view.top()->opacity() == 1.0; }, 5000));
        QVERIFY2(fading.elapsed() >= milliseconds - 100, qPrintable(QString::number(fading.elapsed())));
        QVERIFY2(near(view.shownCentre(), second), qPrintable(view.shownCentre().name()));
        // Once the fade has ended the old picture is let go and the picture
        // beneath is no longer drawn.
        QVERIFY(QTest::qWaitFor([&] { return near(view.baseCentre(), second); }, 5000));
        QVERIFY(!base->isVisible());

        // A fade that ends while the view is hidden leaves the same: shown
        // again, the picture beneath is not drawn.
        if (!stepsFrames) {
            view.image()->setProperty("urlString", m_host->serve("/" + name + "-blue.jpg", Qt::blue));
            QVERIFY(QTest::qWaitFor([&] { return view.fadeRunning(); }, 5000));
            view.image()->setVisible(false);
            QVERIFY(QTest::qWaitFor([&] { return near(view.baseCentre(), Qt::blue); }, 5000));
            QVERIFY(!view.fadeRunning());
            view.image()->setVisible(true);
            QVERIFY(!base->isVisible());
        }

        // Another view of a picture in memory has it at once: no spinner,
        // no fade once drawn.
        if (!stepsFrames) {
            ImageWindow again(*m_engine, {{"urlString", properties["urlString"]}, {"crossfadeDuration", crossfade}},
                              type);
            QVERIFY(again.ok());
            QVERIFY(again.loader()->hasCurrent());
            QCOMPARE(again.fades(), QList<int>{0});
            QCOMPARE(again.top()->opacity(), 1.0);
            QVERIFY(!again.spinner()->isVisible());
            QVERIFY(again.waitDrawn());
        }
    }

    void picturesFillOrFit_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("coversEdges");
        QTest::addColumn<int>("radius");
        QTest::addColumn<bool>("coversCorner");
        QTest::newRow("fill") << int(PictureLayer::Fill) << true << 0 << true;
        QTest::newRow("fit") << int(PictureLayer::Fit) << false << 0 << false;
        // Rounded corners are cut out of the picture itself.
        QTest::newRow("fill, rounded") << int(PictureLayer::Fill) << true << 20 << false;
    }

    void picturesFillOrFit()
    {
        // A tall picture in the 160x90 view: filling covers its sides, fitting
        // leaves them to the placeholder.
        QFETCH(int, mode);
        QFETCH(bool, coversEdges);
        QFETCH(int, radius);
        QFETCH(bool, coversCorner);
        const QString address = m_host->serve("/tall.jpg", Qt::red, 0, QSize(36, 64));
        ImageWindow view(*m_engine, {{"urlString", address}, {"contentMode", mode}, {"radius", radius}});
        QVERIFY(view.ok());
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        QVERIFY(view.waitDrawn());
        QVERIFY(near(view.shownCentre(), Qt::red));
        QCOMPARE(near(view.shownAt(QPoint(4, 45)), Qt::red), coversEdges);
        QCOMPARE(near(view.shownAt(QPoint(155, 45)), Qt::red), coversEdges);
        QCOMPARE(near(view.shownAt(QPoint(1, 1)), Qt::red), coversCorner);
        QVERIFY(near(view.shownAt(QPoint(80, 1)), Qt::red));
    }

    void pictureLandsOnWholePixelsOrSmoothly()
    {
        // Stripes two pixels wide, exactly the view's size: on whole pixels
        // the window shows them as they are, not blended.
        QImage stripes(160, 90, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixelColor(x, y, (x / 2) % 2 ? Qt::white : Qt::black);
        const QString address = m_host->serve("/stripes.png", stripes);
        ImageWindow view(*m_engine, {{"urlString", address}, {"contentMode", int(PictureLayer::Fill)}});
        QVERIFY(view.ok());
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent() && !view.fadeRunning(); }, 5000));
        QVERIFY(view.waitDrawn());
        const auto greys = [](const QImage &image) {
            int count = 0;
            for (int x = 10; x < 150; ++x) {
                const int value = qGray(image.pixel(x, 45));
                count += value > 40 && value < 215;
            }
            return count;
        };
        const QImage aligned = view.shown();
        QCOMPARE(greys(aligned), 0);
        for (int x = 10; x < 150; ++x)
            QCOMPARE(aligned.pixelColor(x, 45), stripes.pixelColor(x, 45));
        // Off whole pixels and back (a parent moved, as a scrolled list
        // moves its cells): the picture stays, and shows exactly again.
        view.window()->contentItem()->setX(0.5);
        QTest::qWait(50);
        QVERIFY(view.shown().pixelColor(80, 45).isValid());
        view.window()->contentItem()->setX(0);
        QVERIFY(QTest::qWaitFor([&] { return view.shown() == aligned; }, 2000));
    }

    void roundedPictureShowsItsWholeDrawing()
    {
        // A filled, rounded view draws an opaque picture as pieces (the
        // corners' rows and the band between them): the window shows
        // exactly what one drawing of the whole picture shows, every row in
        // its place, scaled and cut as the view fills.
        QImage pattern(240, 120, QImage::Format_RGB32);
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x)
                pattern.setPixel(x, y, qRgb(x, y * 2, (x / 3 + y) % 2 ? 255 : 0));
        const QString address = m_host->serve("/rounded.png", pattern);
        ImageWindow view(*m_engine, {{"urlString", address}, {"radius", 12}});
        QVERIFY(view.ok());
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent() && !view.fadeRunning(); }, 5000));
        QTest::qWait(50);
        QImage expected(160, 90, QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.drawImage(
                0, 0, PictureLayer::render(view.loader()->currentPicture(), QSize(160, 90), PictureLayer::Fill, 12));
        }
        const QImage shown = view.shown().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
                worst =
                    std::max({worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a pixel off by %1").arg(worst)));
    }

    void picturesDecodeAtTheViewsSize()
    {
        // A 640x360 picture in the filled 160x90 view is decoded and cut for
        // that size, so it is drawn as it is; a view grown past it (in its
        // bucket or beyond) loads it again at its size, without a fade.
        const QString address = m_host->serve("/sized.jpg", Qt::red, 0, QSize(640, 360));
        ImageWindow view(*m_engine, {{"urlString", address}});
        QVERIFY(view.ok());
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        QCOMPARE(view.loader()->currentPicture().size(), QSize(160, 90));
        view.image()->window()->resize(160, 96);
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->currentPicture().height() == 96; }, 5000));
        QCOMPARE(view.loader()->currentPicture().width(), 160);
        view.image()->window()->resize(480, 270);
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->currentPicture().width() == 480; }, 5000));
        QCOMPARE(view.loader()->currentPicture().height(), 270);
        QCOMPARE(view.fades(), QList<int>{0});
        QVERIFY(view.waitDrawn());
        QVERIFY(near(view.shownCentre(), Qt::red));
        // A smaller view in another bucket loads the cut of its own size.
        view.image()->window()->resize(200, 100);
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->currentPicture().width() == 200; }, 5000));
        QCOMPARE(view.loader()->currentPicture().height(), 100);
        QCOMPARE(view.fades(), QList<int>{0});
        // Fitted, it loads the whole picture for its bucket (228x128), and
        // keeps it when smaller.
        view.image()->setProperty("contentMode", int(PictureLayer::Fit));
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->currentPicture().width() == 228; }, 5000));
        view.image()->window()->resize(160, 90);
        QTest::qWait(100);
        QCOMPARE(view.loader()->currentPicture().width(), 228);
    }

    void aViewWithoutRoomLoadsNothingUntilLaidOut()
    {
        // Its margins leave the view a negative width (-40) until the window
        // grows: no picture is decoded at its stored size meanwhile.
        const QString address = m_host->serve("/squeezed.jpg", Qt::red, 0, QSize(640, 360));
        ImageWindow view(*m_engine, {{"urlString", address}, {"anchors.rightMargin", 200}});
        QVERIFY(view.ok());
        QCOMPARE(view.loader()->decodeWidth(), 0);
        QTest::qWait(200);
        QVERIFY(!view.loader()->hasPicture());
        QVERIFY(!DiskImageCache::shared().memoryContains(address));
        view.image()->window()->resize(400, 90);
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        // Cut for the view's size.
        QCOMPARE(view.loader()->currentPicture().size(), QSize(200, 90));
    }

    void supersededLoadsAreDropped()
    {
        const QString slow = m_host->serve("/superseded-red.jpg", Qt::red, 600);
        const QString fast = m_host->serve("/superseded-green.jpg", Qt::green);
        ImageWindow view(*m_engine, {{"urlString", slow}});
        QVERIFY(view.ok());
        QList<QColor> shown;
        connect(view.loader(), &CachedImageLoader::picturesChanged, this, [&] { shown.append(view.currentCentre()); });
        QTest::qWait(50);
        view.image()->setProperty("urlString", fast);
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        // Well past the slow reply: only the new address's picture came.
        QTest::qWait(900);
        QCOMPARE(shown.size(), 1);
        QVERIFY(near(shown[0], Qt::green));
        QVERIFY(view.waitDrawn());
        QVERIFY(near(view.shownCentre(), Qt::green));

        // A view that goes away while its picture loads: nothing arrives for
        // it and nothing breaks.
        const QString late = m_host->serve("/superseded-late.jpg", Qt::blue, 300);
        ImageWindow gone(*m_engine, {{"urlString", late}});
        QVERIFY(gone.ok());
        QPointer<CachedImageLoader> loader = gone.loader();
        QTest::qWait(20);
        gone.destroy();
        QVERIFY(!loader);
        QTest::qWait(500);
    }

    void picturesShowOnceDrawnAndStaleDrawingsNeverLand_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("image view") << "CachedAsyncImage";
        QTest::newRow("card picture") << "CardPicture";
    }

    void picturesShowOnceDrawnAndStaleDrawingsNeverLand()
    {
        QFETCH(QString, type);
        const QString red = m_host->serve("/drawn-red-" + type + ".jpg", Qt::red);
        ImageWindow view(*m_engine, {{"urlString", red}, {"crossfadeDuration", 0.85}}, type);
        QVERIFY(view.ok());
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        QVERIFY(view.waitDrawn());
        QVERIFY(near(view.shownCentre(), Qt::red));

        // The drawing threads held busy: a new picture waits to be drawn.
        QSemaphore started;
        QSemaphore gate;
        QThreadPool &threads = PictureLayer::drawingThreads();
        const int count = threads.maxThreadCount();
        for (int i = 0; i < count; ++i)
            threads.start([&] {
                started.release();
                gate.acquire();
            });
        started.acquire(count);
        auto release = qScopeGuard([&] { gate.release(count); });

        // The hero's cross-fade waits for its picture, the old one shown.
        const QList<int> &fades = view.fades();
        view.image()->setProperty("urlString", m_host->serve("/drawn-green-" + type + ".jpg", Qt::green));
        QVERIFY(QTest::qWaitFor([&] { return fades.size() == 2; }, 5000));
        QTest::qWait(100);
        QVERIFY(!view.top()->property("ready").toBool());
        QVERIFY(!view.fadeRunning());
        QCOMPARE(view.top()->opacity(), 0.0);
        QVERIFY2(near(view.shownCentre(), Qt::red), qPrintable(view.shownCentre().name()));

        // Back to the red picture, without a fade, before the green one is
        // drawn: red shows at once (drawn already), and the green drawing
        // never lands.
        view.image()->setProperty("crossfadeDuration", 0);
        view.image()->setProperty("urlString", red);
        QVERIFY(QTest::qWaitFor([&] { return fades.size() == 3; }, 5000));
        QCOMPARE(fades[2], 0);
        QVERIFY(view.waitDrawn());
        QVERIFY2(near(view.shownCentre(), Qt::red), qPrintable(view.shownCentre().name()));
        release.dismiss();
        gate.release(count);
        QTest::qWait(300);
        QVERIFY(view.drawn());
        QVERIFY2(near(view.shownCentre(), Qt::red), qPrintable(view.shownCentre().name()));
        QCOMPARE(view.top()->opacity(), 1.0);
    }

    void builtInThumbnailStandsIn_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("image view") << "CachedAsyncImage";
        QTest::newRow("card picture") << "CardPicture";
    }

    void builtInThumbnailStandsIn()
    {
        QFETCH(QString, type);
        const QString prefix = "/" + type;
        // Built-in thumbnails: blue for wp-a, yellow for wp-b.
        const QString resources = m_home->filePath("resources");
        QVERIFY(QDir().mkpath(resources + "/thumbs"));
        for (const auto &[id, colour] : {std::pair{"wp-a", Qt::blue}, std::pair{"wp-b", Qt::yellow}}) {
            QFile file(resources + "/thumbs/" + id + ".jpg");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(jpegOf(colour));
        }
        overrideBuiltInResourcesFolder(resources);

        // While the picture loads the thumbnail is the base picture, drawn
        // without a fade; the picture then shows at once.
        ImageWindow view(
            *m_engine,
            {{"urlString", m_host->serve(prefix + "/thumb-red.jpg", Qt::red, 800)}, {"bundledThumbID", "wp-a"}}, type);
        QVERIFY(view.ok());
        const QList<int> &fades = view.fades();
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasPicture(); }, 5000));
        QVERIFY(!view.loader()->hasCurrent());
        QVERIFY(near(view.baseCentre(), Qt::blue));
        QVERIFY(!view.spinner()->isVisible());
        QVERIFY(view.waitDrawn());
        QVERIFY2(near(view.shownCentre(), Qt::blue), qPrintable(view.shownCentre().name()));
        QVERIFY(QTest::qWaitFor([&] { return view.loader()->hasCurrent(); }, 5000));
        QCOMPARE(fades.size(), 1);
        QCOMPARE(fades[0], 0);
        QVERIFY(near(view.currentCentre(), Qt::red));

        // Another wallpaper: its thumbnail fades in over 0.32 s, then its
        // picture cross-fades in.
        view.image()->setProperty("bundledThumbID", "wp-b");
        view.image()->setProperty("urlString", m_host->serve(prefix + "/thumb-green.jpg", Qt::green, 800));
        QVERIFY(QTest::qWaitFor([&] { return fades.size() == 2; }, 5000));
        QCOMPARE(fades[1], CachedImageLoader::bundledSwapMilliseconds);
        QVERIFY(near(view.currentCentre(), Qt::yellow));
        QVERIFY(near(view.baseCentre(), Qt::red));
        QVERIFY(QTest::qWaitFor([&] { return fades.size() == 3; }, 5000));
        QCOMPARE(fades[2], 550);
        QVERIFY(near(view.currentCentre(), Qt::green));
        QVERIFY(near(view.baseCentre(), Qt::yellow));

        // No picture at the address: the cache answers with the thumbnail.
        ImageWindow fallback(
            *m_engine, {{"urlString", m_host->missing(prefix + "/thumb-none.jpg")}, {"bundledThumbID", "wp-a"}}, type);
        QVERIFY(fallback.ok());
        QVERIFY(QTest::qWaitFor([&] { return fallback.loader()->hasCurrent(); }, 5000));
        QVERIFY(near(fallback.currentCentre(), Qt::blue));

        // Nothing anywhere: the spinner stays.
        ImageWindow nothing(
            *m_engine, {{"urlString", m_host->missing(prefix + "/thumb-nothing.jpg")}, {"bundledThumbID", "x"}}, type);
        QVERIFY(nothing.ok());
        QTest::qWait(500);
        QVERIFY(!nothing.loader()->hasPicture());
        QVERIFY(nothing.spinner()->isVisible());
        // The faint placeholder (white at 5 %) beside it, turning.
        const QColor placeholder = nothing.shownAt(QPoint(20, 45));
        QVERIFY2(qAbs(placeholder.red() - 13) <= 2 && placeholder.red() == placeholder.blue(),
                 qPrintable(placeholder.name()));
        // The card's spinner turns its item (an animator turns only what is
        // drawn of it).
        if (type == "CardPicture") {
            const qreal turned = nothing.spinner()->rotation();
            QVERIFY(QTest::qWaitFor([&] { return nothing.spinner()->rotation() != turned; }, 2000));
        }
    }
};

QTEST_MAIN(TestImageView)
#include "tst_image_view.moc"
