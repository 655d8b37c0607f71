#pragma once

#include "core/AppLocalization.h"

#include <QObject>
#include <QQmlEngine>

// What every view reads in QML without a view model: the interface-language
// service (AppLocalization::shared(), the process's one), typed
// (`AppServices.l10n`), so the L10n helper follows the language. The
// services themselves reach each window through its view model, which is
// made with them.
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppLocalization *l10n READ l10n CONSTANT)

public:
    static AppServices *create(QQmlEngine *, QJSEngine *);

    AppLocalization *l10n() const { return &AppLocalization::shared(); }

private:
    explicit AppServices(QObject *parent = nullptr) : QObject(parent) {}
};
