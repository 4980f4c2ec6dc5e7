/*
 * Collects the wind zones and force fields that act on a particle system and applies them to the
 * velocities of its particles in groups of four. GatherInfluences picks the sources by layer mask,
 * by list or by both and turns them into records: wind is reduced to plain values, while a force
 * field's parameters are shared and retained. Update works from these records without going back
 * to the sources, leaves out those whose sphere misses the system's bounds and hands the rest to
 * the matching kernel. Each record acts on the velocities left by the one before, so their order
 * counts. Release must follow, to give back the retained parameters.
 */
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <smmintrin.h>
#include <unordered_set>
#include "Modules/ParticleSystem/Modules/ParticleSystemCurveKernels.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/WindManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Sphere.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

using namespace particle_simd;

// The references the records hold on their parameters travel with the array; none is retained or
// released here.
ExternalForceRecords::ExternalForceRecords(ExternalForceRecords&& other) noexcept
    : sceneTime(other.sceneTime)
    , m_Records(std::move(other.m_Records))
{
}

// Gives back the reference AddForceFieldRecord took for each force field. Wind records never took
// one, so they are passed over.
void ExternalForceRecords::Release()
{
    for (ExternalForceRecord& record : m_Records)
        if (record.kind != ExternalForceRecord::kWindKind && record.parameters != nullptr)
            record.parameters->Release();
    // An empty array takes the place of the old one, so a second call finds no pointer to release
    // again.
    m_Records = dynamic_array<ExternalForceRecord>(kMemTempJobAlloc);
}

ExternalForcesModule::ExternalForcesModule(MemLabelId label)
    : m_MultiplierCurve(label)
    , m_InfluenceList(label)
{
    ResetToDefaults();
}

void ExternalForcesModule::ResetToDefaults()
{
    m_Enabled = false;
    m_MultiplierCurve.Reset(kMinMaxConstant, 1.0f);
    m_InfluenceFilter = kByLayerMask;
    // All 32 bits are set, so a source on any layer passes the mask.
    m_InfluenceMask.m_Bits = 0xFFFFFFFFu;
    m_InfluenceList.resize_uninitialized(0);
}

namespace
{
// The object is tested before it is used, so a field without one simply counts as unusable.
bool FieldUsable(const ForceFieldSource& field)
{
    return field.m_GameObject != nullptr && field.m_GameObject->IsActive() && field.IsEnabled();
}

// The field must have a game object; the callers check that first. Layer 8 tests bit 0x100, and
// the & 31 keeps the shift inside the 32 bits of the mask.
bool InMask(const ForceFieldSource& field, uint32_t mask)
{
    return (mask & (1u << (field.m_GameObject->GetLayer() & 31u))) != 0;
}

// Looks the ID up among the fields currently in the force field list, so an entry that names any
// other object, or a field not in that list, gives null and is skipped by the caller.
ForceFieldSource* ResolveField(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    for (ForceFieldSource* field : GetForceFieldList())
        if (field->m_InstanceID == id)
            return field;
    return nullptr;
}

// The voxels of the field's texture as floats; none (and one warning) when it cannot be read.
void RefreshVectorField(ForceFieldParameters& p)
{
    // The ID is noted before anything can fail, so a texture that cannot be read is warned about
    // once and not tried again until another one is set.
    p.cachedVectorFieldID = p.vectorField;
    // Emptied first: every early return below then leaves no samples, which ApplyForceField takes
    // as having no vector field.
    p.vectorFieldSamples.resize_uninitialized(0);
    p.vectorFieldWidth = p.vectorFieldHeight = p.vectorFieldDepth = 0;
    Object* object = p.vectorField != 0 ? InstanceIDToObjectThreadSafe(InstanceID(p.vectorField), false) : nullptr;
    Texture3D* texture = object != nullptr && object->Is<Texture3D>() ? static_cast<Texture3D*>(object) : nullptr;
    if (texture == nullptr)
        return;
    const int32_t width = texture->GetGLWidth(), height = texture->GetGLHeight(), depth = texture->GetDepth();
    dynamic_array<ColorRGBA32> bytes(kMemTempAlloc);
    // A negative dimension counts as 0, as it would otherwise turn into a huge unsigned size.
    bytes.resize_uninitialized(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * size_t(std::max(depth, 0)));
    // The slices lie one below the other in a single flat image: a texture of 4 x 4 x 4 is read as
    // 4 wide and 16 high, with 16 bytes to a row.
    ImageReference image(width, height * depth, width * 4, kTexFormatRGBA32, bytes.data());
    if (!texture->IsReadable() || bytes.empty() || !texture->ReadMipLevel(&image, 0))
    {
        const core::string message =
            core::string("Vector field texture '") + texture->GetName() + "' is not readable; its force field applies no vector field";
        WarningStringObject(message.c_str(), texture->GetInstanceID());
        return;
    }
    p.vectorFieldSamples.resize_uninitialized(bytes.size());
    // Bytes from 0 to 255 become 0 to 1, so the components of a stored vector are never negative.
    for (size_t i = 0; i < bytes.size(); ++i)
        p.vectorFieldSamples[i] = ColorRGBAf(bytes[i].r / 255.0f, bytes[i].g / 255.0f, bytes[i].b / 255.0f, bytes[i].a / 255.0f);
    // The dimensions are set only once the samples are there, so the voxel lookup can rely on each
    // being at least 1.
    p.vectorFieldWidth = width;
    p.vectorFieldHeight = height;
    p.vectorFieldDepth = depth;
}
}

