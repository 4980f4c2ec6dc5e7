/*
 * Wraps a thread-specific key whose replacement makes the values of all threads read as null at
 * once.
 */
#include "Runtime/Threads/ThreadSpecificValue.h"
#include <cstdlib>

ThreadLocalKey CreateThreadLocalKey()
{
    ThreadLocalKey key;
    // No destructor is given, so a thread's value is not released when that thread exits.
    if (pthread_key_create(&key, nullptr) != 0)
        abort();
    return key;
}

void DestroyThreadLocalKey(ThreadLocalKey key)
{
    pthread_key_delete(key);
}

ThreadSpecificValue::ThreadSpecificValue(StaticInitCleanupList& list)
    : m_Key(CreateThreadLocalKey())
    , m_Registration(nullptr, &ThreadSpecificValue::RecreateKey, kCleanupOrder, this, list)
{
}

ThreadSpecificValue::~ThreadSpecificValue()
{
    DestroyThreadLocalKey(m_Key);
}

void ThreadSpecificValue::RecreateKey(void* self)
{
    ThreadSpecificValue* value = static_cast<ThreadSpecificValue*>(self);
    // Deleting the key frees nothing the values point to; that stays with whoever set them.
    DestroyThreadLocalKey(value->m_Key);
    value->m_Key = CreateThreadLocalKey();
}
