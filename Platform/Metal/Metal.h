#pragma once
// The Metal kit stand-in: the objects of the phone's GPU interface, shaped as reference-counted
// C++ objects. So far only the system's default device: this machine has none, so
// MTLCreateSystemDefaultDevice answers nil unless a test installs a device.
#include <atomic>
#include <string>

// The base of every Metal object: a reference count standing in for strong references. An
// object starts with one reference, held by whoever created it.
class MTLObject
{
public:
    MTLObject() = default;
    MTLObject(const MTLObject&) = delete;
    MTLObject& operator=(const MTLObject&) = delete;

    MTLObject* retain()
    {
        m_RetainCount.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    // Drops one reference; the last one deletes the object.
    void release()
    {
        if (m_RetainCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int retainCount() const { return m_RetainCount.load(std::memory_order_relaxed); }

protected:
    virtual ~MTLObject() = default;

private:
    std::atomic<int> m_RetainCount{1};
};

// A GPU device.
class MTLDevice : public MTLObject
{
public:
    explicit MTLDevice(std::string name)
        : m_Name(std::move(name))
    {
    }
    const std::string& name() const { return m_Name; }

private:
    std::string m_Name;
};

// The system's default device with one reference for the caller, or nil.
MTLDevice* MTLCreateSystemDefaultDevice();

// Tests: makes device (retained here; nil removes it) the system's default device. The kit
// releases its reference when another device is installed.
void MTLInstallSystemDefaultDevice(MTLDevice* device);
