#pragma once
// The state of one command-buffer replay: the buffer's instance IDs resolved once, a render node
// per draw entry, the current camera's built-in render textures, and the temporary render
// textures the replay gets and releases. Render-target references in records are resolved
// against it. Prepared right before the command loop, destroyed right after. Main thread.
#include <cstdint>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
class Texture;

// A temporary render texture of the replay, by its property name.
struct CommandBufferTempRT
{
    int32_t nameID;
    RenderTexture* texture;
};
typedef dynamic_array<CommandBufferTempRT> CommandBufferTempRTList;

struct RenderingCommandBufferState
{
    RenderingCommandBufferState();

    const RenderingCommandBuffer* buffer = nullptr;
    bool setUp = false;
    // The outside list when the caller gave one, else ownTempRTs.
    CommandBufferTempRTList* tempRTs = nullptr;
    CommandBufferTempRTList ownTempRTs;
    RenderTexture* builtinTextures[kCommandTargetBuiltinCount] = {};
    dynamic_array<RenderTexture*> renderTextures;
    dynamic_array<Texture*> textures;
    dynamic_array<Material*> materials;
    dynamic_array<Shader*> shaders;
    // One reference each; null for a null material.
    dynamic_array<SharedMaterialData*> sharedMaterials;
    // The render node index of each draw entry, -1 when it draws nothing.
    dynamic_array<int32_t> drawNodes;
};

// The state for a replay of the buffer: its lists resolved, its draw entries added to the node
// queue, the built-in textures of the current camera (entry 2 replaced by the override when one
// is given), using the outside temporary list when one is given.
RenderingCommandBufferState* PrepareCommandBufferState(const RenderingCommandBuffer& buffer, RenderNodeQueue& queue,
                                                       CommandBufferTempRTList* outsideTempRTs, RenderTexture* cameraTargetOverride);
// Returns the temporaries of the state's own list to the pool, drops the material references
// and frees the state.
void DestroyCommandBufferState(RenderingCommandBufferState* state);

// Resolves a render-target reference; the caller fills object with the listed one first. False
// (after the message where one is due) when it cannot be resolved.
bool GetAndCheckRT(RenderingCommandBufferState& state, int32_t builtinType, int32_t nameID, const char* label, RenderTexture*& object);
// The first pair of that name in the list in use, or null.
CommandBufferTempRT* FindTempRTPair(RenderingCommandBufferState& state, int32_t nameID);
// A three-word reference: the render texture of the instance ID when it is not 0, else resolved.
RenderTexture* ResolveRenderTargetOrTexture(RenderingCommandBufferState& state, const CommandInstanceTargetRecord& target, const char* label);

// The temporary render-texture commands.
void GetTemporaryRTCommand(RenderingCommandBufferState& state, const rendercommand::GetTemporaryRT& record, ShaderPassContext& passContext);
void ReleaseTemporaryRTCommand(RenderingCommandBufferState& state, int32_t nameID);
