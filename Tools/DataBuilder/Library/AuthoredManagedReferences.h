#pragma once
// The objects of a script object's SerializeReference fields, made from their authored values
// (which LayAuthoredValues hands back) and stored into the fields in memory; the script object's
// binary transfer then writes them once each, in its registry. An authored value is:
//   - null;
//   - {"class": "Namespace.Class", "id": optional name, "fields": optional fields}: a new object
//     of a class of the listed assemblies that passes IsSerializableClass(klass, true) and fits the
//     field's declared type, made by its constructor, its fields then authored like a script
//     object's (SerializeReference fields of its own included);
//   - the id of an object authored before for the same script object: that object again, so that
//     several fields hold one object.
// An array field takes an array of these.
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Tools/DataBuilder/Library/AuthoredValues.h"

class MonoManager;
class TypeTree;
struct MonoScriptCache;

// Stores the objects into the fields of object, an instance of klass. False, with the field's
// path and the problem in error.
bool SetAuthoredManagedReferences(const MonoManager& manager, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                  const dynamic_array<AuthoredManagedReference>& references, AuthoredReferenceResolver& resolver,
                                  AuthoredValueError& error);

// The tree to store with a script object whose class's tree (classTree) has the registry of
// managed references: that template replaced by the object's own entries, one per slot named by
// its id in 8 uppercase hex digits ("0000001F") with the class's names and the fields of its
// object, then "EndOfObjectListMarker", as the tolerant reader finds them. False, with out
// untouched, when classTree has no registry.
bool ManagedReferenceInstanceTree(const TypeTree& classTree, ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache,
                                  TypeTree& out);
