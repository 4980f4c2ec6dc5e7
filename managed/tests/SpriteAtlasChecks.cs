using System;
using VuzadEngine;
using VuzadEngine.U2D;

namespace ScriptingTests
{
    // Listeners of the sprite-atlas manager's two events: each request is logged and answered by
    // registering the atlas given to Listen; each registered atlas is logged by name.
    public static class SpriteAtlasChecks
    {
        static string s_Log = "";
        static SpriteAtlas s_Atlas;
        static bool s_Throw;

        static void OnRequested(string tag, Action<SpriteAtlas> register)
        {
            s_Log += "requested " + tag + "|";
            if (s_Throw)
                throw new InvalidOperationException("no atlas for " + tag);
            register(s_Atlas);
        }

        static void OnRegistered(SpriteAtlas atlas)
        {
            s_Log += "registered " + atlas.name + "|";
        }

        // "throw" makes the request listener raise instead of registering.
        public static string Listen(string mode, SpriteAtlas atlas)
        {
            StopListening();
            s_Atlas = atlas;
            s_Throw = mode == "throw";
            SpriteAtlasManager.atlasRequested += OnRequested;
            SpriteAtlasManager.atlasRegistered += OnRegistered;
            return "";
        }

        public static string StopListening()
        {
            SpriteAtlasManager.atlasRequested -= OnRequested;
            SpriteAtlasManager.atlasRegistered -= OnRegistered;
            return "";
        }

        // What the listeners saw since the last call.
        public static string TakeLog()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }
}
