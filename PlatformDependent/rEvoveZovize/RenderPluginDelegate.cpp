/*
 * Routes surface, frame and life-cycle events to one installed render delegate and, through the
 * array delegate, on to several. The Notify functions fetch the delegate held in this file and
 * test its call bits before sending an optional call. Life-cycle calls take another path:
 * MainDisplayInited subscribes the delegate to the notification center, so none arrive from there
 * before it has run. Those subscriptions hold a raw pointer to the delegate, and its destructor
 * takes them back.
 */
#include "PlatformDependent/rEvoveZovize/RenderPluginDelegate.h"
#include "Platform/UIKit/Application.h"

namespace
{
std::shared_ptr<RenderPluginDelegate> s_RenderDelegate;

// Ties a call bit to its notification and handler, so registration is one loop over a table. The
// member pointers name the base class, yet calling through one reaches the override because the
// handlers are virtual.
struct LifeCycleEntry
{
    RenderPluginDelegate::Call call;
    const char* notification;
    void (RenderPluginDelegate::*method)(const Notification&);
};
const LifeCycleEntry kLifeCycle[] = {
    {RenderPluginDelegate::kDidFinishLaunching, kUIApplicationDidFinishLaunchingNotification, &RenderPluginDelegate::DidFinishLaunching},
    {RenderPluginDelegate::kDidBecomeActive, kUIApplicationDidBecomeActiveNotification, &RenderPluginDelegate::DidBecomeActive},
    {RenderPluginDelegate::kWillResignActive, kUIApplicationWillResignActiveNotification, &RenderPluginDelegate::WillResignActive},
    {RenderPluginDelegate::kDidEnterBackground, kUIApplicationDidEnterBackgroundNotification, &RenderPluginDelegate::DidEnterBackground},
    {RenderPluginDelegate::kWillEnterForeground, kUIApplicationWillEnterForegroundNotification, &RenderPluginDelegate::WillEnterForeground},
    {RenderPluginDelegate::kWillTerminate, kUIApplicationWillTerminateNotification, &RenderPluginDelegate::WillTerminate},
};
}

// The registered lambdas capture this object's raw pointer, so they have to be removed before the
// object is gone.
RenderPluginDelegate::~RenderPluginDelegate()
{
    for (NotificationObserverId observer : m_Observers)
        NotificationCenter::Default().RemoveObserver(observer);
}

// The surface is stored before subscribing, so a handler can already read it. An override has to
// call this version, or the delegate gets neither surface nor subscriptions.
void RenderPluginDelegate::MainDisplayInited(VuzadDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

void RegisterLifeCycleListener(RenderPluginDelegate* listener)
{
    if (listener == nullptr)
        return;
    for (const LifeCycleEntry& entry : kLifeCycle)
        if (listener->RespondsTo(entry.call))
        {
            auto method = entry.method;
            // The returned id is kept because the destructor needs it to remove the observer. Each
            // registration adds new observers without looking for earlier ones.
            listener->m_Observers.push_back(NotificationCenter::Default().AddObserver(
                entry.notification, nullptr, [listener, method](const Notification& n) { (listener->*method)(n); }));
        }
}

// Every bit but kDidFinishLaunching: 511 - 8 = 503. The answer does not depend on the elements;
// Forward does the filtering for each of them.
uint32_t RenderPluginArrayDelegate::RespondsTo() const
{
    return kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kOnFrameResolved | kDidBecomeActive | kWillResignActive |
           kDidEnterBackground | kWillEnterForeground | kWillTerminate;
}

// Null elements are skipped. The loop walks m_Delegates itself, so an element must not replace the
// array from inside a call.
template<typename Send>
void RenderPluginArrayDelegate::Forward(Call call, Send send)
{
    for (const std::shared_ptr<RenderPluginDelegate>& element : m_Delegates)
        if (element != nullptr && element->RespondsTo(call))
            send(*element);
}

// The base call subscribes the array, then each element subscribes itself. No bit is tested, since
// this call is required.
void RenderPluginArrayDelegate::MainDisplayInited(VuzadDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    for (const std::shared_ptr<RenderPluginDelegate>& element : m_Delegates)
        if (element != nullptr)
            element->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params)
{
    Forward(kOnBeforeMainDisplaySurfaceRecreate, [params](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}
void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    Forward(kOnAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}
void RenderPluginArrayDelegate::OnFrameResolved()
{
    Forward(kOnFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}
void RenderPluginArrayDelegate::DidBecomeActive(const Notification& n)
{
    Forward(kDidBecomeActive, [&n](RenderPluginDelegate& d) { d.DidBecomeActive(n); });
}
void RenderPluginArrayDelegate::WillResignActive(const Notification& n)
{
    Forward(kWillResignActive, [&n](RenderPluginDelegate& d) { d.WillResignActive(n); });
}
void RenderPluginArrayDelegate::DidEnterBackground(const Notification& n)
{
    Forward(kDidEnterBackground, [&n](RenderPluginDelegate& d) { d.DidEnterBackground(n); });
}
void RenderPluginArrayDelegate::WillEnterForeground(const Notification& n)
{
    Forward(kWillEnterForeground, [&n](RenderPluginDelegate& d) { d.WillEnterForeground(n); });
}
void RenderPluginArrayDelegate::WillTerminate(const Notification& n)
{
    Forward(kWillTerminate, [&n](RenderPluginDelegate& d) { d.WillTerminate(n); });
}

// Replacing the delegate drops this file's share of the old one; if that was the last share, its
// destructor ends its subscriptions here.
void SetRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate)
{
    s_RenderDelegate = std::move(delegate);
}

// The pointer is borrowed: it can dangle once SetRenderDelegate installs another delegate.
RenderPluginDelegate* GetRenderDelegate()
{
    return s_RenderDelegate.get();
}

void NotifyRenderDelegateMainDisplayInited(VuzadDisplaySurfaceBase* surface)
{
    if (RenderPluginDelegate* delegate = GetRenderDelegate())
        delegate->MainDisplayInited(surface);
}

void NotifyRenderDelegateBeforeSurfaceRecreate(const RenderingSurfaceParams* params)
{
    if (RenderPluginDelegate* delegate = GetRenderDelegate();
        delegate != nullptr && delegate->RespondsTo(RenderPluginDelegate::kOnBeforeMainDisplaySurfaceRecreate))
        delegate->OnBeforeMainDisplaySurfaceRecreate(params);
}

void NotifyRenderDelegateAfterSurfaceRecreate()
{
    if (RenderPluginDelegate* delegate = GetRenderDelegate();
        delegate != nullptr && delegate->RespondsTo(RenderPluginDelegate::kOnAfterMainDisplaySurfaceRecreate))
        delegate->OnAfterMainDisplaySurfaceRecreate();
}

void NotifyRenderDelegateFrameResolved()
{
    if (RenderPluginDelegate* delegate = GetRenderDelegate(); delegate != nullptr && delegate->RespondsTo(RenderPluginDelegate::kOnFrameResolved))
        delegate->OnFrameResolved();
}
