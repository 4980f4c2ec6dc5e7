/*
 * Lets animation read and write particle system settings as floats, addressed by the hash of their
 * serialized path. For each module a table lists paths with row numbers, and a resolver turns a
 * row number into a Slot: a pointer to the setting with the rule and bounds for its access. The
 * constructor gathers the rows into one registry sorted by hash. Binding a curve stores the hash;
 * later reads and writes look it up, check the target and go through the module's binding to the
 * slot. Row numbers in a table and index ranges in its resolver must agree, as nothing compares
 * them.
 */
#include "Modules/ParticleSystem/ParticleSystemPropertyBinding.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Null at first; the register and cleanup calls at the end receive it, and nothing else here
// changes it.
ParticleSystemPropertyBinding* s_Binding = nullptr;

// Stands for no limit on that side: no value is below minus infinity or above plus infinity, so
// ClampRow leaves the value alone.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Row tables: the serialized path, whether the value is a bool, the row's number.
const PropertyBindingInfo kClampVelocityModuleRows[] = {
    {"ClampVelocityModule.enabled", true, 0},
    {"ClampVelocityModule.x.scalar", false, 1},
    {"ClampVelocityModule.x.minScalar", false, 2},
    {"ClampVelocityModule.y.scalar", false, 3},
    {"ClampVelocityModule.y.minScalar", false, 4},
    {"ClampVelocityModule.z.scalar", false, 5},
    {"ClampVelocityModule.z.minScalar", false, 6},
    {"ClampVelocityModule.magnitude.scalar", false, 7},
    {"ClampVelocityModule.magnitude.minScalar", false, 8},
    {"ClampVelocityModule.dampen", false, 9},
    {"ClampVelocityModule.drag.scalar", false, 10},
    {"ClampVelocityModule.drag.minScalar", false, 11},
};

// A curve takes two neighbouring rows, scalar first and then minScalar. The resolvers tell the two
// apart by even and odd offsets, so a pair must not be split or swapped.
const PropertyBindingInfo kCollisionModuleRows[] = {
    {"CollisionModule.enabled", true, 0},
    {"CollisionModule.m_Dampen.scalar", false, 1},
    {"CollisionModule.m_Dampen.minScalar", false, 2},
    {"CollisionModule.m_Bounce.scalar", false, 3},
    {"CollisionModule.m_Bounce.minScalar", false, 4},
    {"CollisionModule.m_EnergyLossOnCollision.scalar", false, 5},
    {"CollisionModule.m_EnergyLossOnCollision.minScalar", false, 6},
    {"CollisionModule.minKillSpeed", false, 7},
    {"CollisionModule.maxKillSpeed", false, 8},
    {"CollisionModule.collidesWithDynamic", true, 9},
    {"CollisionModule.radiusScale", false, 10},
    {"CollisionModule.colliderForce", false, 11},
};

// A gradient takes eight rows in a fixed order, r, g, b, a of the minimum and then of the maximum
// colour. ColorSlot computes the component from that order.
const PropertyBindingInfo kColorBySpeedModuleRows[] = {
    {"ColorBySpeedModule.enabled", true, 0},
    {"ColorBySpeedModule.gradient.minColor.r", false, 1},
    {"ColorBySpeedModule.gradient.minColor.g", false, 2},
    {"ColorBySpeedModule.gradient.minColor.b", false, 3},
    {"ColorBySpeedModule.gradient.minColor.a", false, 4},
    {"ColorBySpeedModule.gradient.maxColor.r", false, 5},
    {"ColorBySpeedModule.gradient.maxColor.g", false, 6},
    {"ColorBySpeedModule.gradient.maxColor.b", false, 7},
    {"ColorBySpeedModule.gradient.maxColor.a", false, 8},
    {"ColorBySpeedModule.range.x", false, 9},
    {"ColorBySpeedModule.range.y", false, 10},
};

const PropertyBindingInfo kColorModuleRows[] = {
    {"ColorModule.enabled", true, 0},
    {"ColorModule.gradient.minColor.r", false, 1},
    {"ColorModule.gradient.minColor.g", false, 2},
    {"ColorModule.gradient.minColor.b", false, 3},
    {"ColorModule.gradient.minColor.a", false, 4},
    {"ColorModule.gradient.maxColor.r", false, 5},
    {"ColorModule.gradient.maxColor.g", false, 6},
    {"ColorModule.gradient.maxColor.b", false, 7},
    {"ColorModule.gradient.maxColor.a", false, 8},
};

// Rows 1 to 16 are two streams of four curves, and rows 17 to 32 are two gradients of eight rows.
// The regular layout lets ResolveCustomData find the target by division instead of a case per row.
const PropertyBindingInfo kCustomDataModuleRows[] = {
    {"CustomDataModule.enabled", true, 0},
    {"CustomDataModule.vector0_0.scalar", false, 1},
    {"CustomDataModule.vector0_0.minScalar", false, 2},
    {"CustomDataModule.vector0_1.scalar", false, 3},
    {"CustomDataModule.vector0_1.minScalar", false, 4},
    {"CustomDataModule.vector0_2.scalar", false, 5},
    {"CustomDataModule.vector0_2.minScalar", false, 6},
    {"CustomDataModule.vector0_3.scalar", false, 7},
    {"CustomDataModule.vector0_3.minScalar", false, 8},
    {"CustomDataModule.vector1_0.scalar", false, 9},
    {"CustomDataModule.vector1_0.minScalar", false, 10},
    {"CustomDataModule.vector1_1.scalar", false, 11},
    {"CustomDataModule.vector1_1.minScalar", false, 12},
    {"CustomDataModule.vector1_2.scalar", false, 13},
    {"CustomDataModule.vector1_2.minScalar", false, 14},
    {"CustomDataModule.vector1_3.scalar", false, 15},
    {"CustomDataModule.vector1_3.minScalar", false, 16},
    {"CustomDataModule.color0.minColor.r", false, 17},
    {"CustomDataModule.color0.minColor.g", false, 18},
    {"CustomDataModule.color0.minColor.b", false, 19},
    {"CustomDataModule.color0.minColor.a", false, 20},
    {"CustomDataModule.color0.maxColor.r", false, 21},
    {"CustomDataModule.color0.maxColor.g", false, 22},
    {"CustomDataModule.color0.maxColor.b", false, 23},
    {"CustomDataModule.color0.maxColor.a", false, 24},
    {"CustomDataModule.color1.minColor.r", false, 25},
    {"CustomDataModule.color1.minColor.g", false, 26},
    {"CustomDataModule.color1.minColor.b", false, 27},
    {"CustomDataModule.color1.minColor.a", false, 28},
    {"CustomDataModule.color1.maxColor.r", false, 29},
    {"CustomDataModule.color1.maxColor.g", false, 30},
    {"CustomDataModule.color1.maxColor.b", false, 31},
    {"CustomDataModule.color1.maxColor.a", false, 32},
};

const PropertyBindingInfo kExternalForcesModuleRows[] = {
    {"ExternalForcesModule.enabled", true, 0},
    {"ExternalForcesModule.multiplierCurve.scalar", false, 1},
    {"ExternalForcesModule.multiplierCurve.minScalar", false, 2},
};

