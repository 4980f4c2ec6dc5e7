#pragma once
// A recursive mutex over one POSIX mutex: the owner may lock it again.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
    // Waits until no other thread holds the mutex.
    void BlockUntilUnlocked()
    {
        Lock();
        Unlock();
    }

private:
    pthread_mutex_t m_Mutex;
};

template<typename LockT>
class AutoLockT
{
public:
    explicit AutoLockT(LockT& lock)
        : m_Lock(lock)
    {
        m_Lock.Lock();
    }
    ~AutoLockT() { m_Lock.Unlock(); }
    AutoLockT(const AutoLockT&) = delete;
    AutoLockT& operator=(const AutoLockT&) = delete;

private:
    LockT& m_Lock;
};
typedef AutoLockT<Mutex> MutexAutoLock;
