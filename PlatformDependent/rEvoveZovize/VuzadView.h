#pragma once
// The one full-screen view the engine draws into. It reports its pixel size, safe area and
// display cut-outs to the engine, recreates the rendering surface when its size or the wanted
// surface settings change, tracks the content orientation through rotations, and hands its
// touches to the input layer. Main thread.
#include <cstdint>
#include <memory>
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/View.h"

// The values that ask the display manager for a rendering surface.
struct RenderingSurfaceParams
{
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    int32_t requestedSamples = 1;
    bool isSRGB = false;
    bool wideGamut = false;
    bool requestedFramebufferOnly = false;
    bool requestedMemorylessDepth = false;
    bool noDepthStencil = false;
    bool usesVideoTextureCache = false;
};

// The surface parameters the settings ask for: the rendering size, one sample (there are no
// quality settings with an anti-aliasing level yet), sRGB for the linear colour space, the player
// settings' depth, memoryless (with a Metal device only) and frame-buffer choices.
RenderingSurfaceParams WantedRenderingSurfaceParams();

// One display cut-out in portrait pixels, y from the bottom.
struct DisplayCutout
{
    float x, y, width, height;
};
// The cut-out of a device generation: true with it for the phones with a notch.
bool DisplayCutoutForGeneration(int generation, DisplayCutout& cutout);

// The safe area in pixels (origin bottom left) of a view size and its insets in points:
// negative widths and heights (insets wider than the view) give 0.
struct SafeAreaPixels
{
    uint32_t x, y, width, height;
};
SafeAreaPixels SafeAreaInPixels(CGSize size, const UIEdgeInsets& insets, float scale);

// What kind of layer backs the rendering view.
enum class RenderingLayerClass
{
    kNone,
    kEAGL,
    kMetal,
};

class VuzadRenderingView : public UIView
{
public:
    using UIView::UIView;
    // Nothing until InitializeForAPI ran.
    static RenderingLayerClass LayerClass();
    // API 2 or 3: the GL layer; 4: the Metal layer; other values install nothing.
    static void InitializeForAPI(int32_t api);
};

// A subview that wants to hear when the rendering view lays out.
class VuzadViewLayoutListener
{
public:
    virtual ~VuzadViewLayoutListener() = default;
    virtual void OnVuzadUpdateViewLayout() = 0;
};

class VuzadView : public VuzadRenderingView, public UIKeyCommandResponder
{
public:
    // initFromMainScreen: the main screen's bounds at its scale (or the fixed-DPI scale).
    static std::shared_ptr<VuzadView> InitFromMainScreen();
    // initWithFrame:scaleFactor:
    VuzadView(CGRect frame, double scale);

    int32_t GetContentOrientation() const { return m_CurOrientation; }
    bool ShouldRecreateView() const { return m_ShouldRecreateView; }
    bool IsRotating() const { return m_ViewIsRotating; }
    CGSize GetSurfaceSize() const { return m_SurfaceSize; }
    // The surface made last, when one was made.
    const RenderingSurfaceParams* GetSurfaceParams() const { return m_HasSurface ? &m_Surface : nullptr; }

    // onUpdateSurfaceSize: tells the engine the size, safe area and cut-outs.
    void OnUpdateSurfaceSize(CGSize size);
    void LayoutSubviews() override;
    void SafeAreaInsetsDidChange() override;
    void RecreateRenderingSurfaceIfNeeded();
    void RecreateRenderingSurface();
    void WillRotateToOrientation(int32_t to, int32_t from);
    void DidRotate();

    void TouchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void TouchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void TouchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void TouchesCancelled(const UITouchSet& touches, const UIEvent& event) override;

    // The hardware keyboard's commands (none while the on-screen keyboard shows).
    const std::vector<UIKeyCommand>* KeyCommands() override;
    // Releases the hardware keys not repeated for half a second; once per frame.
    void ProcessKeyboard();

private:
    void ReportSafeAreaAndCutouts();

    int32_t m_CurOrientation = 1;
    bool m_ShouldRecreateView = false;
    bool m_ViewIsRotating = false;
    CGSize m_SurfaceSize;
    bool m_HasSurface = false;
    RenderingSurfaceParams m_Surface;
};

// The main screen's scale for the rendering view: the fixed-DPI scale when the engine asks for
// one, else the native scale.
double ScaleForScreen(const UIScreen& screen);