// Burst rows are grouped by field and not by burst: count curves in 5 to 20, then eight rows each
// for time, cycle count, repeat interval and probability. Burst 3, for example, has its curve in
// rows 11 and 12, its time in row 24 and its probability in row 48.
const PropertyBindingInfo kEmissionModuleRows[] = {
    {"EmissionModule.enabled", true, 0},
    {"EmissionModule.rateOverTime.scalar", false, 1},
    {"EmissionModule.rateOverTime.minScalar", false, 2},
    {"EmissionModule.rateOverDistance.scalar", false, 3},
    {"EmissionModule.rateOverDistance.minScalar", false, 4},
    {"EmissionModule.m_Bursts.Array.data[0].countCurve.scalar", false, 5},
    {"EmissionModule.m_Bursts.Array.data[0].countCurve.minScalar", false, 6},
    {"EmissionModule.m_Bursts.Array.data[1].countCurve.scalar", false, 7},
    {"EmissionModule.m_Bursts.Array.data[1].countCurve.minScalar", false, 8},
    {"EmissionModule.m_Bursts.Array.data[2].countCurve.scalar", false, 9},
    {"EmissionModule.m_Bursts.Array.data[2].countCurve.minScalar", false, 10},
    {"EmissionModule.m_Bursts.Array.data[3].countCurve.scalar", false, 11},
    {"EmissionModule.m_Bursts.Array.data[3].countCurve.minScalar", false, 12},
    {"EmissionModule.m_Bursts.Array.data[4].countCurve.scalar", false, 13},
    {"EmissionModule.m_Bursts.Array.data[4].countCurve.minScalar", false, 14},
    {"EmissionModule.m_Bursts.Array.data[5].countCurve.scalar", false, 15},
    {"EmissionModule.m_Bursts.Array.data[5].countCurve.minScalar", false, 16},
    {"EmissionModule.m_Bursts.Array.data[6].countCurve.scalar", false, 17},
    {"EmissionModule.m_Bursts.Array.data[6].countCurve.minScalar", false, 18},
    {"EmissionModule.m_Bursts.Array.data[7].countCurve.scalar", false, 19},
    {"EmissionModule.m_Bursts.Array.data[7].countCurve.minScalar", false, 20},
    {"EmissionModule.m_Bursts.Array.data[0].time", false, 21},
    {"EmissionModule.m_Bursts.Array.data[1].time", false, 22},
    {"EmissionModule.m_Bursts.Array.data[2].time", false, 23},
    {"EmissionModule.m_Bursts.Array.data[3].time", false, 24},
    {"EmissionModule.m_Bursts.Array.data[4].time", false, 25},
    {"EmissionModule.m_Bursts.Array.data[5].time", false, 26},
    {"EmissionModule.m_Bursts.Array.data[6].time", false, 27},
    {"EmissionModule.m_Bursts.Array.data[7].time", false, 28},
    {"EmissionModule.m_Bursts.Array.data[0].cycleCount", false, 29},
    {"EmissionModule.m_Bursts.Array.data[1].cycleCount", false, 30},
    {"EmissionModule.m_Bursts.Array.data[2].cycleCount", false, 31},
    {"EmissionModule.m_Bursts.Array.data[3].cycleCount", false, 32},
    {"EmissionModule.m_Bursts.Array.data[4].cycleCount", false, 33},
    {"EmissionModule.m_Bursts.Array.data[5].cycleCount", false, 34},
    {"EmissionModule.m_Bursts.Array.data[6].cycleCount", false, 35},
    {"EmissionModule.m_Bursts.Array.data[7].cycleCount", false, 36},
    {"EmissionModule.m_Bursts.Array.data[0].repeatInterval", false, 37},
    {"EmissionModule.m_Bursts.Array.data[1].repeatInterval", false, 38},
    {"EmissionModule.m_Bursts.Array.data[2].repeatInterval", false, 39},
    {"EmissionModule.m_Bursts.Array.data[3].repeatInterval", false, 40},
    {"EmissionModule.m_Bursts.Array.data[4].repeatInterval", false, 41},
    {"EmissionModule.m_Bursts.Array.data[5].repeatInterval", false, 42},
    {"EmissionModule.m_Bursts.Array.data[6].repeatInterval", false, 43},
    {"EmissionModule.m_Bursts.Array.data[7].repeatInterval", false, 44},
    {"EmissionModule.m_Bursts.Array.data[0].probability", false, 45},
    {"EmissionModule.m_Bursts.Array.data[1].probability", false, 46},
    {"EmissionModule.m_Bursts.Array.data[2].probability", false, 47},
    {"EmissionModule.m_Bursts.Array.data[3].probability", false, 48},
    {"EmissionModule.m_Bursts.Array.data[4].probability", false, 49},
    {"EmissionModule.m_Bursts.Array.data[5].probability", false, 50},
    {"EmissionModule.m_Bursts.Array.data[6].probability", false, 51},
    {"EmissionModule.m_Bursts.Array.data[7].probability", false, 52},
    {"EmissionModule.m_BurstCount", false, 53},
};

const PropertyBindingInfo kForceModuleRows[] = {
    {"ForceModule.enabled", true, 0},
    {"ForceModule.x.scalar", false, 1},
    {"ForceModule.x.minScalar", false, 2},
    {"ForceModule.y.scalar", false, 3},
    {"ForceModule.y.minScalar", false, 4},
    {"ForceModule.z.scalar", false, 5},
    {"ForceModule.z.minScalar", false, 6},
    {"ForceModule.randomizePerFrame", true, 7},
};

const PropertyBindingInfo kInheritVelocityModuleRows[] = {
    {"InheritVelocityModule.enabled", true, 0},
    {"InheritVelocityModule.m_Curve.scalar", false, 1},
    {"InheritVelocityModule.m_Curve.minScalar", false, 2},
};

// Numbering begins at 3 because rows 0 to 2 belong to kMainStateRows. The main module has no
// enabled row.
const PropertyBindingInfo kInitialModuleRows[] = {
    {"InitialModule.startLifetime.scalar", false, 3},
    {"InitialModule.startLifetime.minScalar", false, 4},
    {"InitialModule.startSpeed.scalar", false, 5},
    {"InitialModule.startSpeed.minScalar", false, 6},
    {"InitialModule.startSize.scalar", false, 7},
    {"InitialModule.startSize.minScalar", false, 8},
    {"InitialModule.startSizeY.scalar", false, 9},
    {"InitialModule.startSizeY.minScalar", false, 10},
    {"InitialModule.startSizeZ.scalar", false, 11},
    {"InitialModule.startSizeZ.minScalar", false, 12},
    {"InitialModule.startRotationX.scalar", false, 13},
    {"InitialModule.startRotationX.minScalar", false, 14},
    {"InitialModule.startRotationY.scalar", false, 15},
    {"InitialModule.startRotationY.minScalar", false, 16},
    {"InitialModule.startRotation.scalar", false, 17},
    {"InitialModule.startRotation.minScalar", false, 18},
    {"InitialModule.startColor.minColor.r", false, 19},
    {"InitialModule.startColor.minColor.g", false, 20},
    {"InitialModule.startColor.minColor.b", false, 21},
    {"InitialModule.startColor.minColor.a", false, 22},
    {"InitialModule.startColor.maxColor.r", false, 23},
    {"InitialModule.startColor.maxColor.g", false, 24},
    {"InitialModule.startColor.maxColor.b", false, 25},
    {"InitialModule.startColor.maxColor.a", false, 26},
    {"InitialModule.randomizeRotationDirection", false, 27},
    {"InitialModule.gravityModifier.scalar", false, 28},
    {"InitialModule.gravityModifier.minScalar", false, 29},
};

const PropertyBindingInfo kLightsModuleRows[] = {
    {"LightsModule.enabled", true, 0},
    {"LightsModule.ratio", false, 1},
    {"LightsModule.randomDistribution", true, 2},
    {"LightsModule.useParticleColor", true, 3},
    {"LightsModule.sizeAffectsRange", true, 4},
    {"LightsModule.alphaAffectsIntensity", true, 5},
    {"LightsModule.rangeCurve.scalar", false, 6},
    {"LightsModule.rangeCurve.minScalar", false, 7},
    {"LightsModule.intensityCurve.scalar", false, 8},
    {"LightsModule.intensityCurve.minScalar", false, 9},
};

// Damping is listed as a bool like the other switches, but its resolver gives it the stricter
// nonzero rule.
const PropertyBindingInfo kNoiseModuleRows[] = {
    {"NoiseModule.enabled", true, 0},
    {"NoiseModule.strength.scalar", false, 1},
    {"NoiseModule.strength.minScalar", false, 2},
    {"NoiseModule.strengthY.scalar", false, 3},
    {"NoiseModule.strengthY.minScalar", false, 4},
    {"NoiseModule.strengthZ.scalar", false, 5},
    {"NoiseModule.strengthZ.minScalar", false, 6},
    {"NoiseModule.frequency", false, 7},
    {"NoiseModule.damping", true, 8},
    {"NoiseModule.octaveMultiplier", false, 9},
    {"NoiseModule.octaveScale", false, 10},
    {"NoiseModule.scrollSpeed.scalar", false, 11},
    {"NoiseModule.scrollSpeed.minScalar", false, 12},
    {"NoiseModule.remap.scalar", false, 13},
    {"NoiseModule.remap.minScalar", false, 14},
    {"NoiseModule.remapY.scalar", false, 15},
    {"NoiseModule.remapY.minScalar", false, 16},
    {"NoiseModule.remapZ.scalar", false, 17},
    {"NoiseModule.remapZ.minScalar", false, 18},
    {"NoiseModule.positionAmount.scalar", false, 19},
    {"NoiseModule.positionAmount.minScalar", false, 20},
    {"NoiseModule.rotationAmount.scalar", false, 21},
    {"NoiseModule.rotationAmount.minScalar", false, 22},
    {"NoiseModule.sizeAmount.scalar", false, 23},
    {"NoiseModule.sizeAmount.minScalar", false, 24},
};

