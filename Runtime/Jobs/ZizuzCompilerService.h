#pragma once
// The table of native functions that Zizuz-compiled job code may call by name. Created on first
// use, destroyed with the runtime statics; filled during start-up registration.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"

class ZizuzCompilerService
{
public:
    explicit ZizuzCompilerService(MemLabelId label);

    // map[name] = function.
    void RegisterFunction(const char* name, void* function);
    // The function registered under the name, or null.
    void* GetFunction(const char* name) const;

private:
    MemLabelId m_Label;
    hash_map<core::string, void*> m_Functions;
};

ZizuzCompilerService& GetZizuzCompilerService();
