#pragma once
// The native records behind the managed local and remote notification wrappers. A local record
// holds one reference on its platform notification; a remote record holds its platform
// notification and three strings. Both are allocated with the default label; the release call
// of the wrapper's finaliser drops what the record holds and frees it, once (null does nothing).
#include <memory>
#include "Platform/UIKit/Notification.h"
#include "Runtime/Core/Containers/String.h"

struct LocalNotificationRecord
{
    std::shared_ptr<const Notification> notification;
};

struct RemoteNotificationRecord
{
    std::shared_ptr<const Notification> notification;
    core::string texts[3];
};
