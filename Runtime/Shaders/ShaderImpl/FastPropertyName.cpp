/*
 * Turns shader property names into integer identifiers and back, through one shared table that
 * exists between the start-up and clean-up callbacks. A request first looks for the table: without
 * one it goes into a fixed queue, otherwise the name is interned under the table's lock. Start-up
 * creates the built-in parameter registry, answers the queue and only then publishes the table
 * pointer. Built-in identifiers carry their kind in the top two bits and are named from the
 * registry, while regular ones index the table's name array.
 */
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
const char* const kNoninit = "<noninit>";

// The built-in identifier of a name, or -1: vectors, then matrices, then textures. The built-in
// tables are read-only after start-up, so no lock is taken.
int32_t FindBuiltinId(const char* name)
{
    int32_t index = 0;
    // The kind bits are combined with the table index: vector 5 becomes 0x40000005, matrix 5
    // becomes 0x80000005.
    if (FindBuiltinVector(name, index))
        return int32_t(FastPropertyName::kBuiltinVectorBits | uint32_t(index));
    if (FindBuiltinMatrix(name, index))
        return int32_t(FastPropertyName::kBuiltinMatrixBits | uint32_t(index));
    if (FindBuiltinTexture(name, index))
        return int32_t(FastPropertyName::kBuiltinTextureBits | uint32_t(index));
    return -1;
}

// The name of -1 and of the built-in kinds (by their table's primary name); null for a regular identifier.
const char* BuiltinOrNoninitName(int32_t index)
{
    FastPropertyName name;
    name.index = index;
    if (!name.IsValid())
        return kNoninit;
    const int32_t builtinIndex = int32_t(name.BuiltinIndex());
    if (name.IsBuiltinMatrix())
        return GetBuiltinMatrixName(builtinIndex);
    if (name.IsBuiltinTexture())
        return GetBuiltinTextureName(builtinIndex);
    if (name.IsBuiltinVector())
        return GetBuiltinVectorName(builtinIndex);
    return nullptr;
}

// Constant initialisation makes the queue usable by constructors of static objects in any file,
// whatever order those run in.
constinit PropertyNameStartupQueue s_StartupQueue{};
std::atomic<ShaderPropertyNameTable*> s_Table{nullptr};

void StartPropertyNames(void*)
{
    BuiltinShaderParamRegistry::Create();
    // Published once "" and the queued requests have their identifiers.
    ShaderPropertyNameTable* table = VZ_NEW(ShaderPropertyNameTable, kMemShader)();
    table->Start(s_StartupQueue);
    s_Table.store(table, std::memory_order_release);
}

void CleanupPropertyNames(void*)
{
    // The pointer is cleared before the table is deleted, so later calls find null instead of a
    // freed table.
    ShaderPropertyNameTable* table = s_Table.exchange(nullptr, std::memory_order_acq_rel);
    if (table != nullptr)
        VZ_DELETE(table, kMemShader);
    BuiltinShaderParamRegistry::Destroy();
}

StaticInitCleanupRegistration s_PropertyNamesRegistration(StartPropertyNames, CleanupPropertyNames, 0);
}

bool PropertyNameStartupQueue::Add(FastPropertyName* target, const char* name)
{
    if (count >= kCapacity)
    {
        VZ_REPORT(kModeError,
                  "Too many shader property names requested before start-up (at most %u); '%s' is not interned.",
                  kCapacity,
                  name != nullptr ? name : "");
        return false;
    }
    requests[count++] = Request{target, name};
    return true;
}

ShaderPropertyNameTable::ShaderPropertyNameTable()
    : m_Names(kMemDynamicArray)
{
}

ShaderPropertyNameTable::~ShaderPropertyNameTable()
{
    // The map owns the text of both regular and built-in names; m_Names holds the same pointers,
    // so freeing them there too would free twice.
    for (const auto& entry : m_Map)
        VZ_FREE(kMemShader, const_cast<char*>(entry.first));
}

void ShaderPropertyNameTable::Start(const PropertyNameStartupQueue& queue)
{
    // Must come before the queue, since the first regular name takes identifier 0.
    Intern("");
    for (uint32_t i = 0; i < queue.count; ++i)
        queue.requests[i].target->index = Intern(queue.requests[i].name);
}

