using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // A drip of paint under a stroke: a two-point line whose tip eases towards its target and
    // whose end width thins, every frame once it has begun.
    public class PaintDrip : MonoBehaviour
    {
        public LineRenderer line;
        public bool growing;
        public float startWidth;
        public float endWidth;
        public float targetEndWidth;
        public float widthRate;
        public float growRate;
        public Vector3 start;
        public Vector3 tip;
        public Vector3 target;

        void Awake()
        {
            FindLine();
        }

        void Update()
        {
            Grow();
        }

        public void FindLine()
        {
            if (line == null)
                line = GetComponent<LineRenderer>();
        }

        public LineRenderer GetLine()
        {
            return line;
        }

        public void SetWidths(float width, float target)
        {
            startWidth = width;
            endWidth = width;
            targetEndWidth = target;
        }

        public void SetEnds(Vector3 from, Vector3 to)
        {
            start = from;
            tip = from;
            target = to;
        }

        public List<Vector3> GetEnds()
        {
            return new List<Vector3> { start, target };
        }

        public void SetGrowRate(float rate)
        {
            growRate = rate;
        }

        public void SetWidthRate(float rate)
        {
            widthRate = rate;
        }

        public void SetMaterial(Material material)
        {
            if (line != null)
                line.material = material;
        }

        // The drip's line in the stroke's material, colour and order, starting at from towards to
        // with widths and rates drawn around the base width: 0.2 to 0.7 of it wide, thinning to
        // 0.1 to 0.4 of it, both rates alike from 0.1 to 6.
        public void BeginFrom(Material material, Color color, int sortingOrder, float baseWidth, Vector3 from, Vector3 to)
        {
            line.material = material;
            line.SetColors(color, color);
            line.sortingOrder = sortingOrder;
            float width = Random.Range(baseWidth * 0.2f, baseWidth * 0.7f);
            float thinned = Random.Range(baseWidth * 0.1f, baseWidth * 0.4f);
            float rate = Random.Range(0.1f, 6.0f);
            SetWidths(width, thinned);
            SetWidthRate(rate);
            SetGrowRate(rate);
            SetEnds(from, to);
            Begin();
        }

        public void Begin()
        {
            line.positionCount = 2;
            line.SetPosition(0, start);
            line.SetPosition(1, tip);
            line.SetWidth(startWidth, endWidth);
            growing = true;
        }

        // The tip moves in x and y only; z stays that of the stroke point.
        public void Grow()
        {
            if (!growing)
                return;
            tip.x = Mathf.Lerp(tip.x, target.x, growRate * Time.smoothDeltaTime);
            tip.y = Mathf.Lerp(tip.y, target.y, growRate * Time.smoothDeltaTime);
            line.SetPosition(1, tip);
            endWidth = Mathf.Lerp(endWidth, targetEndWidth, widthRate * Time.smoothDeltaTime);
            line.SetWidth(startWidth, endWidth);
        }
    }
}
