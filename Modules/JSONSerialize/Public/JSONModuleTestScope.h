#pragma once
// The JSON module started for one test in a process whose scripting runtime is up already: the
// JSON command tables are made at once, and they and the per-class builder are removed again at
// the end, so other tests see only the core kinds.
#include "Modules/JSONSerialize/Public/JSONSerializationCommands.h"
#include "Modules/JSONSerialize/Public/JSONUtility.h"

class JSONModuleTestScope
{
public:
    JSONModuleTestScope()
    {
        InitializeJSONSerializeModule(nullptr);
        CreateJSONTraitsCaches();
    }
    ~JSONModuleTestScope()
    {
        CleanupJSONSerializeModule(nullptr);
        TransferFunctionScriptingTraitsCache::Register(kSerializationJSONRead, nullptr);
        TransferFunctionScriptingTraitsCache::Register(kSerializationJSONWrite, nullptr);
    }
    JSONModuleTestScope(const JSONModuleTestScope&) = delete;
    JSONModuleTestScope& operator=(const JSONModuleTestScope&) = delete;
};
