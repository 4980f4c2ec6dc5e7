using VuzadEngine;

namespace VuzadSamples
{
    public enum WorkResolution
    {
        Quarter = 0,
        Half = 1,
    }

    public enum BlurPassPair
    {
        FirstPair = 0,
        SecondPair = 1,
    }

    // Renders a downsampled, repeatedly blurred copy of the camera image and composites it over
    // the image. The effect shader's passes: 0 composite, 1 downsample, 2 and 3 the first blur
    // pair, 4 and 5 the second; its vector parameter is (blur offset, 0, parameterZ, parameterW)
    // and its texture parameter the blurred copy.
    public class BlurCompositeEffect : ImageEffectBase
    {
        internal const string kParameter = "_Parameter";
        internal const string kBlurred = "_Blurred";

        public float parameterZ = 0.25f;
        public float parameterW = 0.75f;
        public float blurSize = 1.0f;
        public WorkResolution workResolution = WorkResolution.Quarter;
        public int blurIterations = 1;
        public BlurPassPair blurPassPair = BlurPassPair.FirstPair;
        public Shader effectShader;
        internal Material m_EffectMaterial;

        public override bool CheckResources()
        {
            CheckSupport(false);
            m_EffectMaterial = CreateEffectMaterial(effectShader, m_EffectMaterial);
            if (!m_IsSupported)
                ReportAutoDisable();
            // Without a shader there is no material: the frame is copied, as when unsupported.
            return m_IsSupported && m_EffectMaterial != null;
        }

        internal void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            if (!CheckResources())
            {
                Graphics.Blit(source, destination);
                return;
            }
            int divider = workResolution == WorkResolution.Quarter ? 4 : 2;
            float widthScale = workResolution == WorkResolution.Quarter ? 0.5f : 1.0f;
            m_EffectMaterial.SetVector(kParameter, new Vector4(blurSize * widthScale, 0.0f, parameterZ, parameterW));
            source.filterMode = FilterMode.Bilinear;
            int width = source.width / divider;
            int height = source.height / divider;
            RenderTexture work = Temporary(width, height, source.format);
            BlitPass(source, work, 1);
            int firstPass = blurPassPair == BlurPassPair.FirstPair ? 2 : 4;
            for (int i = 0; i < blurIterations; ++i)
            {
                m_EffectMaterial.SetVector(kParameter, new Vector4(blurSize * widthScale + i, 0.0f, parameterZ, parameterW));
                RenderTexture across = Temporary(width, height, source.format);
                BlitPass(work, across, firstPass);
                RenderTexture.ReleaseTemporary(work);
                work = Temporary(width, height, source.format);
                BlitPass(across, work, firstPass + 1);
                RenderTexture.ReleaseTemporary(across);
            }
            m_EffectMaterial.SetTexture(kBlurred, work);
            BlitPass(source, destination, 0);
            RenderTexture.ReleaseTemporary(work);
        }

        // One pass of the effect material from one texture into another.
        internal virtual void BlitPass(Texture source, RenderTexture destination, int pass)
        {
            Graphics.Blit(source, destination, m_EffectMaterial, pass);
        }

        static RenderTexture Temporary(int width, int height, RenderTextureFormat format)
        {
            RenderTexture texture = RenderTexture.GetTemporary(width, height, 0, format);
            texture.filterMode = FilterMode.Bilinear;
            return texture;
        }

        void OnDisable()
        {
            if (m_EffectMaterial != null)
                DestroyImmediate(m_EffectMaterial);
        }
    }
}
