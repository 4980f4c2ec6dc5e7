#pragma once
// Authored values laid over an object's defaults: the object's stream as the binary writing kind
// gives it (references as instance IDs) is walked along the class's type tree, and every field the
// authored JSON names is written in its stored form instead of its default. No class needs code of
// its own; the tree says what each field is:
//   - a structure is a JSON object of its fields by serialized name; fields it leaves out keep
//     their defaults, names the tree does not have are refused;
//   - a structure whose only field is an array (vectors, maps, sets, strings) takes the JSON
//     array (or, for strings, the JSON string) itself;
//   - an array is a JSON array; it replaces the default elements, and fields an element leaves
//     out are zero, empty or null;
//   - "bool" takes true or false, the integer types an integer in their range (or true or false
//     for integers holding a boolean), "float" and "double" any number;
//   - an object reference ("PPtr<Class>") takes the id of an authored object of the same file, or
//     null; a shader reference may instead name one of the content's shaders by its shader name;
//   - SerializeReference fields keep their defaults, and so does the registry of the objects they
//     hold (the last part of a script object's stream): their authored values are handed back,
//     for the caller to set the objects in memory.
#include <rapidjson/fwd.h>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class TypeTree;

// Turns an authored object id into the instance ID of the object it names.
class AuthoredReferenceResolver
{
public:
    virtual ~AuthoredReferenceResolver() = default;
    // referenceType is the field's type name ("PPtr<Transform>"). False, with the reason, for an
    // id that names no object or an object the field cannot hold.
    virtual bool Resolve(const char* id, const char* referenceType, InstanceID& out, core::string& reason) = 0;
};

struct AuthoredValueError
{
    core::string field; // the field's path: "m_LocalPosition.x", "m_Children[1]"; empty for the object itself
    core::string message;
};

// An authored value of a SerializeReference field (an array of them when isArray), not laid.
struct AuthoredManagedReference
{
    core::string field; // the field's path, as in AuthoredValueError
    const rapidjson::Value* value;
    bool isArray;
};

// Writes into out the stream of an object whose defaults stream is [defaults, defaults + size)
// and whose tree is tree, with the fields of the JSON object fields authored. False, with the
// field and the problem in error, for authored values the tree refuses, and for a defaults stream
// the tree does not describe. The values of SerializeReference fields go to managedReferences;
// without it they are refused.
bool LayAuthoredValues(const TypeTree& tree, const uint8_t* defaults, size_t size, const rapidjson::Value& fields,
                       AuthoredReferenceResolver& resolver, dynamic_array<uint8_t>& out, AuthoredValueError& error,
                       dynamic_array<AuthoredManagedReference>* managedReferences = nullptr);
