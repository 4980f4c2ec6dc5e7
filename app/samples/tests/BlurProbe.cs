using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // A sharp white square, four units wide, drawn without the effect for its first thirty frames;
    // then the probe turns the camera's blur-composite effect on and notes the frame.
    public class BlurProbe : MonoBehaviour
    {
        public SpriteRenderer sprite;
        public BlurCompositeEffect effect;

        int m_Frames;

        void Awake()
        {
            Application.targetFrameRate = 60;
        }

        void Start()
        {
            sprite.sprite = FixtureSprites.White(4.0f);
        }

        void Update()
        {
            if (++m_Frames != 30)
                return;
            effect.enabled = true;
            Note("blur on " + Time.frameCount);
        }
    }
}
