using VuzadEngine;

namespace VuzadSamples
{
    // The base of full-screen camera effects: checks what the device can do, builds the effect's
    // material from its shader, switches the effect off when the shader or the device cannot run
    // it, and draws a one-pixel border with a material.
    public class ImageEffectBase : MonoBehaviour
    {
        // Not saved in the editor or the build, not unloaded when no longer referenced.
        const HideFlags kRuntimeOnly = (HideFlags)52;
        // The immediate-mode primitive of four vertices a quad.
        const int kQuads = 7;

        internal bool m_HalfFloatTargets = true;
        internal bool m_ComputeLevel;
        internal bool m_IsSupported = true;

        public bool isSupported { get { return m_IsSupported; } }

        protected Material CreateEffectMaterial(Shader shader, Material material)
        {
            return CreateMaterial(shader, material, true);
        }

        // Like the effect material, but an unsupported shader only gives no material.
        protected Material CreatePlainMaterial(Shader shader, Material material)
        {
            return CreateMaterial(shader, material, false);
        }

        // The material reused when it already uses the supported shader, else a new one; none when
        // the shader is missing (the effect turns off) or unsupported (with turnOff the effect is
        // marked not supported and says why).
        Material CreateMaterial(Shader shader, Material material, bool turnOff)
        {
            if (shader == null)
            {
                Debug.Log("No shader is assigned to the image effect " + ToString());
                enabled = false;
                return null;
            }
            if (shader.isSupported && material != null && material.shader == shader)
                return material;
            if (!shader.isSupported)
            {
                if (turnOff)
                {
                    MarkNotSupported();
                    Debug.Log("The shader " + shader.ToString() + " of the image effect " + ToString() + " is not supported on this device; the effect is off.");
                }
                return null;
            }
            return NewMaterial(shader);
        }

        static Material NewMaterial(Shader shader)
        {
            Material material = new Material(shader);
            material.hideFlags = kRuntimeOnly;
            return material;
        }

        protected virtual void OnEnable()
        {
            m_IsSupported = true;
        }

        protected void Start()
        {
            CheckResources();
        }

        public virtual bool CheckResources()
        {
            Debug.LogWarning("The image effect " + ToString() + " does not check its resources; it should override the check.");
            return m_IsSupported;
        }

        public bool CheckSupport()
        {
            return CheckSupport(false);
        }

        public bool CheckSupport(bool needDepth)
        {
            m_IsSupported = true;
            m_HalfFloatTargets = SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.ARGBHalf);
            m_ComputeLevel = SystemInfo.graphicsShaderLevel >= 50 && SystemInfo.supportsComputeShaders;
            if (!needDepth)
                return true;
            if (SystemInfo.SupportsRenderTextureFormat(RenderTextureFormat.Depth))
            {
                Camera camera = GetComponent<Camera>();
                camera.depthTextureMode |= DepthTextureMode.Depth;
                return true;
            }
            MarkNotSupported();
            return false;
        }

        public bool CheckSupport(bool needDepth, bool needHalfFloat)
        {
            if (!CheckSupport(needDepth))
                return false;
            if (needHalfFloat && !m_HalfFloatTargets)
            {
                MarkNotSupported();
                return false;
            }
            return true;
        }

        public bool HasComputeLevel()
        {
            return m_ComputeLevel;
        }

        public void ReportAutoDisable()
        {
            Debug.LogWarning("The image effect " + ToString() + " is switched off: this device cannot run it.");
        }

        public bool CheckShaderAndReport(Shader shader)
        {
            Debug.Log("The image effect " + ToString() + " could not use the shader " + shader.ToString() + "; it checks whether the device supports it.");
            if (!shader.isSupported)
                MarkNotSupported();
            return false;
        }

        public void MarkNotSupported()
        {
            enabled = false;
            m_IsSupported = false;
        }

        // One batch of four one-pixel strips along the edges of the destination for each pass of
        // the material.
        public static void DrawBorder(RenderTexture destination, Material material)
        {
            RenderTexture.active = destination;
            GL.PushMatrix();
            GL.LoadOrtho();
            float pixelX = 1.0f / destination.width;
            float pixelY = 1.0f / destination.height;
            for (int pass = 0; pass < material.passCount; ++pass)
            {
                material.SetPass(pass);
                GL.Begin(kQuads);
                Strip(0.0f, pixelX, 0.0f, 1.0f);
                Strip(1.0f - pixelX, 1.0f, 0.0f, 1.0f);
                Strip(0.0f, 1.0f, 0.0f, pixelY);
                Strip(0.0f, 1.0f, 1.0f - pixelY, 1.0f);
                GL.End();
            }
            GL.PopMatrix();
        }

        // A quad from (x0, y0) to (x1, y1) at depth 0.1, texture coordinates (0, 1), (1, 1),
        // (1, 0), (0, 0) at its four corners in that order.
        static void Strip(float x0, float x1, float y0, float y1)
        {
            const float kDepth = 0.1f;
            GL.TexCoord2(0.0f, 1.0f);
            GL.Vertex3(x0, y0, kDepth);
            GL.TexCoord2(1.0f, 1.0f);
            GL.Vertex3(x1, y0, kDepth);
            GL.TexCoord2(1.0f, 0.0f);
            GL.Vertex3(x1, y1, kDepth);
            GL.TexCoord2(0.0f, 0.0f);
            GL.Vertex3(x0, y1, kDepth);
        }
    }
}
