#pragma once
// What the forward loop asks of the lights subsystem: an object's light record, the light set-up
// of each pass kind (one additive pass per extra per-pixel light) and whether shadows are in use.
// The lights subsystem installs its own; until then the loop runs without lights and without
// shadows. DirectionalForwardLight is one
// directional light for every object (no shadows), for loops that need a lit pass.
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class ShaderPassContext;
struct RenderLoopContext;
struct RenderNode;

// An object's lights as the per-object setters and the pass set-up read them.
struct ObjectLightData
{
    bool hasMainLight = false;
    ColorRGBAf mainLightColor{0.0f, 0.0f, 0.0f, 0.0f};
    float mainLightFactor = 1.0f;
    int32_t additionalPixelLights = 0;
    int32_t vertexLights = 0;
    float lastLightFade = 1.0f;
    // Ambient plus the lights folded into spherical harmonics, packed into seven vectors.
    Vector4f sh[7] = {};
    bool probesOn = false;
    // The installed lights' own record of the object (an offset into their per-loop data) and a
    // key of everything in it that the pass set-up reads.
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    uint32_t block = kNoBlock;
    uint64_t lightsKey = 0;

    // Equal within 1e-6 on the fades: the forward loop keeps its pass applied.
    bool SameLights(const ObjectLightData& other) const;
};

class IForwardLights
{
public:
    virtual ~IForwardLights() = default;

    // Called before the objects of one forward loop get their lights; their records stay valid
    // until the next call.
    virtual void BeginObjects(const RenderLoopContext& context) { (void)context; }
    // Lighting flags: bit 0 static lightmap, bit 1 vertex-lit subshader, bits 2-4 the lighting
    // mode, bit 5 no additional pass, bit 6 directional lights only. nodeIndex: the node's index in
    // the context's node queue.
    virtual void SetupObjectLights(const RenderLoopContext& context, const RenderNode& node, uint32_t nodeIndex, uint8_t lightingFlags,
                                   int32_t pixelLightCount, ObjectLightData& out) = 0;
    virtual void SetupForwardBaseLights(const ObjectLightData& lights, ShaderPassContext& context) = 0;
    // The pass of the object's extra per-pixel light of that index (below additionalPixelLights).
    virtual void SetupAdditiveLight(const ObjectLightData& lights, int32_t light, ShaderPassContext& context) = 0;
    virtual void SetupVertexLights(const ObjectLightData& lights, ShaderPassContext& context) = 0;
    virtual void SetupNoLights(ShaderPassContext& context) = 0;
    virtual bool AreShadowsEnabled() const = 0;
};

// No lights, shadows off: the main light is absent, SH zero, nothing set but the keywords cleared.
class NoForwardLights : public IForwardLights
{
public:
    void SetupObjectLights(const RenderLoopContext& context, const RenderNode& node, uint32_t nodeIndex, uint8_t lightingFlags,
                           int32_t pixelLightCount, ObjectLightData& out) override;
    void SetupForwardBaseLights(const ObjectLightData& lights, ShaderPassContext& context) override;
    void SetupAdditiveLight(const ObjectLightData& lights, int32_t light, ShaderPassContext& context) override;
    void SetupVertexLights(const ObjectLightData& lights, ShaderPassContext& context) override;
    void SetupNoLights(ShaderPassContext& context) override;
    bool AreShadowsEnabled() const override { return false; }
};

// One directional light of the colour for every object: its colour in "vuzad_LightColor0" and
// the direction towards it in "_WorldSpaceLightPos0" with the DIRECTIONAL keyword.
class DirectionalForwardLight : public NoForwardLights
{
public:
    DirectionalForwardLight(const ColorRGBAf& color, const Vector3f& towardsLight);
    void SetupObjectLights(const RenderLoopContext& context, const RenderNode& node, uint32_t nodeIndex, uint8_t lightingFlags,
                           int32_t pixelLightCount, ObjectLightData& out) override;
    void SetupForwardBaseLights(const ObjectLightData& lights, ShaderPassContext& context) override;

private:
    ColorRGBAf m_Color;
    Vector3f m_TowardsLight;
};

// The installed lights (never null: the no-lights form without one).
IForwardLights& GetForwardLights();
void SetForwardLights(IForwardLights* lights);
