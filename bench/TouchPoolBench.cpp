// Ten fingers held for 10,000 frames: the touch pool's per-frame update (phases settled, the
// snapshot published) against a plain std::array copy of the same ten records per frame.
#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/Window.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "Runtime/Misc/ScreenManager.h"
#include "bench/BenchMain.h"

namespace
{
// Must not exceed kTouchSlotCount, because ArrayCopy indexes arrays of that size by finger.
constexpr int kFingers = 10;
// One benchmark iteration spans all these frames, so a reported 500 microseconds means 50
// nanoseconds a frame.
constexpr int kFrames = 10000;

// A full-window view that hands its touches to the pool, as the shell's rendering view does.
class TouchView : public UIView
{
public:
    using UIView::UIView;
    // Without this override the delivered touches would not be passed on to the input code from
    // this view.
    void TouchesBegan(const UITouchSet& touches, const UIEvent& event) override { InputSendTouchesBegan(touches, event); }
};

// Held at namespace scope so that the window and its view outlive the setup function.
std::shared_ptr<UIWindow> s_Window;

void PressTenFingers()
{
    s_Window = std::make_shared<UIWindow>();
    s_Window->AddSubview(std::make_shared<TouchView>(s_Window->GetBounds()));
    s_Window->MakeKeyAndVisible();
    ScreenManagerIPhone* screen = new ScreenManagerIPhone(ScreenDeviceFacts::Current());
    screen->SetRenderSize(640, 1136);
    SetScreenManager(screen);
    InitializeInput();
    ResetInput();
    // Finger IDs run from 1 to 10, at x = 20 to 200 on one line. No up event is ever queued, so
    // the fingers stay down for the whole run.
    for (int finger = 1; finger <= kFingers; ++finger)
        UITouchQueueEvent(TouchAction::kDown, finger, {double(20 * finger), 100});
    UITouchDeliverPending();
}

void TouchPoolUpdate(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
            UpdateTouches();
        benchmark::DoNotOptimize(GetTouchCount());
    }
    // Checked after the timed loop, so it costs nothing there; a pool that lost a finger would
    // otherwise report a time for less work.
    if (GetTouchCount() != kFingers)
        state.SkipWithError("the ten fingers are not in the snapshot");
}

void ArrayCopy(benchmark::State& state)
{
    std::array<TouchRecord, kTouchSlotCount> slots{};
    std::array<TouchRecord, kTouchSlotCount> snapshot{};
    for (int i = 0; i < kFingers; ++i)
        slots[size_t(i)].fingerId = i;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (int i = 0; i < kFingers; ++i)
                snapshot[size_t(i)] = slots[size_t(i)];
            // Makes each frame's copy count as observed; without it the compiler could fold the
            // identical copies into one.
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(snapshot.data());
    }
}
}

BENCHMARK(TouchPoolUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(ArrayCopy)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &PressTenFingers);
}