// The third axis has the path name curve and comes after x and y; the resolver's array of axes
// repeats this order.
const PropertyBindingInfo kRotationBySpeedModuleRows[] = {
    {"RotationBySpeedModule.enabled", true, 0},
    {"RotationBySpeedModule.x.scalar", false, 1},
    {"RotationBySpeedModule.x.minScalar", false, 2},
    {"RotationBySpeedModule.y.scalar", false, 3},
    {"RotationBySpeedModule.y.minScalar", false, 4},
    {"RotationBySpeedModule.curve.scalar", false, 5},
    {"RotationBySpeedModule.curve.minScalar", false, 6},
    {"RotationBySpeedModule.range.x", false, 7},
    {"RotationBySpeedModule.range.y", false, 8},
};

const PropertyBindingInfo kRotationModuleRows[] = {
    {"RotationModule.enabled", true, 0},
    {"RotationModule.x.scalar", false, 1},
    {"RotationModule.x.minScalar", false, 2},
    {"RotationModule.y.scalar", false, 3},
    {"RotationModule.y.minScalar", false, 4},
    {"RotationModule.curve.scalar", false, 5},
    {"RotationModule.curve.minScalar", false, 6},
};

// Rows 27 to 35 are the nine components of position, rotation and scale without a break, so they
// can be computed; row 36 after them needs a case of its own.
const PropertyBindingInfo kShapeModuleRows[] = {
    {"ShapeModule.enabled", true, 0},
    {"ShapeModule.radius.value", false, 1},
    {"ShapeModule.radius.spread", false, 2},
    {"ShapeModule.radius.speed.scalar", false, 3},
    {"ShapeModule.radius.speed.minScalar", false, 4},
    {"ShapeModule.radiusThickness", false, 5},
    {"ShapeModule.angle", false, 6},
    {"ShapeModule.length", false, 7},
    {"ShapeModule.boxThickness.x", false, 8},
    {"ShapeModule.boxThickness.y", false, 9},
    {"ShapeModule.boxThickness.z", false, 10},
    {"ShapeModule.arc.value", false, 11},
    {"ShapeModule.arc.spread", false, 12},
    {"ShapeModule.arc.speed.scalar", false, 13},
    {"ShapeModule.arc.speed.minScalar", false, 14},
    {"ShapeModule.m_MeshMaterialIndex", false, 15},
    {"ShapeModule.m_MeshNormalOffset", false, 16},
    {"ShapeModule.m_MeshSpawn.value", false, 17},
    {"ShapeModule.m_MeshSpawn.spread", false, 18},
    {"ShapeModule.m_MeshSpawn.speed.scalar", false, 19},
    {"ShapeModule.m_MeshSpawn.speed.minScalar", false, 20},
    {"ShapeModule.alignToDirection", true, 21},
    {"ShapeModule.randomDirectionAmount", false, 22},
    {"ShapeModule.sphericalDirectionAmount", false, 23},
    {"ShapeModule.randomPositionAmount", false, 24},
    {"ShapeModule.m_UseMeshMaterialIndex", true, 25},
    {"ShapeModule.m_UseMeshColors", true, 26},
    {"ShapeModule.m_Position.x", false, 27},
    {"ShapeModule.m_Position.y", false, 28},
    {"ShapeModule.m_Position.z", false, 29},
    {"ShapeModule.m_Rotation.x", false, 30},
    {"ShapeModule.m_Rotation.y", false, 31},
    {"ShapeModule.m_Rotation.z", false, 32},
    {"ShapeModule.m_Scale.x", false, 33},
    {"ShapeModule.m_Scale.y", false, 34},
    {"ShapeModule.m_Scale.z", false, 35},
    {"ShapeModule.m_TextureClipThreshold", false, 36},
};

// In the two size tables the path curve comes first, before y and z, whereas in the rotation
// tables it comes last.
const PropertyBindingInfo kSizeBySpeedModuleRows[] = {
    {"SizeBySpeedModule.enabled", true, 0},
    {"SizeBySpeedModule.curve.scalar", false, 1},
    {"SizeBySpeedModule.curve.minScalar", false, 2},
    {"SizeBySpeedModule.y.scalar", false, 3},
    {"SizeBySpeedModule.y.minScalar", false, 4},
    {"SizeBySpeedModule.z.scalar", false, 5},
    {"SizeBySpeedModule.z.minScalar", false, 6},
    {"SizeBySpeedModule.range.x", false, 7},
    {"SizeBySpeedModule.range.y", false, 8},
};

const PropertyBindingInfo kSizeModuleRows[] = {
    {"SizeModule.enabled", true, 0},
    {"SizeModule.curve.scalar", false, 1},
    {"SizeModule.curve.minScalar", false, 2},
    {"SizeModule.y.scalar", false, 3},
    {"SizeModule.y.minScalar", false, 4},
    {"SizeModule.z.scalar", false, 5},
    {"SizeModule.z.minScalar", false, 6},
};

// Two gradients, rows 9 to 16 and rows 19 to 26, are separated by the width curve in 17 and 18.
const PropertyBindingInfo kTrailModuleRows[] = {
    {"TrailModule.enabled", true, 0},
    {"TrailModule.ratio", false, 1},
    {"TrailModule.lifetime.scalar", false, 2},
    {"TrailModule.lifetime.minScalar", false, 3},
    {"TrailModule.minVertexDistance", false, 4},
    {"TrailModule.dieWithParticles", true, 5},
    {"TrailModule.sizeAffectsWidth", true, 6},
    {"TrailModule.sizeAffectsLifetime", true, 7},
    {"TrailModule.inheritParticleColor", true, 8},
    {"TrailModule.colorOverLifetime.minColor.r", false, 9},
    {"TrailModule.colorOverLifetime.minColor.g", false, 10},
    {"TrailModule.colorOverLifetime.minColor.b", false, 11},
    {"TrailModule.colorOverLifetime.minColor.a", false, 12},
    {"TrailModule.colorOverLifetime.maxColor.r", false, 13},
    {"TrailModule.colorOverLifetime.maxColor.g", false, 14},
    {"TrailModule.colorOverLifetime.maxColor.b", false, 15},
    {"TrailModule.colorOverLifetime.maxColor.a", false, 16},
    {"TrailModule.widthOverTrail.scalar", false, 17},
    {"TrailModule.widthOverTrail.minScalar", false, 18},
    {"TrailModule.colorOverTrail.minColor.r", false, 19},
    {"TrailModule.colorOverTrail.minColor.g", false, 20},
    {"TrailModule.colorOverTrail.minColor.b", false, 21},
    {"TrailModule.colorOverTrail.minColor.a", false, 22},
    {"TrailModule.colorOverTrail.maxColor.r", false, 23},
    {"TrailModule.colorOverTrail.maxColor.g", false, 24},
    {"TrailModule.colorOverTrail.maxColor.b", false, 25},
    {"TrailModule.colorOverTrail.maxColor.a", false, 26},
    {"TrailModule.shadowBias", false, 27},
};

const PropertyBindingInfo kTriggerModuleRows[] = {
    {"TriggerModule.enabled", true, 0},
    {"TriggerModule.radiusScale", false, 1},
};

const PropertyBindingInfo kUVModuleRows[] = {
    {"UVModule.enabled", true, 0},
    {"UVModule.frameOverTime.scalar", false, 1},
    {"UVModule.frameOverTime.minScalar", false, 2},
    {"UVModule.startFrame.scalar", false, 3},
    {"UVModule.startFrame.minScalar", false, 4},
    {"UVModule.fps", false, 5},
    {"UVModule.speedRange.x", false, 6},
    {"UVModule.speedRange.y", false, 7},
};

