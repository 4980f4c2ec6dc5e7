#pragma once
// The part of an object that hosts a managed script instance: its script reference and the
// release of its instance. Reached through the class's managed-object-host attribute.
class SerializableManagedRef;

class IManagedObjectHost
{
public:
    virtual SerializableManagedRef& GetManagedReference() = 0;
    virtual void ReleaseManagedInstance() = 0;

protected:
    ~IManagedObjectHost() = default;
};
