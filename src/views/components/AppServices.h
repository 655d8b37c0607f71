#pragma once

#include <QObject>
#include <QQmlEngine>

class CatalogService;
class UpdateController;
class WallpaperManager;

// The service objects of the run as the views see them. The application
// installs them once, before the first view is built; every view reaches them
// through this singleton (QML: `AppServices.catalog`, ...).
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *catalog READ catalogObject CONSTANT)
    Q_PROPERTY(QObject *manager READ managerObject CONSTANT)
    Q_PROPERTY(QObject *updateController READ updateControllerObject CONSTANT)
    Q_PROPERTY(QObject *l10n READ l10nObject CONSTANT)

public:
    struct Services
    {
        CatalogService *catalog = nullptr;
        WallpaperManager *manager = nullptr;
        UpdateController *updateController = nullptr;
    };

    static void install(const Services &services);
    static const Services &services();

    static AppServices *create(QQmlEngine *, QJSEngine *);

    QObject *catalogObject() const;
    QObject *managerObject() const;
    QObject *updateControllerObject() const;
    QObject *l10nObject() const;

private:
    explicit AppServices(QObject *parent = nullptr) : QObject(parent) {}
};
