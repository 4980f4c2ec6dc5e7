using VuzadEngine;

namespace ScriptingTests
{
    // The managed side of the physics query benchmark: calls raycasts along +z from (0, 0, -5) over
    // 10 units and answers how many hit.
    public static class PhysicsBenchmarks
    {
        public static int RaycastLoop(int calls)
        {
            Vector3 origin = new Vector3(0, 0, -5);
            int hits = 0;
            RaycastHit hit;
            for (int i = 0; i < calls; ++i)
                if (Physics.Raycast(origin, Vector3.forward, out hit, 10))
                    ++hits;
            return hits;
        }
    }
}
