#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QSize>

class AppLocalization;

// A plain sheet of the gallery (settings, auto-rotation rules, social by
// id): its title in the interface language and its size, for the window
// controller's tests, where the sheet's own content does not matter.
class SheetPlaceholderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window controller")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(int sheetWidth READ sheetWidth CONSTANT)
    Q_PROPERTY(int sheetHeight READ sheetHeight CONSTANT)

public:
    // `id` is the sheet's window id (WindowController::settingsID, rulesID,
    // socialID).
    SheetPlaceholderModel(const QString &id, AppLocalization &l10n, QObject *parent = nullptr);

    QString title() const;
    QSize size() const;
    int sheetWidth() const { return size().width(); }
    int sheetHeight() const { return size().height(); }

Q_SIGNALS:
    void titleChanged();

private:
    QString m_id;
    AppLocalization &m_l10n;
};