// Appends one record for a field whose game object the caller has found to exist. A field without
// parameters adds nothing.
void AddForceFieldRecord(ForceFieldSource& field, ExternalForceRecords& records)
{
    ForceFieldParameters* p = field.m_Parameters;
    if (p == nullptr)
        return;
    // The voxels are read again only when the field names another texture than the one cached. The
    // parameters are made unique before that, since records gathered earlier may still share them,
    // and the field is given the resulting pointer.
    if (p->cachedVectorFieldID != p->vectorField)
    {
        p = field.m_Parameters = ForceFieldParameters::MakeUnique(p);
        RefreshVectorField(*p);
    }
    ExternalForceRecord record;
    Transform* transform = field.m_GameObject->QueryTransform();
    record.matrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : kMatrix4x4Identity;
    // The shape doubles as the record's kind; Update turns away values beyond the box.
    record.kind = uint16_t(p->shape & 0xFFFF);
    record.parameters = p;
    // This reference keeps the parameters alive for as long as the record is in use;
    // ExternalForceRecords::Release returns it.
    p->Retain();
    records.Records().push_back(record);
}

// Appends records in a fixed order: wind zones, then the force fields the mask takes, then the
// listed ones. Wind is reached through the mask alone, so a system that goes by its list gets
// none.
void ExternalForcesModule::GatherInfluences(ExternalForceRecords& records) const
{
    IWind* wind = GetIWind();
    // The cast of a null pointer is null, so a missing wind interface and one of another type are
    // both handled by the one test below.
    WindManager* manager = dynamic_cast<WindManager*>(wind);
    const TimeManager* time = GetTimeManagerPtr();
    records.sceneTime = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    // Room for the list only; the sources found through the mask may still make the array grow.
    if (records.Records().capacity() < m_InfluenceList.size())
        records.Records().reserve(m_InfluenceList.size());
    const uint32_t mask = m_InfluenceMask.m_Bits;
    if (m_InfluenceFilter != kByList && mask != 0)
    {
        if (manager != nullptr)
        {
            WindManager::SourceList& sources = manager->GetSourceList();
            for (ListNode<WindSource>* node = sources.first(); node != nullptr; node = sources.next(node))
            {
                const WindSource& zone = *node->GetOwner();
                if ((zone.GetLayerBits() & mask) == 0 || !zone.IsActive())
                    continue;
                ExternalForceRecord record;
                record.matrix = zone.GetLocalToWorldMatrix();
                record.kind = ExternalForceRecord::kWindKind;
                record.windMode = uint16_t(zone.m_Mode & 0xFFFF);
                record.windRadius = zone.m_Radius;
                // Three cosines of different speeds are averaged into an uneven pulse. At time 0
                // all are 1 and c is 0.999, so a magnitude of 0.5 and a main strength of 2 give
                // (0.4995 + 1) * 2 = 2.999. The value is taken once here and holds for every
                // particle of the update.
                const float a = (records.sceneTime * 3.1415927f) * zone.m_WindPulseFrequency;
                const float c = (std::cos(a) + std::cos(a * 0.375f) + std::cos(a * 0.05f)) * 0.333f;
                record.windStrength = (c * zone.m_WindPulseMagnitude + 1.0f) * zone.m_WindMain;
                records.Records().push_back(record);
            }
        }
        // The null test has to come before InMask, which uses the game object unchecked.
        for (ForceFieldSource* field : GetForceFieldList())
            if (field->m_GameObject != nullptr && InMask(*field, mask) && field->m_GameObject->IsActive() && field->IsEnabled())
                AddForceFieldRecord(*field, records);
    }
    if (m_InfluenceFilter == kByLayerMask)
        return;
    // Listed fields once each, in list order; with both filters those the mask took are left out.
    dynamic_array<ForceFieldSource*> listed(kMemTempAlloc);
    for (const PPtr<Object>& entry : m_InfluenceList)
    {
        // An entry whose field is not in the current list, or whose object is inactive, is dropped
        // without a message.
        ForceFieldSource* field = ResolveField(entry.GetInstanceID());
        if (field == nullptr || !FieldUsable(*field))
            continue;
        // The mask loop above has already added these, and a second record would apply the field
        // twice. With an empty mask that loop did not run, but then InMask is false too, and
        // nothing is lost.
        if (m_InfluenceFilter == kByLayerMaskAndList && InMask(*field, mask))
            continue;
        if (std::find(listed.begin(), listed.end(), field) == listed.end())
            listed.push_back(field);
    }
    for (ForceFieldSource* field : listed)
        AddForceFieldRecord(*field, records);
}

