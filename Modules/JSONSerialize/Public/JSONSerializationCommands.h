#pragma once
// The JSON kinds of the managed-field commands: a script object's serialized fields become the
// members of a JSON object (member names are field names, in command order) and are read back
// tolerantly. SerializeReference fields hold {"id": N}; the referenced objects follow once, with
// their managed type, in the member "references" that ends the top-level object.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"

class JSONRead;
class JSONWrite;

// The transfer-kind codes of the JSON command tables.
inline constexpr uint8_t kSerializationJSONWrite = 8;
inline constexpr uint8_t kSerializationJSONRead = 9;

// Fills the object from the reader's current node, or adds its fields to the writer's current
// node; the managed references of the call are numbered and resolved across the whole object.
void TransferManagedObject(JSONRead& reader, ScriptingObjectPtr object, ScriptingClassPtr klass);
void TransferManagedObject(JSONWrite& writer, ScriptingObjectPtr object, ScriptingClassPtr klass);

// Creates and registers the command tables of the JSON read (9) and write (8) kinds.
void CreateJSONTraitsCaches();
// The per-class builder of the JSON lists: read, then write.
void BuildJSONCommandLists(ScriptingClassPtr klass, SerializationCache::CacheEntry& entry, uint8_t& depthLimitReported);
