#pragma once
// Declaring and registering engine object classes. Every class derived from Object starts its
// body with VZ_DECLARE_OBJECT_CLASS(Class, Base), defines its record with VZ_DEFINE_OBJECT_CLASS
// and registers it from a module's class registration with MakeObjectClassRegistration.
#include <type_traits>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"

// The class record, its static and virtual class-type queries and the registration function.
#define VZ_DECLARE_OBJECT_CLASS(TYPE, BASE)                                                                                                          \
public:                                                                                                                                              \
    typedef BASE Super;                                                                                                                              \
    static const ClassType& GetClassTypeStatic()                                                                                                     \
    {                                                                                                                                                \
        return s_ClassType;                                                                                                                          \
    }                                                                                                                                                \
    const ClassType* GetClassType() const override                                                                                                   \
    {                                                                                                                                                \
        return &s_ClassType;                                                                                                                         \
    }                                                                                                                                                \
    static void RegisterClass(const ClassRegistration& row);                                                                                         \
                                                                                                                                                     \
private:                                                                                                                                             \
    static ClassType s_ClassType;                                                                                                                    \
                                                                                                                                                     \
public:

#define VZ_DEFINE_OBJECT_CLASS(TYPE) ClassType TYPE::s_ClassType;

// Factory of a concrete class: the object, constructed in memory allocated with the label.
template<typename T>
Object* ProduceObjectOfClass(MemLabelId label, ObjectCreationMode)
{
    return VZ_NEW(T, label)(label);
}

// Factory of an abstract class: produces nothing.
inline Object* ProduceNothing(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

// The registration of class T from its class-table row, with its base, size and factory filled in.
template<typename T>
ClassTypeRegistration MakeObjectClassRegistration(const ClassRegistration& row, bool isAbstract)
{
    ClassTypeRegistration registration;
    registration.fields.base = &T::Super::GetClassTypeStatic();
    if constexpr (!std::is_abstract_v<T>)
        registration.fields.factory = isAbstract ? &ProduceNothing : &ProduceObjectOfClass<T>;
    else
        registration.fields.factory = &ProduceNothing;
    registration.fields.className = row.className;
    registration.fields.classNamespace = row.nativeNamespace;
    registration.fields.module = row.moduleName;
    registration.fields.classID = row.classID;
    registration.fields.size = static_cast<int32_t>(sizeof(T));
    registration.fields.isAbstract = isAbstract;
    registration.target = const_cast<ClassType*>(&T::GetClassTypeStatic());
    return registration;
}
