using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadTweenKit;

namespace PictureBook
{
    // A tool of the drawing screen's tool bar and the settings the drawing board reads from it.
    // Selecting the tool pops the button up and larger with an overshooting ease; releasing it
    // settles the button back at its rest pose.
    public class ToolButton : MonoBehaviour
    {
        const float kPopDuration = 0.5f;

        public bool iconFlag = false;
        public bool ownItemFlag = false;
        public bool dripFlag = false;
        public bool itemFlag = true;
        public Material strokeMaterial;
        public Vector2 cellSize = new Vector2(90.0f, 115.0f);
        public Vector2 spacing = new Vector2(0.0f, 10.0f);
        public float itemAngle = 135.0f;
        public List<Transform> items = new List<Transform>();
        public Vector3 raiseOffset;
        public Vector3 scaleIncrement;
        public Vector3 raisedPosition;
        public Vector3 enlargedScale;
        public Vector3 restPosition;
        public Vector3 restScale;

        void Start()
        {
            CaptureRestPose();
        }

        public void CaptureRestPose()
        {
            raiseOffset = new Vector3(0.0f, 5.0f, 0.0f);
            scaleIncrement = Vector3.one * 1.0f;
            restPosition = transform.localPosition;
            restScale = transform.localScale;
            raisedPosition = restPosition + raiseOffset;
            enlargedScale = restScale + scaleIncrement;
        }

        // Running tweens are not stopped: the last one started on a property sets its end value.
        public void Select()
        {
            SetInteractable(false);
            Tweens.LocalMove(transform, raisedPosition, kPopDuration).SetEase(Ease.OutBack);
            Tweens.Scale(transform, enlargedScale, kPopDuration).SetEase(Ease.OutBack);
        }

        // Releasing the eraser gives the board back the item selected before it.
        public void Deselect()
        {
            SetInteractable(true);
            Tweens.LocalMove(transform, restPosition, kPopDuration).SetEase(Ease.OutBack);
            Tweens.Scale(transform, restScale, kPopDuration).SetEase(Ease.OutBack);
            if (name.Contains(PaletteController.ExcludedToolKeyword))
            {
                DrawingBoard board = DrawingBoard.Instance;
                board.selectedItem = board.previousItem;
            }
        }

        public void SetGraphicColor(Component component, Color colour)
        {
            component.GetComponent<Graphic>().color = colour;
        }

        void SetInteractable(bool interactable)
        {
            Button button = GetComponent<Button>();
            if (button != null)
                button.interactable = interactable;
        }
    }
}
