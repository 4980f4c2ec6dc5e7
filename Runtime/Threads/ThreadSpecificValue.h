#pragma once
// One pointer-sized value per thread behind a thread-specific storage key. The key is created
// when the program loads and deleted at exit. The engine's cleanup pass (as its very last step)
// replaces the key with a fresh one, so values set before an engine clean-up are forgotten while
// the key stays usable.
#include <pthread.h>
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

typedef pthread_key_t ThreadLocalKey;

// Aborts the process when no key can be created.
ThreadLocalKey CreateThreadLocalKey();
void DestroyThreadLocalKey(ThreadLocalKey key);

class ThreadSpecificValue
{
public:
    static constexpr int32_t kCleanupOrder = -1000000;

    explicit ThreadSpecificValue(StaticInitCleanupList& list = StaticInitCleanupList::Global());
    ~ThreadSpecificValue();
    ThreadSpecificValue(const ThreadSpecificValue&) = delete;
    ThreadSpecificValue& operator=(const ThreadSpecificValue&) = delete;

    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }

    ThreadLocalKey GetKey() const { return m_Key; }

private:
    static void RecreateKey(void* self);

    ThreadLocalKey m_Key;
    StaticInitCleanupRegistration m_Registration;
};
