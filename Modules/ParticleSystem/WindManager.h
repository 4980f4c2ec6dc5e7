#pragma once
// The wind sources of the scene and how much wind acts on a volume: the engine's wind-zone
// service. One manager exists, created at start-up (label "Wind"), published as the global wind
// interface and withdrawn at shutdown. No component of this build links sources into its list at
// run time; the wind-source records below are what the queries and the external-forces module
// read of one. Main thread.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/IWind.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Math/Matrix4x4.h"

class GameObject;

class WindSource
{
public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1, // any mode but 0 is spherical
    };

    WindSource()
        : m_Node(this)
    {
    }
    WindSource(const WindSource&) = delete;
    WindSource& operator=(const WindSource&) = delete;
    virtual ~WindSource() { m_Node.RemoveFromList(); }

    // Where the source stands and points (its local z axis); its game object's transform by default.
    virtual Matrix4x4f GetLocalToWorldMatrix() const;
    virtual bool IsActive() const { return true; }
    virtual uint32_t GetLayerBits() const { return 1u; }
    // The value ComputeWindVector selects by: 0 for directional sources, 1 for spherical ones.
    int32_t GetSelector() const { return m_Mode == kDirectional ? IWind::kGlobalWind : IWind::kLocalWind; }

    GameObject* m_GameObject = nullptr;
    int32_t m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    ListNode<WindSource> m_Node;
};

class WindManager : public IWind
{
public:
    typedef List<WindSource> SourceList;

    explicit WindManager(MemLabelId label);
    WindManager(const WindManager&) = delete;
    WindManager& operator=(const WindManager&) = delete;
    // Every source unlinked; the global wind interface withdrawn when it is this manager.
    ~WindManager() override;

    // The sum of the sources' forces on the bounds at the time manager's current time.
    Vector4f ComputeWindForce(const AABB& bounds) override;
    Vector3f ComputeWindVector(const AABB& bounds, int32_t selector) override;
    // The force of one source at time t.
    static Vector4f ComputeSourceForce(const WindSource& source, const AABB& bounds, double t);

    SourceList& GetSourceList() { return m_Sources; }
    // The list node of the source whose game object is object, or null.
    ListNode<WindSource>* GetSourceListNode(const GameObject* object);

private:
    SourceList m_Sources;
};

// The manager, created on first use (and by the start-up pass).
WindManager& GetWindManager();
