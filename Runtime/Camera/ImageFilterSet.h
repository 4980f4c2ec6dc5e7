#pragma once
// One camera's registered image effects: the after-opaque list (stage 0) and the final list
// (stages 1 and 2), each sorted by stage and then by the position of the effect's component on
// its game object, registration order breaking ties; at most one entry per (component, render
// function). Also the chain that runs a list over the camera's image: each effect but the last
// writes a pooled temporary ("ImageEffects Temp") that the next one reads; an effect chain that
// reads and writes the same texture renders its last effect into one more temporary and copies
// that back. Main thread.
#include <cstdint>
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class RenderTexture;
class ShaderPassContext;
struct RenderTextureDesc;

class ImageFilters
{
public:
    ImageFilters();

    // Replaces an entry of the same component and render function.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of the component and render function from both lists.
    void RemoveImageFilter(Object* behaviour, ImageFilter::RenderFunction render);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_Final; }
    int32_t GetCommandBufferCount() const { return m_CommandBufferCount; }
    bool IsEmpty() const { return m_AfterOpaque.empty() && m_Final.empty(); }

    // The after-opaque effects, in place over the camera's current target (the render manager's
    // current stack's target with its intermediate); returns the texture that now holds the image.
    RenderTexture* DoRenderAfterOpaque(Camera& camera, ShaderPassContext& passContext) const;
    // The final effects, from the target with the intermediate into the target without it; the
    // result is the stack's final target for its last camera.
    RenderTexture* DoRenderFinal(Camera& camera, ShaderPassContext& passContext) const;

    // Runs the list from source into destination (null: the back buffer).
    static void RenderEffectList(ShaderPassContext& passContext, RenderTexture* source, RenderTexture* destination,
                                 const dynamic_array<ImageFilter>& list);
    // Calls the effect with its source and destination, the destination's surfaces created first.
    static void InvokeImageFilter(RenderTexture* source, RenderTexture* destination, const ImageFilter& filter);

private:
    void RemoveFrom(dynamic_array<ImageFilter>& list, Object* behaviour, ImageFilter::RenderFunction render);

    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_Final;
    int32_t m_CommandBufferCount;
};

// Device surface flag 4 on the colour and depth surfaces of a multi-sampled texture (the back
// buffer's when null) when requested, else flag 0.
void SetMultisampledSurfaceFlags(RenderTexture* texture, bool request);
// The texture's previous colour need not be kept (the back buffer's always is); null: the back
// buffer.
void DiscardTargetContents(RenderTexture* texture);
// A pooled temporary of the current camera's pixel size, without depth or multi-sampling, in the
// camera colour format for the HDR state; a 2D array of two slices when asked.
RenderTexture* GetImageEffectTemp(bool hdr, bool array);
// A pooled temporary like the descriptor, with one sample, no depth and the camera colour format
// for the HDR state.
RenderTexture* GetImageEffectTempFromDesc(const RenderTextureDesc& desc, bool hdr);
