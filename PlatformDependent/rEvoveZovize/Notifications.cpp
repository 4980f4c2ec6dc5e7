// The release calls of the managed notification wrappers' records.
#include "PlatformDependent/rEvoveZovize/Notifications.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"

// Destroying a record drops its reference on the platform notification (and a remote record's
// strings); VZ_DELETE ignores null.
void NotificationHelper_DestroyLocal(void* notif)
{
    VZ_DELETE(static_cast<LocalNotificationRecord*>(notif), kMemDefault);
}

void NotificationHelper_DestroyRemote(void* notif)
{
    VZ_DELETE(static_cast<RemoteNotificationRecord*>(notif), kMemDefault);
}
