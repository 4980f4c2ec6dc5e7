#pragma once
// A plain field of a managed object reached by a dotted path ("m_Inner.value": a field of a
// struct field of the object), resolved once into the field's managed type code and its byte
// offset from the start of the object, and the write of an animated value through it every
// frame. Only single, double and boolean fields take values.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

struct ManagedFieldBinding
{
    // The managed element type code of the field (2 boolean, 12 single, 13 double); 0 unresolved.
    int32_t m_TypeCode = 0;
    // Bytes from the start of the managed object, its header included.
    int32_t m_Offset = 0;
    // Always 0.
    int32_t m_Reserved = 0;

    // A single field takes the value, a double field the value widened, a boolean field true
    // beyond ±0.001 (one byte); fields of other types are left alone.
    static void WriteValue(const ManagedFieldBinding& binding, void* objectData, float value);
    static void Copy(ManagedFieldBinding& destination, const ManagedFieldBinding& source) { destination = source; }
    // Clears the offset and the reserved word; the type code stays.
    static void Reset(ManagedFieldBinding& binding);
};

// Resolves the path on the script object's class: each component names a field of the current
// class or of its bases (the walk ends before the engine's PlayableBehaviour and ScriptableObject
// classes), and every component but the last must name a struct field, inside which the next one
// is looked up. The binding is filled for any field found (left zero otherwise); true only for a
// single, double or boolean field.
bool ResolveManagedFieldPath(const char* path, ScriptingObjectPtr scriptObject, ManagedFieldBinding& outBinding);
