#pragma once
// Keyframed functions of time: sorted keys joined by cubic Hermite segments, or by weighted
// Bézier segments where a key side is weighted, with a wrap rule before the first and after the
// last key. Evaluation caches the cubic of the last segment it used. Curves exist for float,
// Vector3f and Quaternionf values.
#include <cstdint>
#include <utility>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// Wrap rule of a curve (serialized as "m_PreInfinity" / "m_PostInfinity").
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// Wrap modes in the numbering used outside the curve.
enum WrapMode : int32_t
{
    kWrapModeUnset = 0,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClamp = 8,
};

// Bits of Keyframe::weightedMode.
enum KeyframeWeightedMode : int32_t
{
    kKeyframeWeightedNone = 0,
    kKeyframeWeightedIn = 1,
    kKeyframeWeightedOut = 2,
    kKeyframeWeightedBoth = 3,
};

inline constexpr float kKeyframeDefaultWeight = 1.0f / 3.0f;

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;  // +infinity makes the segment ending here stepped
    T outSlope; // +infinity makes the segment starting here stepped
    int32_t weightedMode;
    T inWeight;  // used only when bit 0 of weightedMode is set
    T outWeight; // used only when bit 1 of weightedMode is set

    // Serialized form, version 3, the same names for every value type. The stored bytes are the
    // memory bytes, so key arrays are read and written in one block.
    static constexpr const char* kSerializedTypeName = "Keyframe";
    static constexpr int32_t kSerializedVersion = 3;
    static constexpr const char* kSerializedFieldNames[7] = {"time", "value", "inSlope", "outSlope", "weightedMode", "inWeight", "outWeight"};
    static constexpr bool kAllowTransferOptimization = true;

    // Time and value 0, slopes 0, not weighted, weights 1/3.
    KeyframeTpl();
    KeyframeTpl(float time, const T& value);

    bool operator==(const KeyframeTpl& other) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        transfer.Transfer(time, kSerializedFieldNames[0]);
        transfer.Transfer(value, kSerializedFieldNames[1]);
        transfer.Transfer(inSlope, kSerializedFieldNames[2]);
        transfer.Transfer(outSlope, kSerializedFieldNames[3]);
        transfer.Transfer(weightedMode, kSerializedFieldNames[4]);
        transfer.Transfer(inWeight, kSerializedFieldNames[5]);
        transfer.Transfer(outWeight, kSerializedFieldNames[6]);
    }
};

typedef KeyframeTpl<float> Keyframe;
typedef KeyframeTpl<Vector3f> Vector3Keyframe;
typedef KeyframeTpl<Quaternionf> QuaternionKeyframe;

// Keys are copied to and from streams as raw bytes: no padding between the fields.
static_assert(sizeof(Keyframe) == 7 * sizeof(float));
static_assert(sizeof(Vector3Keyframe) == sizeof(float) + 5 * sizeof(Vector3f) + sizeof(int32_t));
static_assert(sizeof(QuaternionKeyframe) == sizeof(float) + 5 * sizeof(Quaternionf) + sizeof(int32_t));

// The cubic c3 + d·(c2 + d·(c1 + d·c0)), d = time - startTime, valid for startTime <= time < endTime.
template<class T>
struct CurveSegmentCache
{
    int32_t segmentIndex; // key starting the cached segment, and the hint of the next search; -1: no hint
    float startTime;
    float endTime;
    T coefficients[4];

    CurveSegmentCache() { Invalidate(); }
    // No time falls inside afterwards.
    void Invalidate();
    T Evaluate(float time) const;
    bool Contains(float time) const { return startTime <= time && time < endTime; }
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Key;
    typedef CurveSegmentCache<T> Cache;
    typedef dynamic_array<Key> KeyArray;

    // Serialized form, version 2: "m_Curve" (a vector of keys), then the three ints.
    static constexpr const char* kSerializedTypeName = "AnimationCurve";
    static constexpr int32_t kSerializedVersion = 2;
    static constexpr const char* kSerializedFieldNames[4] = {"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"};

    // No keys, clamp on both sides, rotation order ZXY, both caches invalidated.
    explicit AnimationCurveTpl(MemLabelId label = kMemDynamicArray);

    // The cache used is the external one when given, else the curve's own evaluation cache. Caches
    // are written, so concurrent evaluation of one curve needs an external cache per thread.
    T Evaluate(float time, Cache* cache = nullptr) const;
    // Clamped on both sides whatever the wrap modes; the own clamp cache when none is given.
    T EvaluateClamp(float time, Cache* cache = nullptr) const;
    // Wraps the time, finds the segment and interpolates without writing any cache.
    T EvaluateWithoutCache(float time) const;

