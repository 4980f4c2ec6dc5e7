/*
 * Keeps a single unowned pointer to the installed services; callers must handle null.
 */
#include "Modules/UI/CanvasAssetServices.h"

namespace
{
UI::CanvasAssetServices* s_Services = nullptr;
}

namespace UI
{
CanvasAssetServices* GetCanvasAssetServices()
{
    return s_Services;
}

void SetCanvasAssetServices(CanvasAssetServices* services)
{
    s_Services = services;
}
}