// Rows 1 to 22 are eleven curves in the same order as the pointer array in ResolveVelocity. A
// curve inserted in one place must be inserted in the other.
const PropertyBindingInfo kVelocityModuleRows[] = {
    {"VelocityModule.enabled", true, 0},
    {"VelocityModule.x.scalar", false, 1},
    {"VelocityModule.x.minScalar", false, 2},
    {"VelocityModule.y.scalar", false, 3},
    {"VelocityModule.y.minScalar", false, 4},
    {"VelocityModule.z.scalar", false, 5},
    {"VelocityModule.z.minScalar", false, 6},
    {"VelocityModule.orbitalX.scalar", false, 7},
    {"VelocityModule.orbitalX.minScalar", false, 8},
    {"VelocityModule.orbitalY.scalar", false, 9},
    {"VelocityModule.orbitalY.minScalar", false, 10},
    {"VelocityModule.orbitalZ.scalar", false, 11},
    {"VelocityModule.orbitalZ.minScalar", false, 12},
    {"VelocityModule.orbitalOffsetX.scalar", false, 13},
    {"VelocityModule.orbitalOffsetX.minScalar", false, 14},
    {"VelocityModule.orbitalOffsetY.scalar", false, 15},
    {"VelocityModule.orbitalOffsetY.minScalar", false, 16},
    {"VelocityModule.orbitalOffsetZ.scalar", false, 17},
    {"VelocityModule.orbitalOffsetZ.minScalar", false, 18},
    {"VelocityModule.radial.scalar", false, 19},
    {"VelocityModule.radial.minScalar", false, 20},
    {"VelocityModule.speedModifier.scalar", false, 21},
    {"VelocityModule.speedModifier.minScalar", false, 22},
};

// How one row reads and writes its setting.
enum class Rule
{
    kBool,        // on when the value is farther than 0.001 from zero
    kBoolNonZero, // on for any value but exactly 0
    kFloat,       // stored, clamped into [lo, hi]
    kCurveScalar, // the curve's scalar, then both scalars clamped into [lo, hi]
    // Sets the curve's minScalar; the clamp afterwards covers both scalars, as for kCurveScalar.
    kCurveMinScalar,
    kInt,    // truncated toward zero, then clamped into [lo, hi]
    kPair,   // one component, then both raised to at least 0
    kTriple, // one component, then all three clamped into [0, 1]
    // Read like a curve's scalar, but written through the system's own setter.
    kStartDelay,
    kEnabled, // a module's switch, by the bool rule
};

// One setting of one particular system, built anew for an access and then dropped. The rule alone
// says what type target points to, and ReadSlot and WriteSlot cast by it, so a wrong pairing would
// compile and then read or write the wrong kind of memory. The small helpers below take typed
// references and so keep rule and type together.
struct Slot
{
    Rule rule = Rule::kFloat;
    void* target = nullptr; // null: no such row
    float lo = -kInf;
    float hi = kInf;
    // Used by kPair and kTriple only, to pick x, y or z.
    int32_t component = 0;
};

Slot BoolSlot(bool& value)
{
    return Slot{Rule::kBool, &value};
}

Slot EnabledSlot(ParticleSystemModule& module)
{
    // The reference to the base class has already been converted, so the pointer kept as void is a
    // ParticleSystemModule pointer, exactly what the casts back expect. Storing the address of a
    // derived module directly would skip that conversion.
    return Slot{Rule::kEnabled, &module};
}

Slot FloatSlot(float& value, float lo = -kInf, float hi = kInf)
{
    return Slot{Rule::kFloat, &value, lo, hi};
}

// The bounds are floats so that infinity can mean no limit; WriteSlot compares them with the
// stored integer converted to float.
Slot IntSlot(int32_t& value, float lo, float hi)
{
    return Slot{Rule::kInt, &value, lo, hi};
}

// Row `row` of a run of curves, two rows (scalar, minScalar) per curve.
Slot CurveSlot(MinMaxCurve& curve, int32_t row, float lo = -kInf, float hi = kInf)
{
    // Just the parity of row matters here, so a caller may pass an offset counted from an earlier
    // curve as long as that offset is even.
    return Slot{row % 2 == 0 ? Rule::kCurveScalar : Rule::kCurveMinScalar, &curve, lo, hi};
}

// Row 5 of a run gives curves[2], and as 5 is odd, its minScalar. The row is not checked against
// N: the caller has to pass 0 to 2N - 1.
template<size_t N>
Slot CurveRun(MinMaxCurve* const (&curves)[N], int32_t row, float lo = -kInf, float hi = kInf)
{
    return CurveSlot(*curves[row / 2], row, lo, hi);
}

// Rows of minColor.r .. maxColor.a of a gradient.
Slot ColorSlot(MinMaxGradient& gradient, int32_t row)
{
    // Row 6 is past the four minimum components, so it selects the maximum colour, and 6 % 4 = 2
    // gives b.
    ColorRGBAf& color = row < 4 ? gradient.m_MinColor : gradient.m_MaxColor;
    // Counting on from r requires r, g, b and a to be consecutive floats in that order. The slot
    // has no bounds, so colour values above 1 or below 0 are stored as they come.
    return FloatSlot((&color.r)[row % 4]);
}

Slot PairSlot(Vector2f& pair, int32_t component)
{
    // The infinite bounds just fill the places before component; the limits of this rule are fixed
    // in WriteSlot.
    return Slot{Rule::kPair, &pair, -kInf, kInf, component};
}

Slot TripleSlot(Vector3f& triple, int32_t component)
{
    // Here too the limits, 0 to 1, are part of the rule and not of the slot.
    return Slot{Rule::kTriple, &triple, -kInf, kInf, component};
}

// A clamp that leaves a NaN as it is.
float ClampRow(float value, float lo, float hi)
{
    // Comparisons with NaN are false, so it passes both tests and comes out unchanged.
    if (value < lo)
        return lo;
    if (value > hi)
        return hi;
    return value;
}

// Turns the setting into a float whatever its type: switches give 1 or 0, and integers are
// converted, which is exact up to 2 to the power 24. The target must not be null; callers test
// that or use rows that always have one.
float ReadSlot(const Slot& slot)
{
    switch (slot.rule)
    {
        case Rule::kBool:
        case Rule::kBoolNonZero: return *static_cast<const bool*>(slot.target) ? 1.0f : 0.0f;
        case Rule::kFloat: return *static_cast<const float*>(slot.target);
        case Rule::kCurveScalar:
        case Rule::kStartDelay: return static_cast<const MinMaxCurve*>(slot.target)->GetScalar();
        case Rule::kCurveMinScalar: return static_cast<const MinMaxCurve*>(slot.target)->GetMinScalar();
        case Rule::kInt: return float(*static_cast<const int32_t*>(slot.target));
        case Rule::kEnabled: return static_cast<const ParticleSystemModule*>(slot.target)->GetEnabled() ? 1.0f : 0.0f;
        case Rule::kPair: return (&static_cast<const Vector2f*>(slot.target)->x)[slot.component];
        case Rule::kTriple: return (&static_cast<const Vector3f*>(slot.target)->x)[slot.component];
    }
    return 0.0f;
}

int32_t TruncateToInt(float value)
{
    // Only a NaN differs from itself; it becomes 0.
    if (value != value)
        return 0;
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    // The largest int32 has no exact float, so the test is against 2 to the power 31. The next
    // smaller float, 2147483520, still fits and goes to the cast.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    return int32_t(value);
}

// Stores value by the slot's rule. The caller must have waited for the system's jobs already and
// must pass a slot with a target; waitForFrame is handed on to the wait inside the curve case.
void WriteSlot(ParticleSystem& system, const Slot& slot, float value, bool waitForFrame)
{
    switch (slot.rule)
    {
        // 0.0005 counts as off, while 0.5 and -1 count as on. A NaN fails both comparisons and
        // switches the setting off.
        case Rule::kBool: *static_cast<bool*>(slot.target) = value > 0.001f || value < -0.001f; break;
        // Here even 0.0005 switches on, and so does a NaN, since it is unequal to 0.
        case Rule::kBoolNonZero: *static_cast<bool*>(slot.target) = value != 0.0f; break;
        case Rule::kFloat: *static_cast<float*>(slot.target) = ClampRow(value, slot.lo, slot.hi); break;
        case Rule::kCurveScalar:
        case Rule::kCurveMinScalar:
        {
            MinMaxCurve& curve = *static_cast<MinMaxCurve*>(slot.target);
            if (slot.rule == Rule::kCurveScalar)
                curve.SetScalar(value);
            else
                curve.SetMinScalar(value);
            system.SyncJobs(waitForFrame);
            // Both scalars are clamped although one was written. With bounds 0 and 1, writing 3 to
            // the scalar stores 1, and a minScalar of -2 left from before becomes 0 in the same
            // step. A curve without bounds skips this and keeps its other scalar untouched.
            if (slot.lo != -kInf || slot.hi != kInf)
            {
                curve.SetScalar(ClampRow(curve.GetScalar(), slot.lo, slot.hi));
                curve.SetMinScalar(ClampRow(curve.GetMinScalar(), slot.lo, slot.hi));
            }
            break;
        }
        case Rule::kInt:
        {
            const float lo = slot.lo, hi = slot.hi;
            int32_t stored = TruncateToInt(value);
            // The conversion of a bound to an integer happens only after the comparison holds. An
            // infinite upper bound is never exceeded, so infinity is never converted.
            if (float(stored) < lo)
                stored = int32_t(lo);
            if (float(stored) > hi)
                stored = int32_t(hi);
            *static_cast<int32_t*>(slot.target) = stored;
            break;
        }
        case Rule::kPair:
        {
            float* pair = &static_cast<Vector2f*>(slot.target)->x;
            pair[slot.component] = value;
            // The other component is corrected as well, so a negative value that was already there
            // disappears with the first animated write. A NaN is not below 0 and stays.
            for (int i = 0; i < 2; ++i)
                pair[i] = pair[i] < 0.0f ? 0.0f : pair[i];
            break;
        }
        case Rule::kTriple:
        {
            float* triple = &static_cast<Vector3f*>(slot.target)->x;
            triple[slot.component] = value;
            // As with the pair, writing one component brings all three into range.
            for (int i = 0; i < 3; ++i)
                triple[i] = ClampRow(triple[i], 0.0f, 1.0f);
            break;
        }
        // The value goes to the setter unclamped by this code; the slot's target is used for
        // reading alone.
        case Rule::kStartDelay: system.SetStartDelayConstant(value); break;
        // The switch goes through SetEnabled and not straight into a flag, with the same dead zone
        // around 0 as kBool.
        case Rule::kEnabled: static_cast<ParticleSystemModule*>(slot.target)->SetEnabled(value > 0.001f || value < -0.001f); break;
    }
}

