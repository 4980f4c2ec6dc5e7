#pragma once
// Behaviour: the base of every component that can be switched on and off. A behaviour takes part
// in the frame (is registered with its manager or managers) exactly while it is enabled and its
// game object is active in the hierarchy. Derived classes embed one ManagerListNode per manager
// they can join and register those nodes in AddToManager. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"

class Behaviour;

// The two links of an intrusive circular list. A list head is a bare pair of links (prev = last,
// next = first) that points to itself when the list is empty.
struct ManagerListLinks
{
    ManagerListLinks* prev = nullptr;
    ManagerListLinks* next = nullptr;
};

// A behaviour's link into one manager's lists. It is in a list exactly when prev is not null.
// A node that goes away while linked unlinks itself, so its neighbours never point at freed memory.
struct ManagerListNode : ManagerListLinks
{
    explicit ManagerListNode(Behaviour* owner = nullptr)
        : data(owner)
    {
    }
    ~ManagerListNode() { Unlink(); }
    ManagerListNode(const ManagerListNode&) = delete;
    ManagerListNode& operator=(const ManagerListNode&) = delete;

    bool IsInList() const { return prev != nullptr; }
    // O(1) from whichever list the node is in; nothing when it is in none.
    void Unlink()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }

    Behaviour* data;
};

class Behaviour : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(Behaviour, Vuzad::Component)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kEnabledMetaFlags = 0x101;

    explicit Behaviour(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    // The component part, then registration as the game object's active state says.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves the managers when registered; the component part is not called.
    void Deactivate(int32_t deactivateKind) override;
    bool IsBehaviour() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // No effect when the value does not change; otherwise stores it and syncs the registration.
    void SetEnabled(bool enabled) override;

    // The per-frame operations the managers' passes call.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Each derived class joins and leaves its own manager(s) here; called by
    // SyncManagerRegistration only, after the registered flag has been written.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // The one place that registers and unregisters: registered exactly while enabled and active.
    void SyncManagerRegistration(bool active);
    bool IsRegistered() const { return m_Registered != 0; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Create and delete the three behaviour managers.
    static void InitializeClass();
    static void CleanupClass();

private:
    // A manager that goes away unlinks its nodes and clears their owners' flag.
    friend class BaseBehaviourManager;

    // Active in the hierarchy; false without a game object.
    bool IsGameObjectActive() const;

    uint8_t m_Enabled = 1;
    uint8_t m_Registered = 0;
};

template<typename TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    transfer.Align();
}