namespace
{
const float kPi = 3.1415927f;

// The value of a curve for four particles, its form chosen by its own state.
struct AnyCurve
{
    // Held by reference, so the curve must outlive this object. The form and the polynomials are
    // worked out once on construction, which leaves just a switch for each evaluation.
    const MinMaxCurve& curve;
    CurveForm form;
    TwoSegmentMinMaxCurve forms;
    explicit AnyCurve(const MinMaxCurve& c)
        : curve(c)
        , form(ChooseCurveForm(c))
        , forms(PolynomialFormsOf(c))
    {
    }
    // t is the place on the curve and r the random number that picks between the two sides of a
    // range, each with a value per lane.
    __m128 At(__m128 t, __m128 r) const
    {
        switch (form)
        {
            case CurveForm::kTwoConstants: return EvaluateForm4<CurveForm::kTwoConstants>(curve, forms, t, r);
            case CurveForm::kConstant: return EvaluateForm4<CurveForm::kConstant>(curve, forms, t, r);
            case CurveForm::kTwoPolynomials: return EvaluateForm4<CurveForm::kTwoPolynomials>(curve, forms, t, r);
            case CurveForm::kPolynomial: return EvaluateForm4<CurveForm::kPolynomial>(curve, forms, t, r);
            case CurveForm::kKeyCurve: return EvaluateForm4<CurveForm::kKeyCurve>(curve, forms, t, r);
        }
        return _mm_setzero_ps();
    }
    // One element's value (lane l of a four-wide evaluation at equal inputs).
    float At1(float t, float r) const { return _mm_cvtss_f32(At(_mm_set1_ps(t), _mm_set1_ps(r))); }
};

Vector3f Mul3(const Matrix4x4f& m, const Vector3f& v)
{
    return m.MultiplyVector3(v);
}

// Lengths up to about 1e-15 give zero instead of a division by almost nothing, so a particle right
// at a centre gets no direction.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float sq = v.x * v.x + v.y * v.y + v.z * v.z;
    return sq > 1e-30f ? v * (1.0f / std::sqrt(sq)) : Vector3f(0.0f, 0.0f, 0.0f);
}

