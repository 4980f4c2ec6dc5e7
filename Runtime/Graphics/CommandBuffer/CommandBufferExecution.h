#pragma once
// The replay of a command buffer's stream against the current graphics device and a pass context:
// the replay state is prepared, the device state that commands may change is saved, the stream is
// walked command by command (each checked against the execution queue), the saved state is put
// back and the replay state destroyed. A buffer with an empty stream replays as nothing at all.
// Every message is logged once per distinct text. Main thread.
#include <cstdint>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"

class RenderNodeQueue;
class RenderTexture;
class ShaderPassContext;

// Flags bit 0: leave the state the commands set (no restore).
constexpr uint32_t kCommandBufferExecuteKeepState = 1;

// The whole replay. tempRTs is an outside list of temporary render textures to use and extend
// instead of the replay's own (null for none); queue is 3 for the graphics queue; a camera-target
// override replaces the built-in camera target when not null.
void ExecuteCommandBuffer(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& queue, uint32_t flags,
                          CommandBufferTempRTList* tempRTs, int32_t executionQueue, RenderTexture* cameraTargetOverride);
// The command loop over a prepared state, with the save before and the restore after it.
void ExecuteCommandBufferCommands(const RenderingCommandBuffer& buffer, ShaderPassContext& passContext, RenderNodeQueue& queue,
                                  RenderingCommandBufferState& state, uint32_t flags, int32_t executionQueue);