// The type is looked up by name when rows are registered, so the type manager must know bool and
// float before the binding is constructed. GenerateBinding refuses an entry whose type is null.
const ClassType* ValueType(bool isBool)
{
    return GetTypeManager().FindByName(isBool ? "bool" : "float");
}

// A module binding: its rows (the first `registered` of them are registered), whether its
// writers also wait for the frame's geometry work, and the resolver of a row to its setting.
class TableModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    // Receives the row number as the table has it, not an offset from the first row, and may rely
    // on it being in the table's range.
    typedef Slot (*Resolver)(ParticleSystem& system, int32_t index);

    // The row count comes from the array's own length, so a longer table needs no second edit.
    // Only a pointer to the rows is kept; the table must therefore outlive the binding, which the
    // constant tables above do. A smaller registered value would hide the tail from registration
    // and from Resolve alike.
    template<size_t N>
    TableModulePropertyBindings(const PropertyBindingInfo (&rows)[N], Resolver resolver, bool waitForFrame, size_t registered = N)
        : m_Rows(rows)
        , m_RowCount(registered)
        , m_Resolver(resolver)
        , m_WaitForFrame(waitForFrame)
    {
    }

    void RegisterBindings(std::vector<PropertyBindingEntry>& registry) override
    {
        // Entries keep a pointer to this object and the row's number, so the binding has to live
        // and stay in place as long as the registry is used.
        for (size_t i = 0; i < m_RowCount; ++i)
            registry.push_back(PropertyBindingEntry{ParticleSystemPropertyHash(m_Rows[i].path), this, ValueType(m_Rows[i].isBool), m_Rows[i].index});
    }

    // A row outside the table reads as 0. Unlike the write, this makes no call to SyncJobs.
    float GetFloatValue(ParticleSystem& system, int32_t index) const override
    {
        const Slot slot = Resolve(system, index);
        return slot.target != nullptr ? ReadSlot(slot) : 0.0f;
    }

    void SetFloatValue(ParticleSystem& system, int32_t index, float value) const override
    {
        // The slot is resolved before the wait, so an unknown row returns without making anyone
        // wait.
        const Slot slot = Resolve(system, index);
        if (slot.target == nullptr)
            return;
        // Jobs may still be reading the setting, so the wait has to come before the store.
        system.SyncJobs(m_WaitForFrame);
        WriteSlot(system, slot, value, m_WaitForFrame);
    }

protected:
    // Protected and not virtual: nobody can delete a binding through this class, and the concrete
    // ones are destroyed as plain members of ModuleBindingSet.
    ~TableModulePropertyBindings() = default;

    Slot Resolve(ParticleSystem& system, int32_t index) const
    {
        // The test works from the first row's number and the row count, so the numbers in a table
        // must run without gaps. For the main module it accepts 3 to 29, that is 27 rows from 3
        // on, and turns away 0 to 2.
        if (index < m_Rows[0].index || index >= m_Rows[0].index + int32_t(m_RowCount))
            return Slot{};
        return m_Resolver(system, index);
    }

private:
    const PropertyBindingInfo* m_Rows;
    size_t m_RowCount;
    Resolver m_Resolver;
    bool m_WaitForFrame;
};

// Makes a class with the given name plus PropertyBindings whose constructor passes the remaining
// arguments to the table binding. SizeModule, for instance, becomes SizeModulePropertyBindings, a
// type that can be default constructed as a member.
#define VZ_MODULE_BINDINGS(NAME, ...)                                                                                                                \
    class NAME##PropertyBindings final : public TableModulePropertyBindings                                                                          \
    {                                                                                                                                                \
    public:                                                                                                                                          \
        NAME##PropertyBindings()                                                                                                                     \
            : TableModulePropertyBindings(__VA_ARGS__)                                                                                               \
        {                                                                                                                                            \
        }                                                                                                                                            \
    };

// Rows 1 to 8 are the four limit curves, none of which may go below 0; row 9 is a single float and
// rows 10 and 11 are the drag curve.
Slot ResolveClampVelocity(ParticleSystem& system, int32_t index)
{
    ClampVelocityModule& m = system.GetModules().clampVelocity;
    MinMaxCurve* const limits[] = {&m.m_X, &m.m_Y, &m.m_Z, &m.m_Magnitude};
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 8)
        return CurveRun(limits, index - 1, 0.0f);
    if (index == 9)
        return FloatSlot(m.m_Dampen, 0.0f, 1.0f);
    // No test is needed for the last group, because Resolve has already limited the index to the
    // table. The price is that a row appended to the table without a branch here would land in
    // this return.
    return CurveSlot(m.m_Drag, index - 10, 0.0f, 100000.0f);
}

Slot ResolveCollision(ParticleSystem& system, int32_t index)
{
    CollisionModule& m = system.GetModules().collision;
    switch (index)
    {
        case 0: return EnabledSlot(m);
        case 1:
        // Subtracting the first row of the pair gives 0 for scalar and 1 for minScalar.
        case 2: return CurveSlot(m.m_Dampen, index - 1, 0.0f, 1.0f);
        case 3:
        case 4: return CurveSlot(m.m_Bounce, index - 3, 0.0f, 2.0f);
        case 5:
        case 6: return CurveSlot(m.m_EnergyLossOnCollision, index - 5, 0.0f, 1.0f);
        case 7: return FloatSlot(m.m_MinKillSpeed, 0.0f);
        case 8: return FloatSlot(m.m_MaxKillSpeed, 0.0f);
        case 9: return BoolSlot(m.m_CollidesWithDynamic);
        // The lower bound keeps the scale above zero; an animated 0 is stored as 0.0001.
        case 10: return FloatSlot(m.m_RadiusScale, 0.0001f);
        default: break;
    }
    return FloatSlot(m.m_ColliderForce, 0.0f);
}

Slot ResolveColorBySpeed(ParticleSystem& system, int32_t index)
{
    ColorBySpeedModule& m = system.GetModules().colorBySpeed;
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 8)
        return ColorSlot(m.m_Gradient, index - 1);
    // Row 9 is component x of the range and row 10 is y; a write to one of them keeps both at 0 or
    // more.
    return PairSlot(m.m_Range, index - 9);
}

Slot ResolveColor(ParticleSystem& system, int32_t index)
{
    ColorModule& m = system.GetModules().color;
    return index == 0 ? EnabledSlot(m) : ColorSlot(m.m_Gradient, index - 1);
}

Slot ResolveCustomData(ParticleSystem& system, int32_t index)
{
    CustomDataModule& m = system.GetModules().customData;
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 16)
    {
        const int32_t row = index - 1;
        // Index 14 gives row 13: 13 / 8 = 1 is the stream, 13 / 2 % 4 = 2 the curve, and the odd
        // row its minScalar, matching the path vector1_2.minScalar. No bounds are passed, so
        // custom values are free.
        return CurveSlot(m.m_Vectors[row / 8][(row / 2) % 4], row);
    }
    const int32_t row = index - 17;
    // Index 30 gives row 13, so gradient 1 and its row 5, the g of the maximum colour.
    return ColorSlot(m.m_Colors[row / 8], row % 8);
}

