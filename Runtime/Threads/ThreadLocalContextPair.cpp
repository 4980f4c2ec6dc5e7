#include "Runtime/Threads/ThreadLocalContextPair.h"
#include "Runtime/Threads/ThreadSpecificValue.h"

namespace
{
ThreadSpecificValue s_ContextFirst;
ThreadSpecificValue s_ContextSecond;
}

void ThreadLocalContextPair::Set(void* first, void* second)
{
    s_ContextFirst.SetValue(first);
    s_ContextSecond.SetValue(second);
}

void ThreadLocalContextPair::Get(void*& first, void*& second)
{
    first = s_ContextFirst.GetValue();
    second = s_ContextSecond.GetValue();
}
