using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // A tool of the drawing screen's tool bar and the settings the drawing board reads from it.
    // Its selection pop comes with the tween kit.
    public class ToolButton : MonoBehaviour
    {
        public bool iconFlag = false;
        public bool ownItemFlag = false;
        public bool dripFlag = false;
        public bool itemFlag = true;
        public Material strokeMaterial;
        public Vector2 cellSize = new Vector2(90.0f, 115.0f);
        public Vector2 spacing = new Vector2(0.0f, 10.0f);
        public float itemAngle = 135.0f;
        public List<Transform> items = new List<Transform>();
    }
}
