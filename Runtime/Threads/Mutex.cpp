/*
 * Builds the mutex from a temporary attribute object, which can go once pthread_mutex_init has
 * read it.
 */
#include "Runtime/Threads/Mutex.h"

Mutex::Mutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_Mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_Mutex);
}
