using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // Two white squares over black: the mover, green at (-1.5, -3) until its tweens start, and the
    // starter's square at the centre, which a FirstTweenStarter moves up and down. On its tenth
    // frame the probe makes the mover red and launches a linear move to (1.5, -3) and a linear colour
    // tween to blue, both over one second. It notes the frame of the launch and of the first frame
    // step, and on every frame the starter square's height, so that the test can read both
    // squares in the dumped frames.
    public class TweenCubesProbe : MonoBehaviour
    {
        public SpriteRenderer mover;
        public SpriteRenderer starter;

        int m_Frames;
        int m_LaunchFrame;
        bool m_Stepped;

        void Awake()
        {
            Application.targetFrameRate = 60;
        }

        static Sprite WhiteSquare()
        {
            Texture2D texture = new Texture2D(16, 16);
            Color[] white = new Color[16 * 16];
            for (int i = 0; i < white.Length; ++i)
                white[i] = Color.white;
            texture.SetPixels(white);
            texture.Apply();
            return Sprite.Create(texture, new Rect(0, 0, 16, 16), new Vector2(0.5f, 0.5f), 16.0f);
        }

        void Start()
        {
            mover.sprite = WhiteSquare();
            starter.sprite = WhiteSquare();
            mover.material.color = new Color(0, 1, 0, 1);
        }

        void Update()
        {
            if (++m_Frames != 10)
                return;
            m_LaunchFrame = Time.frameCount;
            mover.material.color = Color.red;
            HashtableTweenEngine.MoveTo(mover.gameObject, TweenArguments.BuildArguments(TweenKeys.Position, new Vector3(1.5f, -3, 0), TweenKeys.Duration, 1.0f,
                                                                                        TweenKeys.Easing, EasingKind.Linear, TweenKeys.OnUpdate, "Stepped",
                                                                                        TweenKeys.CallbackTarget(TweenKeys.OnUpdate), gameObject,
                                                                                        TweenKeys.CallbackParams(TweenKeys.OnUpdate), ""));
            HashtableTweenEngine.ColourTo(mover.gameObject, Color.blue, 1.0f);
        }

        void LateUpdate()
        {
            Note("starter frame " + Time.frameCount + " y " + Text(starter.transform.position.y));
        }

        void Stepped(object ignored)
        {
            if (m_Stepped)
                return;
            m_Stepped = true;
            Note("cubes tween launch " + m_LaunchFrame + " first-step " + Time.frameCount);
        }
    }
}
