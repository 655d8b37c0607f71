#pragma once

#include "core/AppLocalization.h"
#include "engine/WallpaperManager.h"
#include "models/WallpaperModels.h"
#include "services/CatalogService.h"
#include "services/UpdateController.h"

#include <QQmlEngine>

// The services and records of the lower layers as QML types, so QML reads
// them typed: the services as object types that only C++ creates (QML gets
// them from view models and AppServices), the records as value types.

struct CatalogServiceForeign
{
    Q_GADGET
    QML_FOREIGN(CatalogService)
    QML_NAMED_ELEMENT(CatalogService)
    QML_UNCREATABLE("made by the application")
};

struct WallpaperManagerForeign
{
    Q_GADGET
    QML_FOREIGN(WallpaperManager)
    QML_NAMED_ELEMENT(WallpaperManager)
    QML_UNCREATABLE("made by the application")
};

struct UpdateControllerForeign
{
    Q_GADGET
    QML_FOREIGN(UpdateController)
    QML_NAMED_ELEMENT(UpdateController)
    QML_UNCREATABLE("made by the application")
};

struct AppLocalizationForeign
{
    Q_GADGET
    QML_FOREIGN(AppLocalization)
    QML_NAMED_ELEMENT(AppLocalization)
    QML_UNCREATABLE("one per process: AppServices.l10n")
};

struct WallpaperItemForeign
{
    Q_GADGET
    QML_FOREIGN(WallpaperItem)
    QML_VALUE_TYPE(wallpaperItem)
};

struct WallpaperStageForeign
{
    Q_GADGET
    QML_FOREIGN(WallpaperStage)
    QML_VALUE_TYPE(wallpaperStage)
};

struct DisplayTargetForeign
{
    Q_GADGET
    QML_FOREIGN(DisplayTarget)
    QML_VALUE_TYPE(displayTarget)
};
