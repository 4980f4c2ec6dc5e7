using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Scripts whose engine calls go through the engine modules: image effects on cameras, the
    // render manager's render-object calls, GUI calls, the audio filter and collision messages.
    public class ModuleScript : MonoBehaviour
    {
        void Start()
        {
            LifeLog.Add("Start");
        }

        [ImageEffectOpaque, ImageEffectTransformsToLDR]
        void OnRenderImage(object source, object destination)
        {
            LifeLog.Add("OnRenderImage " + NameOf(source) + " " + NameOf(destination));
        }

        void OnRenderObject()
        {
            LifeLog.Add("OnRenderObject");
        }

        void OnGUI()
        {
            LifeLog.Add("OnGUI");
        }

        void OnAudioFilterRead(float[] data, int channels)
        {
        }

        void OnCollisionEnter(object collision)
        {
            LifeLog.Add("OnCollisionEnter " + collision);
        }

        void OnModuleCollision2D(object collision)
        {
            LifeLog.Add("OnModuleCollision2D " + collision);
        }

        static string NameOf(object texture)
        {
            return texture == null ? "null" : texture.GetType().Name;
        }
    }

    public class AfterScaleEffectScript : MonoBehaviour
    {
        [ImageEffectAfterScale, ImageEffectUsesCommandBuffer]
        void OnRenderImage(object source, object destination)
        {
        }
    }

    // An image filter over the render textures the camera hands it.
    public class RenderTextureEffectScript : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            LifeLog.Add("OnRenderImage " + Describe(source) + " " + Describe(destination));
        }

        internal static string Describe(RenderTexture texture)
        {
            return texture == null ? "null" : texture.GetType().Name;
        }
    }

    // Image filters of both stages over the camera's render textures.
    public class OpaqueStageEffectScript : MonoBehaviour
    {
        [ImageEffectOpaque]
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            LifeLog.Add("opaque " + Named(source) + " " + Named(destination));
        }

        // The texture's name, so that the test sees which texture each stage got.
        internal static string Named(RenderTexture texture)
        {
            return texture == null ? "null" : texture.name;
        }
    }

    public class FinalStageEffectScript : MonoBehaviour
    {
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            LifeLog.Add("final " + OpaqueStageEffectScript.Named(source) + " " + OpaqueStageEffectScript.Named(destination));
        }
    }

    public class PlainEffectScript : MonoBehaviour
    {
        void OnRenderImage(object source, object destination)
        {
        }
    }

    // Both stage attributes: the opaque stage wins.
    public class OpaqueAfterScaleEffectScript : MonoBehaviour
    {
        [ImageEffectAfterScale, ImageEffectOpaque]
        void OnRenderImage(object source, object destination)
        {
        }
    }

    // Made a state-machine behaviour by the test's animation-module hook: the engine calls only
    // its own awake and enable.
    public class StateMachineScript : MonoBehaviour
    {
        void Awake()
        {
            LifeLog.Add("Awake");
        }

        void OnEnable()
        {
            LifeLog.Add("OnEnable");
        }

        void Update()
        {
            LifeLog.Add("Update");
        }

        void OnRenderImage(object source, object destination)
        {
            LifeLog.Add("OnRenderImage");
        }

        void OnCollisionEnter(object collision)
        {
            LifeLog.Add("OnCollisionEnter");
        }
    }
}