int32_t ShaderPropertyNameTable::Intern(const char* name)
{
    // "<noninit>" is what GetName returns for -1, so it maps back to -1 and is never stored.
    if (name == nullptr || std::strcmp(name, kNoninit) == 0)
        return -1;
    {
        // The braces end the read lock before WriteLock below; holding both would deadlock.
        ReadWriteSpinLockReadScope read(m_Lock);
        auto found = m_Map.find(name);
        if (found != m_Map.end())
            return found->second;
    }

    // The copy and the built-in look-up happen outside the exclusive section.
    const int32_t builtin = FindBuiltinId(name);
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(VZ_MALLOC_ALIGNED(kMemShader, length, 16));
    std::memcpy(copy, name, length);

    int32_t id;
    bool inserted = false;
    m_Lock.WriteLock();
    auto found = m_Map.find(copy);
    if (found != m_Map.end())
        id = found->second; // another thread interned it since the look-up
    else
    {
        // Built-in names use up no regular index, so m_Names[i] stays the name of identifier i:
        // with "" at 0, a built-in name and then a new regular one, the latter gets 1 and lands in
        // m_Names[1].
        id = builtin != -1 ? builtin : m_NextRegularIndex++;
        m_Map.emplace(copy, id);
        if (builtin == -1)
            m_Names.push_back(copy);
        inserted = true;
    }
    m_Lock.WriteUnlock();
    if (!inserted)
        VZ_FREE(kMemShader, copy);
    return id;
}

const char* ShaderPropertyNameTable::GetName(int32_t index)
{
    if (const char* name = BuiltinOrNoninitName(index))
        return name;
    ReadWriteSpinLockReadScope read(m_Lock);
    // The pointer stays valid after the lock is released, because entries are freed only with the
    // table.
    return size_t(index) < m_Names.size() ? m_Names[size_t(index)] : kNoninit;
}

int32_t ShaderPropertyNameTable::FindByHash(uint32_t hash)
{
    int32_t id = -1;
    ReadWriteSpinLockReadScope read(m_Lock);
    // Hashes every interned name while holding the read lock, so the cost grows with the table; a
    // built-in name is found only once something has interned it.
    for (const auto& entry : m_Map)
        if (ShaderPropertyNameHash(entry.first) == hash)
            id = entry.second; // the last colliding name in name order wins
    return id;
}

int32_t ShaderPropertyNameTable::GetNextRegularIndex()
{
    ReadWriteSpinLockReadScope read(m_Lock);
    return m_NextRegularIndex;
}

size_t ShaderPropertyNameTable::GetRegularNameCount()
{
    ReadWriteSpinLockReadScope read(m_Lock);
    return m_Names.size();
}

ShaderPropertyNameTable* GetShaderPropertyNameTable()
{
    return s_Table.load(std::memory_order_acquire);
}

uint32_t ShaderPropertyNameHash(const char* name)
{
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // Keeps the low 28 bits: 0x9ABCDEF0 becomes 0x0ABCDEF0. Null hashes like "".
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), name, length)) & 0x0FFFFFFFu;
}

void FastPropertyName::Init(const char* name)
{
    ShaderPropertyNameTable* table = GetShaderPropertyNameTable();
    if (table == nullptr)
    {
        // The queue keeps this object's address, so the object must neither move nor die before
        // start-up writes its index.
        s_StartupQueue.Add(this, name);
        return;
    }
    index = table->Intern(name);
}

const char* FastPropertyName::GetName() const
{
    if (const char* name = BuiltinOrNoninitName(index))
        return name;
    ShaderPropertyNameTable* table = GetShaderPropertyNameTable();
    return table != nullptr ? table->GetName(index) : kNoninit;
}

void FastPropertyName::InitFromHash(uint32_t hash)
{
    ShaderPropertyNameTable* table = GetShaderPropertyNameTable();
    // Unlike Init, nothing is queued: without a table the result is simply -1.
    index = table != nullptr ? table->FindByHash(hash) : -1;
}
