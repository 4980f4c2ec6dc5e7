using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Decides the scale factor and the reference pixels per unit of the root canvas on its object,
    // every frame, and writes them to the canvas only when they change. On a nested canvas it does
    // nothing.
    [AddComponentMenu("Layout/Canvas Scaler")]
    [RequireComponent(typeof(Canvas))]
    public class CanvasScaler : UIBehaviour
    {
        public enum ScaleMode
        {
            ConstantPixelSize = 0,
            ScaleWithScreenSize = 1,
            ConstantPhysicalSize = 2
        }

        public enum ScreenMatchMode
        {
            MatchWidthOrHeight = 0,
            Expand = 1,
            Shrink = 2
        }

        public enum PhysicalUnit
        {
            Centimeters = 0,
            Millimeters = 1,
            Inches = 2,
            Points = 3,
            Picas = 4
        }

        const float kDefaultReferencePixelsPerUnit = 100;

        [SerializeField] protected ScaleMode m_ScaleMode = ScaleMode.ConstantPixelSize;
        [SerializeField] protected float m_ReferencePixelsPerUnit = kDefaultReferencePixelsPerUnit;
        [SerializeField] protected float m_ScaleFactor = 1;
        [SerializeField] protected Vector2 m_ReferenceResolution = new Vector2(800, 600);
        [SerializeField] protected ScreenMatchMode m_ScreenMatchMode = ScreenMatchMode.MatchWidthOrHeight;
        [SerializeField] protected float m_MatchWidthOrHeight = 0;
        [SerializeField] protected PhysicalUnit m_PhysicalUnit = PhysicalUnit.Points;
        [SerializeField] protected float m_FallbackScreenDpi = 96;
        [SerializeField] protected float m_DefaultSpriteDpi = 96;
        [SerializeField] protected float m_DynamicPixelsPerUnit = 1;

        [System.NonSerialized] Canvas m_Canvas;
        [System.NonSerialized] float m_PrevScaleFactor = 1;
        [System.NonSerialized] float m_PrevReferencePixelsPerUnit = kDefaultReferencePixelsPerUnit;

        protected CanvasScaler()
        {
        }

        public ScaleMode scaleMode
        {
            get { return m_ScaleMode; }
            set { m_ScaleMode = value; }
        }

        public float referencePixelsPerUnit
        {
            get { return m_ReferencePixelsPerUnit; }
            set { m_ReferencePixelsPerUnit = value; }
        }

        // At least 0.01.
        public float scaleFactor
        {
            get { return m_ScaleFactor; }
            set { m_ScaleFactor = System.Math.Max(0.01f, value); }
        }

        // A component within 0.00001 of zero is moved off zero to 0.00001 with its sign (+ for 0),
        // so the ratios to the screen stay finite.
        public Vector2 referenceResolution
        {
            get { return m_ReferenceResolution; }
            set
            {
                m_ReferenceResolution = value;
                for (int axis = 0; axis < 2; axis++)
                {
                    float x = m_ReferenceResolution[axis];
                    if (x > -0.00001f && x < 0.00001f)
                        m_ReferenceResolution[axis] = 0.00001f * Mathf.Sign(x);
                }
            }
        }

        public ScreenMatchMode screenMatchMode
        {
            get { return m_ScreenMatchMode; }
            set { m_ScreenMatchMode = value; }
        }

        public float matchWidthOrHeight
        {
            get { return m_MatchWidthOrHeight; }
            set { m_MatchWidthOrHeight = value; }
        }

        public PhysicalUnit physicalUnit
        {
            get { return m_PhysicalUnit; }
            set { m_PhysicalUnit = value; }
        }

        public float fallbackScreenDpi
        {
            get { return m_FallbackScreenDpi; }
            set { m_FallbackScreenDpi = value; }
        }

        // At least 1.
        public float defaultSpriteDpi
        {
            get { return m_DefaultSpriteDpi; }
            set { m_DefaultSpriteDpi = System.Math.Max(1.0f, value); }
        }

        public float dynamicPixelsPerUnit
        {
            get { return m_DynamicPixelsPerUnit; }
            set { m_DynamicPixelsPerUnit = value; }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_Canvas = GetComponent<Canvas>();
            ApplyScaling();
        }

        protected virtual void Update()
        {
            ApplyScaling();
        }

        protected override void OnDisable()
        {
            WriteScaleFactor(1);
            WriteReferencePixelsPerUnit(kDefaultReferencePixelsPerUnit);
            base.OnDisable();
        }

        protected virtual void ApplyScaling()
        {
            if (m_Canvas == null || !m_Canvas.isRootCanvas)
                return;
            if (m_Canvas.renderMode == RenderMode.WorldSpace)
            {
                ApplyWorldSpace();
                return;
            }
            switch (m_ScaleMode)
            {
                case ScaleMode.ConstantPixelSize:
                    ApplyConstantPixelSize();
                    break;
                case ScaleMode.ScaleWithScreenSize:
                    ApplyScaleWithScreenSize();
                    break;
                case ScaleMode.ConstantPhysicalSize:
                    ApplyConstantPhysicalSize();
                    break;
            }
        }

        protected virtual void ApplyWorldSpace()
        {
            WriteScaleFactor(m_DynamicPixelsPerUnit);
            WriteReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
        }

        protected virtual void ApplyConstantPixelSize()
        {
            WriteScaleFactor(m_ScaleFactor);
            WriteReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
        }

        // Matching in log space: a screen twice as wide and half as high as the reference comes
        // out at exactly 1 at match 0.5.
        protected virtual void ApplyScaleWithScreenSize()
        {
            Vector2 screenSize = new Vector2(Screen.width, Screen.height);
            int display = m_Canvas.targetDisplay;
            if (display > 0 && display < Display.displays.Length)
            {
                Display target = Display.displays[display];
                screenSize = new Vector2(target.renderingWidth, target.renderingHeight);
            }
            float scale = 0;
            switch (m_ScreenMatchMode)
            {
                case ScreenMatchMode.MatchWidthOrHeight:
                    float logWidth = Mathf.Log(screenSize.x / m_ReferenceResolution.x, 2);
                    float logHeight = Mathf.Log(screenSize.y / m_ReferenceResolution.y, 2);
                    scale = Mathf.Pow(2, Mathf.Lerp(logWidth, logHeight, m_MatchWidthOrHeight));
                    break;
                case ScreenMatchMode.Expand:
                    scale = Mathf.Min(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
                    break;
                case ScreenMatchMode.Shrink:
                    scale = System.Math.Max(screenSize.x / m_ReferenceResolution.x, screenSize.y / m_ReferenceResolution.y);
                    break;
            }
            WriteScaleFactor(scale);
            WriteReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
        }

        // A screen that reports no DPI (exactly 0) is taken at the fallback DPI.
        protected virtual void ApplyConstantPhysicalSize()
        {
            float dpi = Screen.dpi;
            if (dpi == 0)
                dpi = m_FallbackScreenDpi;
            float unitsPerInch = UnitsPerInch(m_PhysicalUnit);
            WriteScaleFactor(dpi / unitsPerInch);
            WriteReferencePixelsPerUnit(unitsPerInch * m_ReferencePixelsPerUnit / m_DefaultSpriteDpi);
        }

        static float UnitsPerInch(PhysicalUnit unit)
        {
            switch (unit)
            {
                case PhysicalUnit.Centimeters: return 2.54f;
                case PhysicalUnit.Millimeters: return 25.4f;
                case PhysicalUnit.Inches: return 1;
                case PhysicalUnit.Points: return 72;
                case PhysicalUnit.Picas: return 6;
                default: return 1;
            }
        }

        // A changed scale factor makes the canvas rebuild, so an unchanged one is not written.
        protected void WriteScaleFactor(float scaleFactor)
        {
            if (scaleFactor == m_PrevScaleFactor)
                return;
            m_Canvas.scaleFactor = scaleFactor;
            m_PrevScaleFactor = scaleFactor;
        }

        protected void WriteReferencePixelsPerUnit(float referencePixelsPerUnit)
        {
            if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit)
                return;
            m_Canvas.referencePixelsPerUnit = referencePixelsPerUnit;
            m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
        }
    }
}