// cos and sin by the folding and polynomial of the kernels (ties of the rounding to even).
void CosSin(float theta, float& c, float& s)
{
    // Takes its angle in turns. The nearest whole turn is removed, leaving f in [-0.5, 0.5], and y
    // = 0.25 - |f| turns the cosine into a sine over a quarter turn to either side, where an odd
    // polynomial is enough. For x = 0, y is 0.25 and the result 1; for x = 0.5, y is -0.25 and the
    // result -1.
    const auto cosTurns = [](float x) {
        const float f = x - std::nearbyint(x);
        const float y = 0.25f - std::fabs(f);
        const float y2 = y * y, y4 = y2 * y2, y8 = y4 * y4;
        return y * (6.283185f + -41.34166f * y2 + y4 * (81.60182f + -76.56862f * y2) + 39.65703f * y8);
    };
    // The factor is 1 / (2 pi), from radians to turns. The sine is the cosine a quarter turn
    // earlier, hence the 0.25 below.
    const float x = theta * 0.15915494f;
    c = cosTurns(x);
    s = cosTurns(x - 0.25f);
}

// Calls each with the index of a group of four and the group's multipliers. Groups are whole: a
// range from 0 to 6 also handles elements 6 and 7, so the arrays must have room up to the next
// multiple of four.
template<typename Each>
void ForEachParticle(const ParticleSystemParticles& p, size_t first, size_t end, const MinMaxCurve& multiplier, Each each)
{
    const AnyCurve m(multiplier);
    const uint32_t* seeds = p.m_RandomSeed.data();
    for (size_t i = first; i < end; i += 4)
    {
        // The aligned store needs the 16-byte alignment. The multiplier follows the particle's
        // age, and its random number comes from the particle's seed, so a particle keeps the same
        // one from step to step.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, m.At(Age4(p, i), SeedRandom01x4(LoadSeeds4(seeds + i), ExternalForcesModule::kMultiplierSalt)));
        each(i, lanes);
    }
}

// s is the wind strength times the time step of each lane. With strength 2, a step of 0.02 s and
// multiplier 1, the velocity grows by 0.04 times the axis, whose length is used as given.
void ApplyDirectionalWind(ParticleSystemParticles& p, size_t first, size_t end, const Vector3f& axis, const float s[4], const MinMaxCurve& multiplier)
{
    ForEachParticle(p, first, end, multiplier, [&](size_t i, const float* m) {
        for (int lane = 0; lane < 4; ++lane)
            for (int c = 0; c < 3; ++c)
                p.m_Velocity[c][i + lane] += (&axis.x)[c] * (s[lane] * m[lane]);
    });
}

void ApplySphericalWind(ParticleSystemParticles& p, size_t first, size_t end, const Vector3f& centre, const float s[4], const MinMaxCurve& multiplier,
                        float radius)
{
    // The radius must be above 0, which Update makes sure of before it calls.
    const float inverseRadius = 1.0f / radius;
    ForEachParticle(p, first, end, multiplier, [&](size_t i, const float* m) {
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t k = i + lane;
            const Vector3f delta(p.m_Position[0][k] - centre.x, p.m_Position[1][k] - centre.y, p.m_Position[2][k] - centre.z);
            const float l2 = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
            const float dist = std::sqrt(l2);
            const Vector3f n = l2 > 1e-30f ? delta * (1.0f / dist) : Vector3f(0.0f, 0.0f, 0.0f);
            // The push fades with the square of the distance: full at the centre, 1 - 0.25 = 0.75
            // at half the radius, and 0 from the radius on, so particles outside need no test of
            // their own.
            const float c = std::clamp(dist * inverseRadius, 0.0f, 1.0f);
            const float f = 1.0f - c * c;
            for (int axis = 0; axis < 3; ++axis)
                p.m_Velocity[axis][k] += (&n.x)[axis] * (s[lane] * (f * m[lane]));
        }
    });
}

