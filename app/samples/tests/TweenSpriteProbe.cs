using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // A white sprite, green until the tween starts: on its tenth frame the probe makes the sprite's
    // material red and launches a linear colour tween to blue over one second. It notes the frame
    // of the launch and of the tween's first frame step, so that the test can find the frame drawn
    // half a second into the pass.
    public class TweenSpriteProbe : MonoBehaviour
    {
        public SpriteRenderer sprite;

        int m_Frames;
        int m_LaunchFrame;
        bool m_Stepped;

        void Awake()
        {
            Application.targetFrameRate = 60;
        }

        void Start()
        {
            sprite.sprite = FixtureSprites.White(2.0f);
            sprite.materials[0].SetColor("_Color", new Color(0.0f, 1.0f, 0.0f, 1.0f));
        }

        void Update()
        {
            if (++m_Frames != 10)
                return;
            m_LaunchFrame = Time.frameCount;
            sprite.materials[0].SetColor("_Color", Color.red);
            TweenArguments table = TweenArguments.CleanArguments(TweenArguments.BuildArguments(
                TweenKeys.Kind, TweenKind.Colour, TweenKeys.Method, TweenMethod.To, TweenKeys.Colour, Color.blue, TweenKeys.Duration, 1.0f,
                TweenKeys.Easing, "linear", TweenKeys.OnUpdate, "Stepped", TweenKeys.CallbackTarget(TweenKeys.OnUpdate), gameObject,
                TweenKeys.CallbackParams(TweenKeys.OnUpdate), "", TweenKeys.OnComplete, "Ended", TweenKeys.CallbackTarget(TweenKeys.OnComplete), gameObject,
                TweenKeys.CallbackParams(TweenKeys.OnComplete), ""));
            HashtableTweenEngine.LaunchTween(sprite.gameObject, table);
        }

        void Stepped(object ignored)
        {
            if (m_Stepped)
                return;
            m_Stepped = true;
            Note("sprite tween launch " + m_LaunchFrame + " first-step " + Time.frameCount);
        }

        void Ended(object ignored)
        {
            Note("sprite tween ended " + Time.frameCount + " colour " + sprite.materials[0].GetColor("_Color"));
        }
    }
}
