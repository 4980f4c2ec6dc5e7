#pragma once
// Component queries by System.Type for scripts: the type may be an engine class, a script class
// or an interface; the search covers one game object, its children or its parents. Failures are
// new managed exceptions handed to the caller. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
namespace Vuzad
{
class Component;
}

// The core library's List fields the engine writes, looked up by name when the scripting classes
// are set up: the backing array, the count and the version (byte offsets; -1, with an error
// report, when the list class lacks one).
struct ManagedListLayout
{
    int32_t itemsOffset = -1;
    int32_t sizeOffset = -1;
    int32_t versionOffset = -1;

    bool IsValid() const { return itemsOffset >= 0 && sizeOffset >= 0 && versionOffset >= 0; }
};
void SetupManagedListLayout();
const ManagedListLayout& GetManagedListLayout();
// The layout of the given list class; false, with an error report naming the missing field,
// when it lacks one.
bool LookUpManagedListLayout(ScriptingClassPtr listClass, ManagedListLayout& layout);

enum ComponentQueryKind : int32_t
{
    kComponentQueryNativeType = 0, // the class stands for a native class
    kComponentQueryScriptClass = 1,
    kComponentQueryInterface = 2,
};
ComponentQueryKind ClassifyComponentQueryType(ScriptingClassPtr klass);

enum ComponentSearchDirection : int32_t
{
    kSearchChildren = 0,
    kSearchParents = 1,
};

struct GetComponentsArgs
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr systemType = nullptr;
    // A managed List to fill; null to answer a new array.
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    int32_t searchParents = kSearchChildren;
    // Element class of a new array or list backing: the requested class, else VuzadEngine.Component.
    bool typeIsArrayType = false;
};

// The first component of the type on the game object alone, inactive or not; a failure is
// raised for the calling managed code.
ScriptingObjectPtr GetComponentByManagedTypeFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);
// The wrapper of the first match (single result), a new array of the matches (no list), or null
// (list filled). A null type ("Type cannot be null.") and a hierarchy still being loaded leave a
// new exception in the slot (cleared first) and answer null.
ScriptingObjectPtr GetComponentsImplementation(const GetComponentsArgs& args, ScriptingExceptionPtr* exception);
// The same; an exception is made pending for the calling managed code.
ScriptingObjectPtr GetComponentsImplementationAndThrow(const GetComponentsArgs& args);

// Replaces the list's contents with the components' wrappers: a backing array shorter than the
// count is replaced by a new one of the element class, later slots are cleared, the count set
// and the version advanced. False, with the list unchanged, when a new array cannot be had.
bool FillManagedListWithComponents(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Vuzad::Component*>& components);
