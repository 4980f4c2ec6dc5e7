#pragma once
// The motion-vector pass: after the opaque geometry of a camera whose depth-texture mode asks for
// depth and motion vectors, the camera's motion-vector texture is filled with the motion the
// camera alone makes (one full-screen quad of the built-in motion-vector shader), then, over it,
// with every opaque object that moved since the previous frame (or always reports motion), drawn
// with its own motion-vector pass or the built-in one and its previous and current matrices. The
// texture becomes "_CameraMotionVectorsTexture"; the camera keeps its non-jittered
// view-projection for the next frame. No XR device exists in this build, so the camera matrices
// are those of the single view. Main thread; the draws run as render jobs in order.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class Camera;
class Shader;
class ShaderPass;
class SharedMaterialData;
struct RenderLoopContext;
struct RenderNode;

// The camera's previous and current non-jittered view-projection.
struct MotionVectorCameraMatrices
{
    Matrix4x4f previousViewProjection;
    Matrix4x4f nonJitteredViewProjection;
};

// One object drawn into the motion-vector texture.
struct MotionVectorItem
{
    const SharedMaterialData* material;
    Shader* shader;
    ShaderPass* pass;
    int32_t passIndex;
    // Into the loop's copy of the opaque list.
    uint32_t objectIndex;
};

// Whether an opaque object draws: never in mode 0 (camera motion only); always when the renderer
// brings its own last positions, or when its previous matrix is of this frame and differs from
// the current one by more than 1e-5 in an element; otherwise only when its shader has its own
// motion-vector pass or its mode is 2 (no motion, drawn with "_ForceNoMotion" 1).
bool ObjectWantsMotionVectors(const RenderNode& node, uint32_t frameStamp, bool shaderHasMotionPass);

// Render jobs of at least 128 items: job count c = the workers (at least 1), items per job the
// larger of items / c + 1 and 128.
struct MotionVectorJobSplit
{
    int32_t jobCount;
    int32_t itemsPerJob;
};
MotionVectorJobSplit SplitMotionVectorJobs(int32_t itemCount, int32_t workerCount);

// The whole pass for the render loop's context (nothing unless the camera asks for it and the
// built-in motion-vector shader can draw it).
void RenderMotionVectors(RenderLoopContext& context);
