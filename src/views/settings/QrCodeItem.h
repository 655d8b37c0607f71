#pragma once

#include <QImage>
#include <QQuickPaintedItem>

// The QR code of `text` (QrCode::picture): drawn unsmoothed over the whole
// item, which is meant to be QrCode::pictureSide square. `hasCode` is false
// when the text gives no code (empty, too long); the item then draws nothing.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool hasCode() const { return !m_picture.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    QImage m_picture;
};
