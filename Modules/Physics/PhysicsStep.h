#pragma once
// The fixed physics step and the Transform synchronisation in both directions (main thread).
#include "Modules/Physics/PhysicsModule.h"

class Collider;
class PhysicsScene;
class Rigidbody;
struct PhysicsInterpolationNode;

// The five Transform change systems and the three player-loop steps (class set-up and clean-up).
void RegisterPhysicsChangeSystems();
void UnregisterPhysicsChangeSystems();
// A body's interest in its Transform's moves, turns and animation.
void UpdateBodyTransformTracking(Rigidbody& body, bool on);
// Colliders counted per game object: the first switches the collider interests on, the last off.
void UpdateColliderTransformTracking(Collider& collider, bool add);
// Pushes the Transforms changed since the last look into the bodies and shapes.
void SyncPhysicsTransforms();
// SyncPhysicsTransforms when the settings ask for it (queries call this).
void AutoSyncPhysicsTransforms();
// Clears the move bits of the body and collider systems (the write-back is no teleport).
void ClearPhysicsChangeBits();
// One step of the scene: refuses an unknown handle, a step of zero or less and a step from inside
// a physics message, each with a warning; reports the pending collider warnings; an empty scene
// is not stepped. True when the kit stepped.
bool SimulatePhysicsScene(PhysicsSceneHandle handle, float step);
// The simulated poses into the Transforms, by depth (parents first): sleeping bodies are passed
// over unless their parent body is awake, a pending kinematic target re-poses the body instead.
void WriteBackBodyPoses(PhysicsScene& scene);
// Between steps: interpolated bodies between the previous and the actor pose by the time since
// the last step over its length (clamped to 0..1), extrapolated ones ahead by their velocities.
void InterpolatePhysicsBodies();
void InterpolatePhysicsBody(PhysicsInterpolationNode& node, float t, float elapsed);
// The interpolated bodies back at their actor poses before the fixed steps of a frame.
void ResetInterpolatedTransformPositions();
