/*
 * Holds the part of a static slot that does not depend on the object's type: creating, publishing
 * and destroying one object behind an atomic pointer. The typed template passes in the size and
 * the functions that construct and destruct, and the registration lets the init and cleanup passes
 * call back with the slot's address.
 */
#include "Runtime/Utilities/RuntimeStatic.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

RuntimeStaticBase::RuntimeStaticBase(MemLabelId label, size_t alignment, const char* areaName, const char* objectName,
                                     StaticInitCleanupRegistration::Callback create, StaticInitCleanupRegistration::Callback destroy, int32_t order,
                                     StaticInitCleanupList& list)
    : m_Object(nullptr)
    , m_Label(label)
    , m_Alignment(alignment)
    , m_Registration(create, destroy, order, static_cast<RuntimeStaticBase*>(this), list)
{
    SetAreaAndObjectNames(areaName, objectName);
}

void RuntimeStaticBase::SetAreaAndObjectNames(const char* areaName, const char* objectName)
{
    if (areaName == nullptr)
        areaName = "";
    if (objectName == nullptr)
        objectName = "";
    CopyStringTruncated(m_AreaName, areaName, kNameBufferSize, strlen(areaName));
    CopyStringTruncated(m_ObjectName, objectName, kNameBufferSize, strlen(objectName));
}

void RuntimeStaticBase::Initialize(size_t size, ConstructFunction constructor)
{
    m_Lock.WriteLock();
    // Tested again under the lock: several threads may have seen an empty slot, and those that
    // waited must find the first one's object instead of building another.
    if (m_Object.load(std::memory_order_acquire) == nullptr)
    {
        void* memory = AllocateWithLabel(size, m_Alignment, m_Label, kAllocateOptionNone, "Runtime/Utilities/RuntimeStatic", 13);
        m_Object.store(constructor(memory, m_Label), std::memory_order_release);
    }
    m_Lock.WriteUnlock();
}

// Takes no lock, so no other thread may use or create the object meanwhile. The slot is emptied
// last; a repeated call then returns early, and a later Initialize can create a new object.
void RuntimeStaticBase::Destroy(void (*destructor)(void* object))
{
    void* object = m_Object.load(std::memory_order_acquire);
    if (object == nullptr)
        return;
    destructor(object);
    FreeWithLabel(object, m_Label);
    m_Object.store(nullptr, std::memory_order_release);
}
