#pragma once
// Two pointer-sized thread-local slots, saved and cleared by the code that awakens loaded objects.

struct ThreadLocalContextPair
{
    static void Set(void* first, void* second);
    static void Get(void*& first, void*& second);
};