Slot ResolveExternalForces(ParticleSystem& system, int32_t index)
{
    ExternalForcesModule& m = system.GetModules().externalForces;
    return index == 0 ? EnabledSlot(m) : CurveSlot(m.m_MultiplierCurve, index - 1, 0.0f);
}

Slot ResolveEmission(ParticleSystem& system, int32_t index)
{
    EmissionModule& m = system.GetModules().emission;
    ParticleSystemEmissionData& data = m.m_Data;
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 2)
        return CurveSlot(data.m_RateOverTime, index - 1, 0.0f, 10000000.0f);
    if (index <= 4)
        return CurveSlot(data.m_RateOverDistance, index - 3, 0.0f, 10000000.0f);
    // Index 12 gives (12 - 5) / 2 = 3, so burst 3, and offset 7 is odd, so its minScalar.
    if (index <= 20)
        return CurveSlot(data.m_Bursts[(index - 5) / 2].m_CountCurve, index - 5, 0.0f);
    if (index <= 28)
        return FloatSlot(data.m_Bursts[index - 21].m_Time, 0.0f);
    // Cycle counts are truncated to whole numbers and kept at 0 or more, with no upper limit.
    if (index <= 36)
        return IntSlot(data.m_Bursts[index - 29].m_CycleCount, 0.0f, kInf);
    // An interval of 0 cannot be stored; the smallest is 0.0001.
    if (index <= 44)
        return FloatSlot(data.m_Bursts[index - 37].m_RepeatInterval, 0.0001f);
    if (index <= 52)
        return FloatSlot(data.m_Bursts[index - 45].m_Probability, 0.0f, 1.0f);
    // Row 53 alone is left. The count is cut to kMaxBursts, so an animated value cannot ask for
    // more bursts than that constant allows.
    return IntSlot(data.m_BurstCount, 0.0f, float(ParticleSystemEmissionData::kMaxBursts));
}

Slot ResolveForce(ParticleSystem& system, int32_t index)
{
    ForceModule& m = system.GetModules().force;
    MinMaxCurve* const axes[] = {&m.m_X, &m.m_Y, &m.m_Z};
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 6)
        return CurveRun(axes, index - 1);
    // Rows 1 to 6 were the three axes, free of bounds, which leaves row 7.
    return BoolSlot(m.m_RandomizePerFrame);
}

Slot ResolveInheritVelocity(ParticleSystem& system, int32_t index)
{
    InheritVelocityModule& m = system.GetModules().inheritVelocity;
    return index == 0 ? EnabledSlot(m) : CurveSlot(m.m_Curve, index - 1, -100000.0f, 100000.0f);
}

// Serves both tables of the main module: rows 0 to 2 come from the system's settings and the
// others from the initial module. The first three do not pass the range test in Resolve;
// InitialModulePropertyBindings calls this function for them directly.
Slot ResolveInitial(ParticleSystem& system, int32_t index)
{
    ParticleSystemReadOnlyState& settings = system.GetSettings();
    InitialModule& m = system.GetModules().initial;
    constexpr float kAngle = 1745.3292f; // 100000 degrees in radians
    switch (index)
    {
        case 0: return BoolSlot(settings.m_Looping);
        case 1: return FloatSlot(settings.m_SimulationSpeed, 0.0f, 100.0f);
        // Built by hand, as no helper makes this rule; the curve is the source for reads.
        case 2: return Slot{Rule::kStartDelay, &settings.m_StartDelay};
        default: break;
    }
    // Start lifetimes stay at 0.0001 or more, so neither scalar can be set to 0.
    if (index <= 4)
        return CurveSlot(m.m_StartLifetime, index - 3, 0.0001f);
    if (index <= 6)
        return CurveSlot(m.m_StartSpeed, index - 5, -100000.0f, 100000.0f);
    if (index <= 12)
    {
        MinMaxCurve* const sizes[] = {&m.m_StartSize, &m.m_StartSizeY, &m.m_StartSizeZ};
        // Index 10 is row 3 of the run, so the y size and its minScalar.
        return CurveRun(sizes, index - 7, 0.0f, 100000.0f);
    }
    if (index <= 18)
    {
        MinMaxCurve* const rotations[] = {&m.m_StartRotationX, &m.m_StartRotationY, &m.m_StartRotation};
        // The bounds are in radians like the stored angles, and equal on both sides so that
        // negative rotations are allowed.
        return CurveRun(rotations, index - 13, -kAngle, kAngle);
    }
    if (index <= 26)
        return ColorSlot(m.m_StartColor, index - 19);
    // This setting is a float between 0 and 1 and not a switch, in spite of its name, so it takes
    // fractions.
    if (index == 27)
        return FloatSlot(m.m_RandomizeRotationDirection, 0.0f, 1.0f);
    return CurveSlot(m.m_GravityModifier, index - 28, -100000.0f, 100000.0f);
}

Slot ResolveLights(ParticleSystem& system, int32_t index)
{
    LightsModule& m = system.GetModules().lights;
    switch (index)
    {
        case 0: return EnabledSlot(m);
        case 1: return FloatSlot(m.m_Ratio, 0.0f, 1.0f);
        case 2: return BoolSlot(m.m_RandomDistribution);
        case 3: return BoolSlot(m.m_UseParticleColor);
        case 4: return BoolSlot(m.m_SizeAffectsRange);
        case 5: return BoolSlot(m.m_AlphaAffectsIntensity);
        default: break;
    }
    // Offsets 0 and 1 belong to the range curve, 2 and 3 to the intensity curve. Subtracting 6 for
    // both works because just the parity counts.
    return CurveSlot(index <= 7 ? m.m_RangeCurve : m.m_IntensityCurve, index - 6, 0.0f);
}

Slot ResolveNoise(ParticleSystem& system, int32_t index)
{
    NoiseModule& m = system.GetModules().noise;
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 6)
    {
        MinMaxCurve* const strengths[] = {&m.m_Strength, &m.m_StrengthY, &m.m_StrengthZ};
        return CurveRun(strengths, index - 1, -100000.0f, 100000.0f);
    }
    switch (index)
    {
        case 7: return FloatSlot(m.m_Frequency, 0.0001f, 100000.0f);
        // The one setting with the nonzero rule: a small animated value such as 0.0005 turns
        // damping on, where it would leave the other switches off.
        case 8: return Slot{Rule::kBoolNonZero, &m.m_Damping};
        case 9: return FloatSlot(m.m_OctaveMultiplier, 0.0f, 1.0f);
        case 10: return FloatSlot(m.m_OctaveScale, 1.0f, 4.0f);
        default: break;
    }
    if (index <= 18)
    {
        MinMaxCurve* const clamped[] = {&m.m_ScrollSpeed, &m.m_Remap, &m.m_RemapY, &m.m_RemapZ};
        // Index 16 gives row 5, so the third curve, the y remap, and its minScalar.
        return CurveRun(clamped, index - 11, -100000.0f, 100000.0f);
    }
    MinMaxCurve* const amounts[] = {&m.m_PositionAmount, &m.m_RotationAmount, &m.m_SizeAmount};
    // Called without bounds, unlike the runs above, so the amounts are stored as given and the
    // clamp in WriteSlot is skipped.
    return CurveRun(amounts, index - 19);
}

Slot ResolveRotationBySpeed(ParticleSystem& system, int32_t index)
{
    RotationBySpeedModule& m = system.GetModules().rotationBySpeed;
    // The third entry is m_Curve because rows 5 and 6 carry that path.
    MinMaxCurve* const axes[] = {&m.m_X, &m.m_Y, &m.m_Curve};
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 6)
        return CurveRun(axes, index - 1);
    return PairSlot(m.m_Range, index - 7);
}

Slot ResolveRotation(ParticleSystem& system, int32_t index)
{
    RotationModule& m = system.GetModules().rotation;
    MinMaxCurve* const axes[] = {&m.m_X, &m.m_Y, &m.m_Curve};
    return index == 0 ? EnabledSlot(m) : CurveRun(axes, index - 1);
}

