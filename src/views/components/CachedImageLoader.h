#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QSize>
#include <QUrl>

#include <optional>

// The state behind CachedAsyncImage: asks the image cache
// (DiskImageCache::shared()) for the picture of an address and decides what
// the view draws and how it fades. The view draws two pictures: the base
// (the previous picture, else the current one, else the built-in thumbnail
// of bundledThumbID) and, on top, the current picture, which fades in over
// the duration that fadeIn() gives.
//
// A load runs when the view is complete and again whenever its key changes:
// the address, the local HEIC file or the frame index (a change of
// bundledThumbID alone does not run it). Property changes made together are
// taken together, on the next turn of the event loop. The first picture of a
// view is shown at once; every later one cross-fades over crossfadeDuration.
// When a load starts with a bundledThumbID other than the last load's and
// that wallpaper has a built-in thumbnail, the thumbnail fades in first
// (0.32 s) unless the picture arrives before it.
//
// A superseded load is cancelled and its result dropped: a new key, or the
// loader going away, never lets an older picture appear. Nothing is decoded
// on the calling thread; pictures the cache holds in memory arrive at once.
//
// Pictures are decoded at decodeSize, the size the view shows them at: while
// that size is set but empty (a view not laid out yet) nothing loads; when it
// grows past the bucket of the picture shown (a filled view's: past the size
// its picture was cut for, or into another bucket), the same picture loads
// again at the new size and replaces it without a fade; a smaller size keeps
// it. Once the view's fade has ended (fadeFinished()), the picture beneath is
// let go.
class CachedImageLoader : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // An http or https address, a file URL text or an absolute path.
    Q_PROPERTY(QString urlString READ urlString WRITE setUrlString NOTIFY urlStringChanged)
    // A wallpaper whose built-in thumbnail stands in; empty: none.
    Q_PROPERTY(QString bundledThumbID READ bundledThumbID WRITE setBundledThumbID NOTIFY bundledThumbIDChanged)
    // A local HEIC file whose frame localStageIndex is shown in place of the
    // address; empty: none.
    Q_PROPERTY(QUrl localHEICURL READ localHEICURL WRITE setLocalHEICURL NOTIFY localHEICURLChanged)
    Q_PROPERTY(int localStageIndex READ localStageIndex WRITE setLocalStageIndex NOTIFY localStageIndexChanged)
    // Seconds of the cross-fade to a newly loaded picture.
    Q_PROPERTY(
        double crossfadeDuration READ crossfadeDuration WRITE setCrossfadeDuration NOTIFY crossfadeDurationChanged)
    // The size the pictures are shown at, in device pixels; not set (-1):
    // decoded at their stored size.
    Q_PROPERTY(int decodeWidth READ decodeWidth WRITE setDecodeWidth NOTIFY decodeSizeChanged)
    Q_PROPERTY(int decodeHeight READ decodeHeight WRITE setDecodeHeight NOTIFY decodeSizeChanged)
    // The view fills its size with the picture's middle: only the part it can
    // show is decoded and kept (with a decode size only).
    Q_PROPERTY(bool cropToFill READ cropToFill WRITE setCropToFill NOTIFY cropToFillChanged)
    // Whether there is a base picture (else the view shows its spinner).
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY picturesChanged)
    // Whether there is a current picture to draw on top.
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY picturesChanged)
    // Whether the pictures drawn have no transparency of their own (a
    // picture that fills the view then hides whatever lies beneath it).
    Q_PROPERTY(bool isOpaque READ isOpaque NOTIFY picturesChanged)

public:
    // The fade of a built-in thumbnail that stands in for a new wallpaper.
    static constexpr int bundledSwapMilliseconds = 320;

    explicit CachedImageLoader(QObject *parent = nullptr);
    ~CachedImageLoader() override;

    QString urlString() const { return m_urlString; }
    void setUrlString(const QString &text);
    QString bundledThumbID() const { return m_bundledThumbID; }
    void setBundledThumbID(const QString &id);
    QUrl localHEICURL() const { return m_localHEICURL; }
    void setLocalHEICURL(const QUrl &url);
    int localStageIndex() const { return m_localStageIndex; }
    void setLocalStageIndex(int index);
    double crossfadeDuration() const { return m_crossfadeDuration; }
    void setCrossfadeDuration(double seconds);
    int decodeWidth() const { return m_decodeWidth; }
    void setDecodeWidth(int width);
    int decodeHeight() const { return m_decodeHeight; }
    bool cropToFill() const { return m_cropToFill; }
    void setCropToFill(bool crop);
    void setDecodeHeight(int height);

    // The view's fade to the current picture has ended: the picture beneath
    // it is no longer drawn and is let go.
    Q_INVOKABLE void fadeFinished();

    // What the view draws.
    QImage basePicture() const;
    QImage currentPicture() const { return m_current; }
    bool hasPicture() const { return !basePicture().isNull(); }
    bool hasCurrent() const { return !m_current.isNull(); }
    bool isOpaque() const
    {
        const QImage base = basePicture();
        return !base.isNull() && !base.hasAlphaChannel() && !m_current.hasAlphaChannel();
    }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void urlStringChanged();
    void bundledThumbIDChanged();
    void localHEICURLChanged();
    void localStageIndexChanged();
    void crossfadeDurationChanged();
    void decodeSizeChanged();
    void cropToFillChanged();
    // The base or current picture changed.
    void picturesChanged();
    // The current picture is new: show it from transparent to opaque over
    // `milliseconds` (0: at once). Emitted before picturesChanged.
    void fadeIn(int milliseconds);

private:
    QString loadKey() const;
    // The decode size (invalid: not set).
    QSize pixelDecodeSize() const;
    void scheduleUpdate();
    void sizeChanged();
    // Takes the properties as they are now: the stand-in thumbnail, and a new
    // load when the key changed.
    void update();
    void load(bool resizeOnly = false);
    void requestBundled(const QString &id);
    void bundledArrived(const QString &id, const QImage &picture);
    void pictureArrived(quint64 number, const QImage &picture);
    // Shows `picture` as the current one, fading over `milliseconds`, the old
    // current picture (or, when there is none, `picture` itself) beneath.
    void showOnTop(const QImage &picture, int milliseconds);

    QString m_urlString;
    QString m_bundledThumbID;
    QUrl m_localHEICURL;
    int m_localStageIndex = 0;
    double m_crossfadeDuration = 0.55;
    int m_decodeWidth = -1;
    int m_decodeHeight = -1;
    bool m_cropToFill = false;

    bool m_complete = false;
    bool m_updateQueued = false;
    std::optional<QString> m_lastKey;
    QString m_lastBundledID;

    QImage m_previous;
    QImage m_current;
    // The built-in thumbnail drawn while there is no picture, and its id.
    QString m_fallbackID;
    QImage m_fallback;

    // The running load: its number, whether its picture arrived, the
    // thumbnail to fade in meanwhile, and the cache's answer.
    quint64 m_load = 0;
    bool m_answered = false;
    // The view's size and its bucket when the running or last load asked,
    // and whether it only reloads the picture shown at a larger size.
    QSize m_loadSize;
    QSize m_loadBucket;
    bool m_resizeLoad = false;
    // Whether the view is fading the current picture in.
    bool m_fading = false;
    QString m_swapID;
    QFutureWatcher<QImage> *m_watcher = nullptr;
};
