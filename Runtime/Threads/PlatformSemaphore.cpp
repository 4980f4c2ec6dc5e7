#include "Runtime/Threads/PlatformSemaphore.h"
#include <cerrno>
#include <ctime>

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void PlatformSemaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

bool PlatformSemaphore::WaitForSignal(int timeoutMilliseconds)
{
    if (timeoutMilliseconds < 0)
    {
        while (sem_wait(&m_Semaphore) != 0)
        {
            if (errno != EINTR)
                return false;
        }
        return true;
    }

    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMilliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMilliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(&m_Semaphore, CLOCK_MONOTONIC, &deadline) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void PlatformSemaphore::Signal()
{
    sem_post(&m_Semaphore);
}
