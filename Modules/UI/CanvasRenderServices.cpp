/*
 * Keeps one global pointer to the installed camera services, never deleted here, and resolves
 * canvas cameras through it, null without services.
 */
#include "Modules/UI/CanvasRenderServices.h"

namespace
{
UI::CanvasRenderServices* s_Services = nullptr;
}

namespace UI
{
CanvasRenderServices* GetCanvasRenderServices()
{
    return s_Services;
}

void SetCanvasRenderServices(CanvasRenderServices* services)
{
    s_Services = services;
}

Camera* ResolveCanvasCamera(InstanceID id)
{
    if (s_Services == nullptr || id == kInstanceIDNone)
        return nullptr;
    return s_Services->ResolveCamera(id);
}
}
