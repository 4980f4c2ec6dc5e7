#pragma once
// The class registration of the engine: one table of every engine class in registration order,
// with its module, class ID and native namespace. The table is the only source of these facts;
// each library binds its classes to the table by name and RegisterAllClasses registers the bound
// classes in table order.
#include <cstddef>
#include <cstdint>

struct ClassRegistration
{
    const char* moduleName;
    const char* className;
    int32_t classID;
    const char* nativeNamespace; // "" when none
};

// A class's registration function, called with its table row.
typedef void (*ClassRegisterFunction)(const ClassRegistration& row);

// Binds a class name of the table to the class's registration function.
struct ClassBinding
{
    const char* className;
    ClassRegisterFunction registerClass;
};

// The engine classes in registration order.
const ClassRegistration* GetClassRegistrations(size_t& count);
// The table row of the class, or null when the table has none.
const ClassRegistration* FindClassRegistration(const char* className);

// Adds a library's class bindings (each library's registration function does, the object model's
// included); the list must outlive start-up and a list added again is ignored. A binding of a
// class without a table row is reported as an error. Called before RegisterAllClasses.
void AddClassBindings(const ClassBinding* bindings, size_t count);
// The message parameter types first, then every bound class in table order. A table row without
// a binding is a class not part of this build and is skipped.
void RegisterAllClasses();
