/*
 * Ties the platform semaphore's lifetime to the object: created on construction, destroyed with
 * it.
 */
#include "Runtime/Threads/BoundedSemaphore.h"

BoundedSemaphore::BoundedSemaphore(int32_t maximumCount)
    : m_MaximumCount(maximumCount)
{
    m_Semaphore.Create();
}

BoundedSemaphore::~BoundedSemaphore()
{
    m_Semaphore.Destroy();
}
