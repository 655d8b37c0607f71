#pragma once

#include "core/AppLocalization.h"
#include "platform/Appearance.h"
#include "services/AnalyticsService.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// What every view reads in QML without a view model, typed: the
// interface-language service (AppLocalization::shared(), the process's one,
// `AppServices.l10n`, so the L10n helper follows the language), the
// analytics client (`AppServices.analytics`) and the desktop's appearance
// (`AppServices.appearance`: dark, light or not known). The application
// hands over the last two once with provide(); until then they are null.
// The services themselves reach each window through its view model, which
// is made with them.
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppLocalization *l10n READ l10n CONSTANT FINAL)
    Q_PROPERTY(AnalyticsService *analytics READ analytics NOTIFY provided FINAL)
    Q_PROPERTY(Appearance *appearance READ appearance NOTIFY provided FINAL)

public:
    static AppServices *create(QQmlEngine *, QJSEngine *);

    // The analytics client and the appearance of this run.
    static void provide(AnalyticsService *analytics, Appearance *appearance);

    AppLocalization *l10n() const { return &AppLocalization::shared(); }
    AnalyticsService *analytics() const;
    Appearance *appearance() const;

Q_SIGNALS:
    void provided();

private:
    explicit AppServices(QObject *parent = nullptr);
};