    // Index of the inserted key, or -1 (nothing inserted) when a key has exactly that time.
    int AddKey(const Key& key);
    // Replaces the keys with a copy of [first, last) minus keys of non-finite time or value; does not sort.
    void SetKeys(const Key* first, const Key* last);
    // SetKeys, then sorts by time (keys of equal time may end up in any order).
    void SetKeysSorted(const Key* first, const Key* last);
    void RemoveKeys(const Key* first, const Key* last);
    // time ×= factor, slopes /= factor.
    void ScaleTime(float factor);
    // The linear slope between each pair of neighbours becomes the left key's out slope and the
    // right key's in slope.
    void SetLinearSlopes();
    void InvalidateCache();

    // (first key time, last key time), or (+infinity, -infinity) without keys.
    std::pair<float, float> GetTimeRange() const;
    bool HasWeightedKeys() const;
    float WrapTime(float time) const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    const KeyArray& GetKeys() const { return m_Curve; }

    CurveWrapMode GetPreInfinity() const { return static_cast<CurveWrapMode>(m_PreInfinity); }
    CurveWrapMode GetPostInfinity() const { return static_cast<CurveWrapMode>(m_PostInfinity); }
    void SetPreInfinity(int32_t mode)
    {
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinity(int32_t mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }
    // The wrap modes in the outside numbering: ping-pong 4, repeat 2, clamp 8, 3 gives 0, others 8.
    WrapMode GetPreInfinityWrapMode() const { return ToWrapMode(m_PreInfinity); }
    WrapMode GetPostInfinityWrapMode() const { return ToWrapMode(m_PostInfinity); }
    RotationOrder GetRotationOrder() const { return static_cast<RotationOrder>(m_RotationOrder); }
    void SetRotationOrder(RotationOrder order) { m_RotationOrder = order; }

    // Same keys, wrap modes and rotation order.
    bool operator==(const AnimationCurveTpl& other) const;

    // Every read leaves both caches invalidated.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        transfer.Transfer(m_Curve, kSerializedFieldNames[0], kMetaInternalNode);
        transfer.Align();
        transfer.Transfer(m_PreInfinity, kSerializedFieldNames[1], kMetaInternalNode);
        transfer.Transfer(m_PostInfinity, kSerializedFieldNames[2], kMetaInternalNode);
        transfer.Transfer(m_RotationOrder, kSerializedFieldNames[3], kMetaInternalNode);
        if (transfer.IsReading())
            InvalidateCache();
    }

private:
    template<class U>
    friend bool BakeWeightedSegments(const AnimationCurveTpl<U>& source, AnimationCurveTpl<U>& destination, float sampleRate);

    static WrapMode ToWrapMode(int32_t mode);
    void StripInvalidKeys();
    // The keys (lhs, rhs) around a time inside the key range, starting from a hint.
    void FindSegment(float time, int32_t hint, int& lhs, int& rhs) const;
    void FillSegmentCache(int lhs, int rhs, float timeOffset, Cache& cache) const;
    // A constant cache for [startTime, endTime).
    static void FillConstantCache(float startTime, float endTime, const T& value, int32_t segmentIndex, Cache& cache);
    // The clamped ends: the first key's value from time - 1000 up to the first key, the last
    // key's value from the last key on, both cached.
    T ClampBeforeFirst(float time, Cache& cache) const;
    T ClampAfterLast(Cache& cache) const;
    // One key, a cache hit or no keys: the result without a key search.
    bool EvaluateWithoutSearch(float time, const Cache& cache, T& result) const;
    T EvaluateSegmentAndCache(float wrappedTime, float timeOffset, float time, Cache& cache) const;

    mutable Cache m_EvaluationCache;
    mutable Cache m_ClampCache;
    KeyArray m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> Vector3Curve;
typedef AnimationCurveTpl<Quaternionf> QuaternionCurve;

// Interpolates between two keys (Hermite, or Bézier when L's out side or R's in side is weighted);
// a +infinity slope on either side gives L's value (per component; all four for quaternions).
template<class T>
T EvaluateCurveSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);

// The cubic of the segment between two keys as evaluation caches it: c0..c3 (highest power first)
// in the left key's local time, the length at least 0.0001, stepped segments constant.
template<class T>
void CalculateSegmentCoefficients(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T coefficients[4]);

// The parameter s of the time Bézier with control points 0, w1, w2' (= 1 - w2), 1 where X(s) = u.
float SolveBezierParameter(float u, float w1, float w2Complement);

// Replaces every weighted segment of source by samples at the frames of sampleRate joined by
// linear slopes, written into the empty destination. False (destination untouched) when source
// has fewer than two keys or no weighted segment.
template<class T>
bool BakeWeightedSegments(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float sampleRate);
