#include "Platform/UIKit/GameController.h"

namespace
{
GCControllerClass* s_Installed = nullptr;
}

GCControllerClass* GCLoadControllerClass(const std::string& bundlePath, const std::string& className)
{
    if (bundlePath != "/System/Library/Frameworks/GameController.framework" || className != "GCController")
        return nullptr;
    return s_Installed;
}

void GCInstallControllerClass(GCControllerClass* controllerClass)
{
    s_Installed = controllerClass;
}