Slot ResolveShape(ParticleSystem& system, int32_t index)
{
    ShapeModule& m = system.GetModules().shape;
    switch (index)
    {
        case 0: return EnabledSlot(m);
        case 1: return FloatSlot(m.radius.value, 0.0001f);
        case 2: return FloatSlot(m.radius.spread, 0.0f, 1.0f);
        case 3:
        case 4: return CurveSlot(m.radius.speed, index - 3);
        case 5: return FloatSlot(m.radiusThickness, 0.0f, 1.0f);
        case 6: return FloatSlot(m.angle, 0.0f, 90.0f);
        case 7: return FloatSlot(m.length, 0.0f);
        case 8:
        case 9:
        case 10: return TripleSlot(m.boxThickness, index - 8);
        // A write to one side of the box thickness also pulls the other two into 0 to 1.
        case 11: return FloatSlot(m.arc.value, 0.0f, 360.0f);
        case 12: return FloatSlot(m.arc.spread, 0.0f, 1.0f);
        case 13:
        case 14: return CurveSlot(m.arc.speed, index - 13);
        case 15: return IntSlot(m.m_MeshMaterialIndex, 0.0f, kInf);
        case 16: return FloatSlot(m.m_MeshNormalOffset);
        case 17: return FloatSlot(m.m_MeshSpawn.value);
        case 18: return FloatSlot(m.m_MeshSpawn.spread, 0.0f, 1.0f);
        case 19:
        case 20: return CurveSlot(m.m_MeshSpawn.speed, index - 19);
        case 21: return BoolSlot(m.alignToDirection);
        case 22: return FloatSlot(m.randomDirectionAmount, 0.0f, 1.0f);
        case 23: return FloatSlot(m.sphericalDirectionAmount, 0.0f, 1.0f);
        case 24: return FloatSlot(m.randomPositionAmount, 0.0f);
        case 25: return BoolSlot(m.m_UseMeshMaterialIndex);
        case 26: return BoolSlot(m.m_UseMeshColors);
        // Needs its own case although it follows the vector rows: in the computation below, 36 -
        // 27 = 9 would select a fourth vector, which does not exist.
        case 36: return FloatSlot(m.m_TextureClipThreshold, 0.0f, 1.0f);
        default: break;
    }
    Vector3f* const vectors[] = {&m.m_Position, &m.m_Rotation, &m.m_Scale};
    const int32_t row = index - 27;
    // Index 32 gives row 5: vector 1 is the rotation and component 2 is z. This relies on x, y and
    // z being consecutive floats, and the values have no bounds.
    return FloatSlot((&vectors[row / 3]->x)[row % 3]);
}

Slot ResolveSizeBySpeed(ParticleSystem& system, int32_t index)
{
    SizeBySpeedModule& m = system.GetModules().sizeBySpeed;
    // The rows with the path curve map to m_X in this module, while ResolveSize maps the same path
    // name to m_Curve.
    MinMaxCurve* const axes[] = {&m.m_X, &m.m_Y, &m.m_Z};
    if (index == 0)
        return EnabledSlot(m);
    if (index <= 6)
        return CurveRun(axes, index - 1);
    return PairSlot(m.m_Range, index - 7);
}

Slot ResolveSize(ParticleSystem& system, int32_t index)
{
    SizeModule& m = system.GetModules().size;
    MinMaxCurve* const axes[] = {&m.m_Curve, &m.m_Y, &m.m_Z};
    return index == 0 ? EnabledSlot(m) : CurveRun(axes, index - 1);
}

Slot ResolveTrail(ParticleSystem& system, int32_t index)
{
    TrailModule& m = system.GetModules().trail;
    switch (index)
    {
        case 0: return EnabledSlot(m);
        case 1: return FloatSlot(m.m_Ratio, 0.0f, 1.0f);
        case 2:
        // The lifetime curve is limited to 0 to 1 in both scalars.
        case 3: return CurveSlot(m.m_Lifetime, index - 2, 0.0f, 1.0f);
        case 4: return FloatSlot(m.m_MinVertexDistance, 0.0f);
        case 5: return BoolSlot(m.m_DieWithParticles);
        case 6: return BoolSlot(m.m_SizeAffectsWidth);
        case 7: return BoolSlot(m.m_SizeAffectsLifetime);
        case 8: return BoolSlot(m.m_InheritParticleColor);
        case 17:
        case 18: return CurveSlot(m.m_WidthOverTrail, index - 17, 0.0f);
        case 27: return FloatSlot(m.m_ShadowBias, 0.0f);
        default: break;
    }
    // The switch has taken out 17, 18 and 27, so 9 to 16 and 19 to 26 remain, two full gradients.
    // Index 22 is row 3 of the second, the a of its minimum colour.
    return index <= 16 ? ColorSlot(m.m_ColorOverLifetime, index - 9) : ColorSlot(m.m_ColorOverTrail, index - 19);
}

Slot ResolveTrigger(ParticleSystem& system, int32_t index)
{
    TriggerModule& m = system.GetModules().trigger;
    // As for collision, the radius scale cannot reach 0.
    return index == 0 ? EnabledSlot(m) : FloatSlot(m.m_RadiusScale, 0.0001f);
}

Slot ResolveUV(ParticleSystem& system, int32_t index)
{
    UVModule& m = system.GetModules().uv;
    switch (index)
    {
        case 0: return EnabledSlot(m);
        case 1:
        // The upper limit keeps the value strictly below 1: an animated 1 is stored as 0.9999.
        case 2: return CurveSlot(m.m_FrameOverTime, index - 1, 0.0f, 0.9999f);
        case 3:
        case 4: return CurveSlot(m.m_StartFrame, index - 3, 0.0f, 0.9999f);
        case 5: return FloatSlot(m.m_FPS, 0.0001f, 100000.0f);
        default: break;
    }
    return PairSlot(m.m_SpeedRange, index - 6);
}

Slot ResolveVelocity(ParticleSystem& system, int32_t index)
{
    VelocityModule& m = system.GetModules().velocity;
    // The order must follow the table's rows. Index 14 is row 13, so entry 6, m_OrbitalOffsetX,
    // and its minScalar.
    MinMaxCurve* const curves[] = {&m.m_X,
                                   &m.m_Y,
                                   &m.m_Z,
                                   &m.m_OrbitalX,
                                   &m.m_OrbitalY,
                                   &m.m_OrbitalZ,
                                   &m.m_OrbitalOffsetX,
                                   &m.m_OrbitalOffsetY,
                                   &m.m_OrbitalOffsetZ,
                                   &m.m_Radial,
                                   &m.m_SpeedModifier};
    return index == 0 ? EnabledSlot(m) : CurveRun(curves, index - 1);
}

// The three main-state rows without a module prefix come before the main module's table.
const PropertyBindingInfo kMainStateRows[] = {
    {"looping", true, 0},
    {"simulationSpeed", false, 1},
    {"startDelay", false, 2},
};

// Adds the three main-state rows to the table binding. The base class would reject their numbers,
// since its table starts at 3, so reading and writing are overridden to catch 0 to 2 first and
// pass the other numbers on.
class InitialModulePropertyBindings final : public TableModulePropertyBindings
{
public:
    InitialModulePropertyBindings()
        : TableModulePropertyBindings(kInitialModuleRows, &ResolveInitial, false)
    {
    }

    void RegisterBindings(std::vector<PropertyBindingEntry>& registry) override
    {
        // These entries point to the same object as the module's own rows; the row number alone
        // tells them apart later.
        for (const PropertyBindingInfo& row : kMainStateRows)
            registry.push_back(PropertyBindingEntry{ParticleSystemPropertyHash(row.path), this, ValueType(row.isBool), row.index});
        TableModulePropertyBindings::RegisterBindings(registry);
    }

    float GetFloatValue(ParticleSystem& system, int32_t index) const override
    {
        // A negative index goes to the base class as well, which finds no slot and returns 0.
        return index >= 0 && index < 3 ? ReadSlot(ResolveInitial(system, index)) : TableModulePropertyBindings::GetFloatValue(system, index);
    }

    void SetFloatValue(ParticleSystem& system, int32_t index, float value) const override
    {
        if (index >= 0 && index < 3)
        {
            // The update job reads the main state: a write waits for it as module writes do.
            system.SyncJobs(false);
            WriteSlot(system, ResolveInitial(system, index), value, false);
            // Returning here matters little for the value, but the base class would resolve the
            // row again just to find it outside its table.
            return;
        }
        TableModulePropertyBindings::SetFloatValue(system, index, value);
    }
};

