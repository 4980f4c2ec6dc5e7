using System;

namespace VuzadEngine
{
    // The moment of the player's start-up at which a marked method runs.
    public enum RuntimeInitializeLoadType
    {
        AfterSceneLoad = 0,
        BeforeSceneLoad = 1,
        AfterAssembliesLoaded = 2,
        BeforeSplashScreen = 3,
        SubsystemRegistration = 4,
    }

    // Marks a static method without parameters that the player runs while it starts; the data
    // builder lists the marked methods and reads the load type by field name.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
    public class RuntimeInitializeOnLoadMethodAttribute : Attribute
    {
        RuntimeInitializeLoadType m_LoadType;

        public RuntimeInitializeOnLoadMethodAttribute()
        {
            m_LoadType = RuntimeInitializeLoadType.AfterSceneLoad;
        }

        public RuntimeInitializeOnLoadMethodAttribute(RuntimeInitializeLoadType loadType)
        {
            m_LoadType = loadType;
        }

        public RuntimeInitializeLoadType loadType
        {
            get { return m_LoadType; }
            set { m_LoadType = value; }
        }
    }
}
