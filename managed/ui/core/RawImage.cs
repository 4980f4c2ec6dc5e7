using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // Draws any texture as one quad over its rect, showing the part of it that the UV rectangle
    // selects (a rectangle past 0..1 repeats a repeating texture).
    [AddComponentMenu("UI/Raw Image", 12)]
    public class RawImage : MaskableGraphic
    {
        [FormerlySerializedAs("m_Tex")]
        [SerializeField] Texture m_Texture;
        [SerializeField] Rect m_UVRect = new Rect(0f, 0f, 1f, 1f);

        protected RawImage()
        {
            legacyMeshPath = false;
        }

        // The texture, else the material's main texture, else the shared white texture.
        public override Texture mainTexture
        {
            get
            {
                if (m_Texture == null)
                {
                    if (material != null && material.mainTexture != null)
                        return material.mainTexture;
                    return sharedWhiteTexture;
                }
                return m_Texture;
            }
        }

        public Texture texture
        {
            get { return m_Texture; }
            set
            {
                if (m_Texture == value)
                    return;
                m_Texture = value;
                MarkVerticesDirty();
                MarkMaterialDirty();
            }
        }

        public Rect uvRect
        {
            get { return m_UVRect; }
            set
            {
                if (m_UVRect == value)
                    return;
                m_UVRect = value;
                MarkVerticesDirty();
            }
        }

        // The size of the shown part of the texture, in texels; no dirtying here, the rect change
        // itself marks the graphic.
        public override void ApplyNativeSize()
        {
            Texture tex = mainTexture;
            if (tex == null)
                return;
            int w = Mathf.RoundToInt(tex.width * uvRect.width);
            int h = Mathf.RoundToInt(tex.height * uvRect.height);
            rectTransform.anchorMax = rectTransform.anchorMin;
            rectTransform.sizeDelta = new Vector2(w, h);
        }

        protected override void OnPopulateMesh(VertexHelper vh)
        {
            Texture tex = mainTexture;
            vh.Clear();
            if (tex == null)
                return;
            Rect r = PixelAdjustedRect();
            Vector4 v = new Vector4(r.x, r.y, r.x + r.width, r.y + r.height);
            float scaleX = tex.width * tex.texelSize.x;
            float scaleY = tex.height * tex.texelSize.y;
            Color32 color32 = color;
            vh.AddVertex(new Vector3(v.x, v.y), color32, new Vector2(m_UVRect.xMin * scaleX, m_UVRect.yMin * scaleY));
            vh.AddVertex(new Vector3(v.x, v.w), color32, new Vector2(m_UVRect.xMin * scaleX, m_UVRect.yMax * scaleY));
            vh.AddVertex(new Vector3(v.z, v.w), color32, new Vector2(m_UVRect.xMax * scaleX, m_UVRect.yMax * scaleY));
            vh.AddVertex(new Vector3(v.z, v.y), color32, new Vector2(m_UVRect.xMax * scaleX, m_UVRect.yMin * scaleY));
            vh.AddTriangle(0, 1, 2);
            vh.AddTriangle(2, 3, 0);
        }

        protected override void OnDidApplyAnimationProperties()
        {
            MarkMaterialDirty();
            MarkVerticesDirty();
        }
    }
}
