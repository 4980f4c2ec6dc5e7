using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // One brush stroke: a line renderer on its own object that shows every accepted point,
    // smoothed through a Bezier path or raw, and drips of paint that run down from it.
    public class BrushStrokeDrawer : MonoBehaviour
    {
        // The shader of the material a stroke makes for itself when none is given.
        public const string StrokeShaderName = "Vuzad/BrushStroke";
        public const string DripName = "Drip";
        const string kMissingShaderText = "The brush stroke's shader is not loaded: ";
        const float kFitScale = 0.2f;
        const float kDripInterval = 0.25f;

        public Material material;
        public Color color = new Color(0.0f, 0.0f, 1.0f, 1.0f);
        public LineRenderer line;
        public float startWidth = 0.2f;
        public float endWidth = 0.2f;
        public float minPointDistance = 0.05f;
        public float pointZ = 0.0f;
        public int sortingOrder = 0;
        public bool smoothing = true;
        public bool drips = false;
        public List<Vector3> points = new List<Vector3>();
        public float lastDripTime;

        // The engine's creation entry: runs inside the creator's cloning, before it configures
        // the stroke.
        void Awake()
        {
            OnCreate();
        }

        public void OnCreate()
        {
            lastDripTime = Time.time;
            SetUpLine();
        }

        public void SetUpLine()
        {
            if (material == null)
            {
                // Without the shader (not in the build's data) the line keeps no material of its
                // own: reported, and the stroke still takes its points.
                Shader shader = Shader.Find(StrokeShaderName);
                if (shader != null)
                    material = new Material(shader);
                else
                    Debug.LogError(kMissingShaderText + StrokeShaderName);
            }
            points = new List<Vector3>();
            line = GetComponent<LineRenderer>();
            if (line != null)
            {
                line.material = material;
                line.SetWidth(startWidth, endWidth);
            }
            SetColor(color);
        }

        public void SetColor(Color value)
        {
            if (line != null)
                line.SetColors(value, value);
            color = value;
        }

        public void SetMaterial(Material value)
        {
            material = value;
            if (line != null)
                line.material = value;
        }

        public void SetWidth(float start, float end)
        {
            if (line != null)
                line.SetWidth(start, end);
            startWidth = start;
            endWidth = end;
        }

        public void SetSortingOrder(int order)
        {
            if (line != null)
                line.sortingOrder = order;
            sortingOrder = order;
        }

        // The first two points are always kept; later ones only at minPointDistance or more from
        // the last kept point. Every kept point rebuilds the whole line.
        public void AddPoint(float x, float y)
        {
            if (line == null)
                return;
            Vector3 point = new Vector3(x, y, pointZ);
            if (points.Count >= 2 && Vector3.Distance(point, points[points.Count - 1]) < minPointDistance)
                return;
            points.Add(point);
            if (drips && Time.time - lastDripTime >= kDripInterval)
            {
                lastDripTime = Time.time;
                SpawnDrip(x, y, pointZ);
            }
            DrawingDemonstration demonstration = DrawingDemonstration.Instance;
            bool demonstrating = demonstration != null && demonstration.demoRunning;
            if (smoothing && !demonstrating)
                RedrawSmoothed();
            else
                ApplyPositions(points);
        }

        public void AddPoint(float x, float y, float ignoredZ)
        {
            AddPoint(x, y);
        }

        // A drip of the drawing board's template under this stroke, falling 0.2 to 1.3 below the
        // point; without a board, a template or a drip behaviour on it, nothing runs.
        public void SpawnDrip(float x, float y, float z)
        {
            DrawingBoard board = DrawingBoard.Instance;
            GameObject template = board != null ? board.dripPrefab : null;
            if (template == null)
                return;
            GameObject clone = Object.Instantiate(template, Vector3.zero, Quaternion.identity);
            clone.name = DripName;
            clone.transform.SetParent(transform, true);
            PaintDrip drip = clone.GetComponent<PaintDrip>();
            if (drip == null)
                return;
            float fall = Random.Range(0.2f, 1.3f);
            drip.BeginFrom(material, color, sortingOrder, startWidth, new Vector3(x, y, z), new Vector3(x, y - fall, z));
        }

        public void RedrawSmoothed()
        {
            BezierPath path = new BezierPath();
            path.FitThroughPoints(points, kFitScale);
            ApplyPositions(path.SampleSliding());
        }

        public void ApplyPositions(List<Vector3> positions)
        {
            line.positionCount = positions.Count;
            for (int i = 0; i < positions.Count; ++i)
                line.SetPosition(i, positions[i]);
        }
    }
}
