using System;
using System.Collections.Generic;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The base of components that change their graphic's mesh after it is generated.
    public abstract class BaseMeshEffect : UIBehaviour, IMeshModifier
    {
        [NonSerialized] Graphic m_Graphic;

        protected Graphic graphic
        {
            get
            {
                if (m_Graphic == null)
                    m_Graphic = GetComponent<Graphic>();
                return m_Graphic;
            }
        }

        protected void MarkGraphicVerticesDirty()
        {
            if (graphic != null)
                graphic.MarkVerticesDirty();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            MarkGraphicVerticesDirty();
        }

        protected override void OnDisable()
        {
            MarkGraphicVerticesDirty();
            base.OnDisable();
        }

        protected override void OnDidApplyAnimationProperties()
        {
            MarkGraphicVerticesDirty();
            base.OnDidApplyAnimationProperties();
        }

        [Obsolete("use IMeshModifier.ModifyMesh (VertexHelper verts) instead", false)]
        public virtual void ModifyMesh(Mesh mesh)
        {
            using (VertexHelper vh = new VertexHelper(mesh))
            {
                ModifyMesh(vh);
                vh.FillMesh(mesh);
            }
        }

        public abstract void ModifyMesh(VertexHelper vh);
    }

    // A copy of the graphic's triangles drawn under them, offset and tinted.
    [AddComponentMenu("UI/Effects/Shadow", 14)]
    public class Shadow : BaseMeshEffect
    {
        const float kMaxEffectDistance = 600f;

        [SerializeField] Color m_EffectColor = new Color(0f, 0f, 0f, 0.5f);
        [SerializeField] Vector2 m_EffectDistance = new Vector2(1f, -1f);
        [SerializeField] bool m_UseGraphicAlpha = true;

        protected Shadow()
        {
        }

        public Color shadowColor
        {
            get { return m_EffectColor; }
            set
            {
                m_EffectColor = value;
                MarkGraphicVerticesDirty();
            }
        }

        public Vector2 shadowOffset
        {
            get { return m_EffectDistance; }
            set
            {
                value.x = Mathf.Clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
                value.y = Mathf.Clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
                if (m_EffectDistance == value)
                    return;
                m_EffectDistance = value;
                MarkGraphicVerticesDirty();
            }
        }

        public bool scaleByGraphicAlpha
        {
            get { return m_UseGraphicAlpha; }
            set
            {
                m_UseGraphicAlpha = value;
                MarkGraphicVerticesDirty();
            }
        }

        // Positions start .. end - 1 become the offset, tinted copies; the untouched vertices are
        // appended at the end.
        protected void AppendShadowCopies(List<UIVertex> verts, Color32 color, int start, int end, float x, float y)
        {
            int neededCapacity = verts.Count + end - start;
            if (verts.Capacity < neededCapacity)
                verts.Capacity = neededCapacity;
            for (int i = start; i < end; ++i)
            {
                UIVertex vt = verts[i];
                verts.Add(vt);
                Vector3 v = vt.position;
                v.x += x;
                v.y += y;
                vt.position = v;
                Color32 newColor = color;
                if (m_UseGraphicAlpha)
                    newColor.a = (byte)((newColor.a * verts[i].color.a) / 255);
                vt.color = newColor;
                verts[i] = vt;
            }
        }

        [Obsolete("Use AppendShadowCopies instead.", false)]
        protected void AddShadowCopies(List<UIVertex> verts, Color32 color, int start, int end, float x, float y)
        {
            AppendShadowCopies(verts, color, start, end, x, y);
        }

        public override void ModifyMesh(VertexHelper vh)
        {
            if (!IsActive())
                return;
            List<UIVertex> verts = ListPool<UIVertex>.Get();
            vh.GetTriangleStream(verts);
            AppendCopies(verts);
            vh.Clear();
            vh.AddTriangleStream(verts);
            ListPool<UIVertex>.Release(verts);
        }

        // One copy of the triangle stream, drawn first.
        protected virtual void AppendCopies(List<UIVertex> verts)
        {
            AppendShadowCopies(verts, shadowColor, 0, verts.Count, shadowOffset.x, shadowOffset.y);
        }
    }

    // Four shadows, one per diagonal, drawn under the graphic.
    [AddComponentMenu("UI/Effects/Outline", 15)]
    public class Outline : Shadow
    {
        protected Outline()
        {
        }

        // Four copies, in the order (+x, +y), (+x, -y), (-x, +y), (-x, -y), each pass working on the
        // originals that the previous one moved to the end.
        protected override void AppendCopies(List<UIVertex> verts)
        {
            int n = verts.Count;
            int neededCapacity = n * 5;
            if (verts.Capacity < neededCapacity)
                verts.Capacity = neededCapacity;
            Vector2 d = shadowOffset;
            AppendShadowCopies(verts, shadowColor, 0, n, d.x, d.y);
            AppendShadowCopies(verts, shadowColor, n, 2 * n, d.x, -d.y);
            AppendShadowCopies(verts, shadowColor, 2 * n, 3 * n, -d.x, d.y);
            AppendShadowCopies(verts, shadowColor, 3 * n, 4 * n, -d.x, -d.y);
        }
    }

    // Copies each vertex position into the second texture coordinate, whether enabled or not.
    [AddComponentMenu("UI/Effects/Position As UV1", 16)]
    public class PositionAsUV1 : BaseMeshEffect
    {
        protected PositionAsUV1()
        {
        }

        public override void ModifyMesh(VertexHelper vh)
        {
            UIVertex vert = new UIVertex();
            for (int i = 0; i < vh.vertexCount; i++)
            {
                vh.ReadVertex(ref vert, i);
                vert.uv1 = new Vector2(vert.position.x, vert.position.y);
                vh.WriteVertex(vert, i);
            }
        }
    }
}