void ApplyForceField(ParticleSystemParticles& p, size_t first, size_t end, const Matrix4x4f& toField, const Matrix4x4f& toSimulation,
                     const ForceFieldParameters& f, const float dt[4], const MinMaxCurve& multiplier, int shape)
{
    // The end of the range is divided by below, so this test has to come first.
    if (f.endRange == 0.0f)
        return;
    const float invEnd = 1.0f / f.endRange;
    const float startOverEnd = f.startRange / f.endRange;
    // A band of no width is a step: 0 up to its start, 1 beyond.
    const bool step = f.endRange == f.startRange;
    // Scales the distance to 0 at the start of the band and 1 at its end. For a band from 1 to 5
    // it is 1.25, and a distance of 3 gives (0.6 - 0.2) * 1.25 = 0.5. A band of no width would
    // divide by zero, so it gets 0 and is handled as a step.
    const float bandScale = step ? 0.0f : f.endRange / (f.endRange - f.startRange);
    // The distance gravity pulls towards: a focus of 0 is the start of the band, 1 its end.
    const float focus = f.startRange + (f.endRange - f.startRange) * f.gravityFocus;
    const float halfLength = f.length * 0.5f;
    // The whole width of the random tilt in radians. The draw is centred on 0 further down, so a
    // randomness of 1 tilts by up to half a turn either way.
    const float ax = f.rotationRandomness.x * 6.2831855f, ay = f.rotationRandomness.y * 6.2831855f;
    const bool tilt = ax > 1e-6f || ay > 1e-6f;
    const ParticleSystemParticles::FloatArray* sizes = p.GetSizes();
    // The curves are prepared once for the call and shared by all groups.
    const AnyCurve dir[3] = {AnyCurve(f.directionX), AnyCurve(f.directionY), AnyCurve(f.directionZ)};
    const AnyCurve gravity(f.gravity), rotationSpeed(f.rotationSpeed), rotationAttraction(f.rotationAttraction), drag(f.drag),
        vectorSpeed(f.vectorFieldSpeed), vectorAttraction(f.vectorFieldAttraction);
    // A force whose curve scalar is 0 is left out for the whole call, which saves its evaluation
    // for each particle. Rotation needs both its speed and its attraction, the vector field its
    // samples and a positive attraction.
    const bool useDirection = f.directionX.GetScalar() != 0.0f || f.directionY.GetScalar() != 0.0f || f.directionZ.GetScalar() != 0.0f;
    const bool useGravity = f.gravity.GetScalar() != 0.0f;
    const bool useRotation = f.rotationSpeed.GetScalar() != 0.0f && f.rotationAttraction.GetScalar() != 0.0f;
    const bool useVectorField = !f.vectorFieldSamples.empty() && f.vectorFieldAttraction.GetScalar() > 0.0f;
    const bool useDrag = f.drag.GetScalar() != 0.0f;
    ForEachParticle(p, first, end, multiplier, [&](size_t i, const float* m) {
        float d[4];
        bool inside[4];
        Vector3f local[4];
        float R[4][3][3];
        // The first pass brings the four positions into field space and tests them against the
        // shape; the second, which changes velocities, runs only if at least one is inside.
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t k = i + lane;
            Vector3f q = toField.MultiplyPoint3(Vector3f(p.m_Position[0][k], p.m_Position[1][k], p.m_Position[2][k]));
            if (tilt)
            {
                // The angles come from the particle's seed and fixed salts, so a particle sees the
                // field under the same tilt in every step.
                const float alpha = (SeedRandom01(p.m_RandomSeed[k], 0xEEF627ABu) - 0.5f) * ax;
                const float beta = (SeedRandom01(p.m_RandomSeed[k], 0x89375938u) - 0.5f) * ay;
                float ca, sa, cb, sb;
                CosSin(alpha, ca, sa);
                CosSin(beta, cb, sb);
                // A rotation by beta about z followed by one by alpha about x. It is kept for each
                // lane because the second pass has to undo it.
                const float rows[3][3] = {{cb, -sb, 0.0f}, {ca * sb, ca * cb, -sa}, {sa * sb, sa * cb, ca}};
                std::memcpy(R[lane], rows, sizeof(rows));
                q = Vector3f(rows[0][0] * q.x + rows[0][1] * q.y + rows[0][2] * q.z,
                             rows[1][0] * q.x + rows[1][1] * q.y + rows[1][2] * q.z,
                             rows[2][0] * q.x + rows[2][1] * q.y + rows[2][2] * q.z);
            }
            local[lane] = q;
            bool further = false;
            // Each shape has its own distance for the range test, and further marks what that
            // distance cannot tell: the lower half for a hemisphere, the ends for a cylinder,
            // which is measured from its y axis. A box takes the largest coordinate, so (1, -3, 2)
            // is at distance 3.
            switch (shape)
            {
                case kForceFieldSphere: d[lane] = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z); break;
                case kForceFieldHemisphere:
                    d[lane] = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
                    further = q.y < 0.0f;
                    break;
                case kForceFieldCylinder:
                    d[lane] = std::sqrt(q.x * q.x + q.z * q.z);
                    further = std::fabs(q.y) >= halfLength;
                    break;
                default: d[lane] = std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}); break;
            }
            // Both ends of the range belong to the field.
            inside[lane] = !(d[lane] > f.endRange || d[lane] < f.startRange || further);
        }
        if (!inside[0] && !inside[1] && !inside[2] && !inside[3])
            return;
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t k = i + lane;
            const uint32_t seed = p.m_RandomSeed[k];
            const float u =
                step ? (d[lane] > f.startRange ? 1.0f : 0.0f) : std::max((std::min(d[lane], f.endRange) * invEnd - startOverEnd) * bandScale, 0.0f);
            // Lanes outside share the group with lanes inside; this factor of 0 cancels their
            // forces without a branch in each of them.
            const float in = inside[lane] ? 1.0f : 0.0f;
            const Vector3f q = local[lane];
            // Turns a vector back out of the tilted frame. The rows are read as columns, since the
            // transpose of a rotation is its inverse. Without a tilt R was never filled, so the
            // vector has to be returned before R is touched.
            const auto untilt = [&](const Vector3f& v) {
                if (!tilt)
                    return v;
                const float(&r)[3][3] = R[lane];
                return Vector3f(r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z,
                                r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
                                r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z);
            };
            // The forces work in turn on this copy: direction, gravity, rotation, vector field,
            // and drag last, so that drag slows the result of the others.
            Vector3f v(p.m_Velocity[0][k], p.m_Velocity[1][k], p.m_Velocity[2][k]);
            if (useDirection)
            {
                // The three components take successive numbers of one sequence, so the order x, y,
                // z is part of the result; another order would change the force on every particle
                // with a random range.
                SeedRandomSequence random(seed, 0x49CA3FC1u);
                Vector3f local3;
                for (int c = 0; c < 3; ++c)
                    (&local3.x)[c] = dir[c].At1(u, random.Next()) * in;
                v = v + Mul3(toSimulation, local3) * (m[lane] * dt[lane]);
            }
            if (useGravity)
            {
                // The vector used below points away from the centre, so the minus makes a positive
                // gravity pull inwards.
                const float k2 = -(m[lane] * gravity.At1(u, SeedRandom01(seed, 0xF04DBBABu))) * in;
                // For a cylinder the height is dropped, which pulls towards the axis instead of
                // the centre.
                const Vector3f g = shape == kForceFieldCylinder ? Vector3f(q.x, 0.0f, q.z) : q;
                Vector3f n = NormalizeOrZero(Mul3(toSimulation, untilt(g)));
                // Nearer than the focus the pull turns outwards, so particles gather at that
                // distance. With a band from 0 to 10 and a focus of 0.5, one at 7 is drawn in and
                // one at 3 pushed out.
                if (focus > d[lane])
                    n = -n;
                v = v + n * k2;
            }
            if (useRotation)
            {
                const float sp = rotationSpeed.At1(u, SeedRandom01(seed, 0xBFB09356u));
                const float k2 = m[lane] * rotationAttraction.At1(u, SeedRandom01(seed, 0xA12A3ABAu)) * in;
                // At right angles to the radius in the plane around y: a particle at (1, 0, 0)
                // gets (0, 0, -1). On the axis itself there is no tangent, and the target velocity
                // below is zero.
                const Vector3f tangent = NormalizeOrZero(Mul3(toSimulation, untilt(Vector3f(q.z, 0.0f, -q.x))));
                // Moves the velocity by the share k2 towards the target: 0 leaves it, 0.25 goes a
                // quarter of the way, 1 replaces it.
                v = v + (tangent * (m[lane] * sp) - v) * k2;
            }
            if (useVectorField)
            {
                // Maps -endRange to endRange onto the voxels of one axis. With four voxels the
                // centre falls in voxel 2; the far edge would give 4 and is clamped to 3.
                const auto voxel = [&](float x, int32_t size) {
                    return std::clamp(int32_t((x * (invEnd * 0.5f) + 0.5f) * float(size)), 0, size - 1);
                };
                const int32_t ix = voxel(q.x, f.vectorFieldWidth), iy = voxel(q.y, f.vectorFieldHeight), iz = voxel(q.z, f.vectorFieldDepth);
                // x runs fastest, then y, then z, in step with the rows and slices
                // RefreshVectorField read.
                const ColorRGBAf& sample = f.vectorFieldSamples[size_t(ix) + size_t(iy) * size_t(f.vectorFieldWidth) +
                                                                size_t(iz) * size_t(f.vectorFieldWidth) * size_t(f.vectorFieldHeight)];
                const float vs = vectorSpeed.At1(u, SeedRandom01(seed, 0x06539BFFu));
                const float k2 = m[lane] * vectorAttraction.At1(u, SeedRandom01(seed, 0x011BBAF4u)) * in;
                const Vector3f target = Mul3(toSimulation, Vector3f(sample.r, sample.g, sample.b)) * vs;
                v = v + (target - v) * k2;
            }
            if (useDrag)
            {
                float c = drag.At1(u, SeedRandom01(seed, 0x653AECF2u));
                // Drag works on the whole motion, the animated velocity included. That part is
                // subtracted again at the end, because only m_Velocity is stored here.
                const Vector3f a(p.m_AnimatedVelocity[0][k], p.m_AnimatedVelocity[1][k], p.m_AnimatedVelocity[2][k]);
                const Vector3f V = v + a;
                const float s2 = V.x * V.x + V.y * V.y + V.z * V.z;
                if (f.multiplyDragByParticleSize)
                {
                    // The largest side stands for a particle with three sizes. Half of it is the
                    // radius of a disc whose area scales the drag, so a size of 2 multiplies it by
                    // pi.
                    float size = sizes[0][k];
                    if (p.m_Uses3DSize)
                        size = std::max({size, sizes[1][k], sizes[2][k]});
                    const float r = size * 0.5f;
                    c = c * (r * (r * kPi));
                }
                if (f.multiplyDragByParticleVelocity)
                    c = c * s2;
                c *= in;
                const float S = std::sqrt(s2);
                const Vector3f n = S > 1e-15f ? V * (1.0f / S) : Vector3f(0.0f, 0.0f, 0.0f);
                // Drag can bring a particle to rest but never turn it round. At speed 1 with a
                // step of 0.1 s and multiplier 1, a drag of 5 leaves 0.5, and one of 20 leaves 0
                // rather than -1.
                const float newS = std::max(S - m[lane] * (dt[lane] * c), 0.0f);
                v = n * newS - a;
            }
            for (int axis = 0; axis < 3; ++axis)
                p.m_Velocity[axis][k] = (&v.x)[axis];
        }
    });
}

