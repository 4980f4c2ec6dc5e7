#pragma once
// The extension point of native rendering plug-ins: the application controller's render
// delegate is told when the main display's surface exists, before and after that surface is
// recreated and when a frame was resolved, and may follow the application's life cycle. A
// delegate answers which optional calls it takes; only those are sent. None is installed in this
// application.
#include <cstdint>
#include <memory>
#include <vector>
#include "Platform/UIKit/Notification.h"

struct VuzadDisplaySurfaceBase;
struct RenderingSurfaceParams;

class RenderPluginDelegate
{
public:
    // The optional calls, as bits of RespondsTo.
    enum Call : uint32_t
    {
        kOnBeforeMainDisplaySurfaceRecreate = 1u << 0,
        kOnAfterMainDisplaySurfaceRecreate = 1u << 1,
        kOnFrameResolved = 1u << 2,
        kDidFinishLaunching = 1u << 3,
        kDidBecomeActive = 1u << 4,
        kWillResignActive = 1u << 5,
        kDidEnterBackground = 1u << 6,
        kWillEnterForeground = 1u << 7,
        kWillTerminate = 1u << 8,
    };

    RenderPluginDelegate() = default;
    RenderPluginDelegate(const RenderPluginDelegate&) = delete;
    RenderPluginDelegate& operator=(const RenderPluginDelegate&) = delete;
    // Ends its life-cycle subscriptions.
    virtual ~RenderPluginDelegate();

    // The optional calls this delegate takes.
    virtual uint32_t RespondsTo() const { return 0; }
    bool RespondsTo(Call call) const { return (RespondsTo() & call) != 0; }

    // Required: keeps the surface and subscribes the delegate to the life-cycle notifications it
    // takes.
    virtual void MainDisplayInited(VuzadDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const Notification&) {}
    virtual void DidBecomeActive(const Notification&) {}
    virtual void WillResignActive(const Notification&) {}
    virtual void DidEnterBackground(const Notification&) {}
    virtual void WillEnterForeground(const Notification&) {}
    virtual void WillTerminate(const Notification&) {}

    VuzadDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    friend void RegisterLifeCycleListener(RenderPluginDelegate* listener);
    VuzadDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
    std::vector<NotificationObserverId> m_Observers;
};

// Adds the listener, for each life-cycle call it takes, as observer of the matching application
// notification (any sender).
void RegisterLifeCycleListener(RenderPluginDelegate* listener);

// Fans every call out to its delegates in order, each only the calls it takes; it takes every
// optional call but the launch notification.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    void SetDelegateArray(std::vector<std::shared_ptr<RenderPluginDelegate>> delegates) { m_Delegates = std::move(delegates); }
    const std::vector<std::shared_ptr<RenderPluginDelegate>>& GetDelegateArray() const { return m_Delegates; }

    uint32_t RespondsTo() const override;
    void MainDisplayInited(VuzadDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const Notification& notification) override;
    void WillResignActive(const Notification& notification) override;
    void DidEnterBackground(const Notification& notification) override;
    void WillEnterForeground(const Notification& notification) override;
    void WillTerminate(const Notification& notification) override;

private:
    template<typename Send>
    void Forward(Call call, Send send);
    std::vector<std::shared_ptr<RenderPluginDelegate>> m_Delegates;
};

// The application controller's render delegate; null (none) unless a subclass or a test sets one.
void SetRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate);
RenderPluginDelegate* GetRenderDelegate();

// The shell's four sites: each does nothing without a delegate, and sends an optional call only
// when the delegate takes it.
void NotifyRenderDelegateMainDisplayInited(VuzadDisplaySurfaceBase* surface);
void NotifyRenderDelegateBeforeSurfaceRecreate(const RenderingSurfaceParams* params);
void NotifyRenderDelegateAfterSurfaceRecreate();
void NotifyRenderDelegateFrameResolved();