// The last argument becomes the SyncJobs argument: true for the two colour modules, the trail and
// the UV module, false for the rest. A module whose settings are read by geometry work needs true,
// or a write could change them during that work. The main module is missing because its class is
// written out above.
VZ_MODULE_BINDINGS(ClampVelocityModule, kClampVelocityModuleRows, &ResolveClampVelocity, false)
VZ_MODULE_BINDINGS(CollisionModule, kCollisionModuleRows, &ResolveCollision, false)
VZ_MODULE_BINDINGS(ColorBySpeedModule, kColorBySpeedModuleRows, &ResolveColorBySpeed, true)
VZ_MODULE_BINDINGS(ColorModule, kColorModuleRows, &ResolveColor, true)
VZ_MODULE_BINDINGS(CustomDataModule, kCustomDataModuleRows, &ResolveCustomData, false)
VZ_MODULE_BINDINGS(ExternalForcesModule, kExternalForcesModuleRows, &ResolveExternalForces, false)
VZ_MODULE_BINDINGS(EmissionModule, kEmissionModuleRows, &ResolveEmission, false)
VZ_MODULE_BINDINGS(ForceModule, kForceModuleRows, &ResolveForce, false)
VZ_MODULE_BINDINGS(InheritVelocityModule, kInheritVelocityModuleRows, &ResolveInheritVelocity, false)
VZ_MODULE_BINDINGS(LightsModule, kLightsModuleRows, &ResolveLights, false)
VZ_MODULE_BINDINGS(NoiseModule, kNoiseModuleRows, &ResolveNoise, false)
VZ_MODULE_BINDINGS(RotationBySpeedModule, kRotationBySpeedModuleRows, &ResolveRotationBySpeed, false)
VZ_MODULE_BINDINGS(RotationModule, kRotationModuleRows, &ResolveRotation, false)
VZ_MODULE_BINDINGS(ShapeModule, kShapeModuleRows, &ResolveShape, false)
VZ_MODULE_BINDINGS(SizeBySpeedModule, kSizeBySpeedModuleRows, &ResolveSizeBySpeed, false)
VZ_MODULE_BINDINGS(SizeModule, kSizeModuleRows, &ResolveSize, false)
VZ_MODULE_BINDINGS(TrailModule, kTrailModuleRows, &ResolveTrail, true)
VZ_MODULE_BINDINGS(TriggerModule, kTriggerModuleRows, &ResolveTrigger, false)
VZ_MODULE_BINDINGS(UVModule, kUVModuleRows, &ResolveUV, true)
VZ_MODULE_BINDINGS(VelocityModule, kVelocityModuleRows, &ResolveVelocity, false)

#undef VZ_MODULE_BINDINGS

// The module bindings in registration order; they hold nothing but their tables.
struct ModuleBindingSet
{
    ClampVelocityModulePropertyBindings clampVelocity;
    CollisionModulePropertyBindings collision;
    ColorBySpeedModulePropertyBindings colorBySpeed;
    ColorModulePropertyBindings color;
    CustomDataModulePropertyBindings customData;
    ExternalForcesModulePropertyBindings externalForces;
    EmissionModulePropertyBindings emission;
    ForceModulePropertyBindings force;
    InheritVelocityModulePropertyBindings inheritVelocity;
    InitialModulePropertyBindings initial;
    LightsModulePropertyBindings lights;
    NoiseModulePropertyBindings noise;
    RotationBySpeedModulePropertyBindings rotationBySpeed;
    RotationModulePropertyBindings rotation;
    ShapeModulePropertyBindings shape;
    SizeBySpeedModulePropertyBindings sizeBySpeed;
    SizeModulePropertyBindings size;
    TrailModulePropertyBindings trail;
    TriggerModulePropertyBindings trigger;
    UVModulePropertyBindings uv;
    VelocityModulePropertyBindings velocity;

    // Points at the members of this very object, so a copied set would still refer to the
    // original. The length is fixed at 21: a new module needs a member, an entry here and a larger
    // length, and without the entry its paths are never registered.
    IParticleSystemModulePropertyBindings* const all[21] = {
        &clampVelocity, &collision, &colorBySpeed, &color,           &customData, &externalForces, &emission,    &force, &inheritVelocity,
        &initial,       &lights,    &noise,        &rotationBySpeed, &rotation,   &shape,          &sizeBySpeed, &size,  &trail,
        &trigger,       &uv,        &velocity};
};

// Built on the first call, which C++ makes safe against two threads arriving together, and alive
// until the program ends. The registry entries that point to the bindings therefore stay valid.
ModuleBindingSet& GetModuleBindings()
{
    static ModuleBindingSet s_Modules;
    return s_Modules;
}

ParticleSystem* TargetSystem(const BoundCurve& bound)
{
    // The type test comes before the cast, so a missing object or one of another class yields null
    // and the callers leave it alone.
    return bound.targetObject != nullptr && bound.targetObject->Is<ParticleSystem>() ? static_cast<ParticleSystem*>(bound.targetObject) : nullptr;
}
}

// Hashes the path's characters without the closing zero; path must not be null, as strlen reads
// it. The result is used as a signed number, so about half of the possible hashes are negative.
int32_t ParticleSystemPropertyHash(const char* path)
{
    const uint32_t state = Crc32::ProcessBlock(Crc32::Begin(), path, path + strlen(path));
    return int32_t(Crc32::Finish(state));
}

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    for (IParticleSystemModulePropertyBindings* module : GetModuleBindings().all)
        module->RegisterBindings(m_Registry);
    // Sorted by signed comparison, the same one Find uses; the search depends on it. Two paths
    // with equal hashes would both be kept, but Find returns just the first, and their order is
    // not defined by this sort.
    std::sort(m_Registry.begin(), m_Registry.end(), [](const PropertyBindingEntry& a, const PropertyBindingEntry& b) { return a.hash < b.hash; });
}

ParticleSystemPropertyBinding::~ParticleSystemPropertyBinding() = default;

const PropertyBindingEntry* ParticleSystemPropertyBinding::Find(int32_t hash) const
{
    const auto it =
        std::lower_bound(m_Registry.begin(), m_Registry.end(), hash, [](const PropertyBindingEntry& entry, int32_t key) { return entry.hash < key; });
    // The search stops at the first entry not smaller than the key, which may be a larger one or
    // the end, so both are ruled out before the entry is returned.
    return it != m_Registry.end() && it->hash == hash ? &*it : nullptr;
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const PropertyBindingEntry* entry = Find(bound.bindIndex);
    ParticleSystem* system = TargetSystem(bound);
    // An unknown hash and a target that is no particle system both read as 0, which a caller
    // cannot tell from a setting that is 0.
    return entry != nullptr && system != nullptr ? entry->bindings->GetFloatValue(*system, entry->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const PropertyBindingEntry* entry = Find(bound.bindIndex);
    ParticleSystem* system = TargetSystem(bound);
    // With no entry or no system the write is dropped silently.
    if (entry != nullptr && system != nullptr)
        entry->bindings->SetFloatValue(*system, entry->index, value);
}

bool ParticleSystemPropertyBinding::GenerateBinding(const core::string& attribute, bool, GenericBinding& outputBinding) const
{
    const int32_t hash = ParticleSystemPropertyHash(attribute.c_str());
    // The attribute is filled in before the lookup, so it is set even when the result is false;
    // only the return value says whether the path is known.
    outputBinding.attribute = uint32_t(hash);
    const PropertyBindingEntry* entry = Find(hash);
    return entry != nullptr && entry->valueType != nullptr;
}

const ClassType* ParticleSystemPropertyBinding::BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    // Curves of object references have no float value, so they are refused before bound is
    // changed.
    if (inputBinding.isPPtrCurve)
        return nullptr;
    // Bound is filled even if the hash turns out to be unknown. The null result reports that, and
    // later reads through such a bound give 0.
    bound.targetObject = &target;
    bound.bindIndex = int32_t(inputBinding.attribute);
    const PropertyBindingEntry* entry = Find(bound.bindIndex);
    return entry != nullptr ? entry->valueType : nullptr;
}

void InitializeParticleSystemAnimationBinding()
{
    RegisterClassAnimationBinding(s_Binding, ParticleSystem::GetClassTypeStatic(), kParticleSystemAnimationBindingKind);
}

// Takes the same three arguments as the registration, so that the two calls refer to the same
// class and binding kind.
void CleanupParticleSystemAnimationBinding()
{
    CleanupClassAnimationBinding(s_Binding, ParticleSystem::GetClassTypeStatic(), kParticleSystemAnimationBindingKind);
}

// May return null, as before registration nothing has been stored.
ParticleSystemPropertyBinding* GetParticleSystemAnimationBinding()
{
    return s_Binding;
}