// The length of the longest axis of the matrix, so a field scaled by 1, 3 and 2 reaches as far as
// its scale of 3 takes it.
float LargestScale(const Matrix4x4f& m)
{
    return std::max({Magnitude(m.GetAxisX()), Magnitude(m.GetAxisY()), Magnitude(m.GetAxisZ())});
}
}

// Changes the velocities of the particles from first to end; deltaTime holds one step for each
// lane of a group, and the same four serve every group.
void ExternalForcesModule::Update(const ExternalForceRecords& records, const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                                  ParticleSystemParticles& particles, size_t first, size_t end, const float deltaTime[4]) const
{
    // Written as a negation so that a multiplier that is not a number ends the call as well.
    if (!(m_MultiplierCurve.GetScalar() > 0.0f) || records.Records().empty())
        return;
    const bool world = settings.m_MoveWithTransform == 1;
    // L takes simulation space to world space and W takes it back. A system simulated in world
    // space needs neither, so both are the identity.
    const Matrix4x4f L = world ? kMatrix4x4Identity : state.localToWorld;
    const Matrix4x4f W = world ? kMatrix4x4Identity : state.worldToLocal;
    // The system's bounds in world space.
    MinMaxAABB box;
    // The bits of the index choose between minimum and maximum: corner 5 is the maximum in x and z
    // and the minimum in y. All eight are needed, as a rotation can make any of them the
    // outermost.
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f c((corner & 1) ? state.boundsMax.x : state.boundsMin.x,
                         (corner & 2) ? state.boundsMax.y : state.boundsMin.y,
                         (corner & 4) ? state.boundsMax.z : state.boundsMin.z);
        box.Encapsulate(L.MultiplyPoint3(c));
    }
    const AABB bounds(box);
    for (const ExternalForceRecord& record : records.Records())
    {
        if (record.kind == ExternalForceRecord::kWindKind)
        {
            const float s[4] = {deltaTime[0] * record.windStrength,
                                deltaTime[1] * record.windStrength,
                                deltaTime[2] * record.windStrength,
                                deltaTime[3] * record.windStrength};
            // Directional wind has no position and reaches everywhere, so it is applied without a
            // test against the bounds.
            if (record.windMode == WindSource::kDirectional)
                ApplyDirectionalWind(particles, first, end, W.MultiplyVector3(record.matrix.GetAxisZ()), s, m_MultiplierCurve);
            else if (record.windMode == WindSource::kSpherical)
            {
                // A zone of no radius reaches nothing.
                if (!(record.windRadius > 0.0f) || !IntersectAABBSphere(bounds, Sphere(record.matrix.GetPosition(), record.windRadius)))
                    continue;
                ApplySphericalWind(particles, first, end, W.MultiplyPoint3(record.matrix.GetPosition()), s, m_MultiplierCurve, record.windRadius);
            }
            continue;
        }
        // A kind beyond the known shapes, or a record without parameters, is skipped before the
        // parameters are used below.
        if (record.kind > kForceFieldBox || record.parameters == nullptr)
            continue;
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(record.matrix, inverse);
        // Positions go from simulation space through world space into the field's own space, while
        // forces found there go back through toSimulation. Both are built once per record rather
        // than for each particle.
        Matrix4x4f toField = inverse;
        toField.MultiplyInPlace(L);
        Matrix4x4f toSimulation = W;
        toSimulation.MultiplyInPlace(record.matrix);
        // The range is given in the field's space, so it grows with the field's scale: an end of 5
        // under a scale of 2 reaches 10 units in the world, where the bounds are.
        const float reach = LargestScale(record.matrix) * record.parameters->endRange;
        if (!IntersectAABBSphere(bounds, Sphere(record.matrix.GetPosition(), reach)))
            continue;
        ApplyForceField(particles, first, end, toField, toSimulation, *record.parameters, deltaTime, m_MultiplierCurve, record.kind);
    }
}
