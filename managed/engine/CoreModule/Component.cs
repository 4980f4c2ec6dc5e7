using System;
using System.Collections.Generic;

namespace VuzadEngine
{
    // The base of everything attached to a game object. Its queries are answered by the owning
    // game object.
    public partial class Component : Object
    {
        public void GetComponents(Type type, List<Component> results)
        {
            GetComponentsForListInternal(type, results);
        }

        public Component GetComponent(Type type)
        {
            return OwningGameObject().GetComponent(type);
        }

        public Component GetComponentInChildren(Type type, bool includeInactive)
        {
            return OwningGameObject().GetComponentInChildren(type, includeInactive);
        }

        public Component GetComponentInParent(Type type)
        {
            return OwningGameObject().GetComponentInParent(type);
        }

        public bool CompareTag(string tag)
        {
            return OwningGameObject().CompareTag(tag);
        }

        // A component the engine answers no game object for cannot be asked anything further.
        GameObject OwningGameObject()
        {
            GameObject owner = gameObject;
            if (ReferenceEquals(owner, null))
                throw new NullReferenceException();
            return owner;
        }
    }
}
