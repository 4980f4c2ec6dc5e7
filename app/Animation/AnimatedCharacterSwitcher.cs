using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;
using VuzadTweenKit;

namespace PictureBook
{
    // An animated character in the user interface: an animator plays sprite animations on a
    // hidden sprite renderer, and each frame the renderer's sprite is copied into a UI image. The
    // character pops out of a point to its anchor and back in with the tween kit.
    public class AnimatedCharacterSwitcher : MonoBehaviour
    {
        public const string KindA = "Wave";
        public const string KindB = "Point";
        public const string KindC = "Jump";
        public const string IdleState = "Idle";
        public const string ShelfState = "PointAtShelf";
        public const string ShelfBubblePath = "Characters/ShelfHintBubble";
        public const string ShelfCaption = "Tap the green plus to make a new book!";
        public const string PopInMessage = "The character goes back in.";
        const float kPopDuration = 0.5f;

        public static AnimatedCharacterSwitcher Instance;

        public RuntimeAnimatorController controllerA;
        public RuntimeAnimatorController defaultController;
        public RuntimeAnimatorController controllerB;
        public RuntimeAnimatorController controllerC;
        public ImageGraphic characterImage;
        public SpriteRenderer spriteRenderer;
        public Animator animator;
        public bool playing;
        public GameObject characterObject;
        public ImageGraphic bubbleImage;
        public Text caption;
        public string stateName;
        public Component anchor;
        public Vector3 point;
        public Vector3 anchorPosition;

        void Awake()
        {
            if (!Instance)
                Instance = this;
            spriteRenderer = gameObject.AddComponent<SpriteRenderer>();
            spriteRenderer.enabled = false;
            animator = gameObject.AddComponent<Animator>();
            animator.runtimeAnimatorController = controllerA;
        }

        void Update()
        {
            MirrorSprite();
        }

        public void MirrorSprite()
        {
            if (playing && animator.runtimeAnimatorController != null)
                characterImage.sprite = spriteRenderer.sprite;
        }

        public void PlayFromPoint(string characterName, string kind, float x, float y, float z)
        {
            animator.runtimeAnimatorController = ControllerFor(kind);
            ShowCharacter();
            characterImage.enabled = true;
            playing = true;
            // On the shelf the character points at it, with the shelf's own bubble.
            if (BookShelf.Instance != null)
            {
                if (characterName == BookShelf.HintCharacter)
                    bubbleImage.sprite = Resources.Load(ShelfBubblePath, typeof(Sprite)) as Sprite;
                stateName = ShelfState;
            }
            bubbleImage.gameObject.SetActive(true);
            StartCoroutine(PopOut(new Vector3(x, y, z)));
            animator.Play(stateName, -1, float.NegativeInfinity);
        }

        public void PlayIdle(string characterName)
        {
            ShowCharacter();
            bubbleImage.gameObject.SetActive(false);
            characterImage.enabled = true;
            playing = true;
            animator.Play(IdleState, -1, float.NegativeInfinity);
        }

        public void ShowCaption()
        {
            if (BookShelf.Instance != null)
                caption.text = ShelfCaption;
            bubbleImage.gameObject.SetActive(true);
        }

        // Back into the point after the capture's shared two-second wait.
        public void PopInLater()
        {
            print(PopInMessage);
            StartCoroutine(PopInAfterWait());
        }

        public void Hide()
        {
            if (characterObject != null && characterObject.activeInHierarchy)
                characterObject.SetActive(false);
        }

        RuntimeAnimatorController ControllerFor(string kind)
        {
            if (kind == KindA)
                return controllerA;
            if (kind == KindB)
                return controllerB;
            if (kind == KindC)
                return controllerC;
            return defaultController;
        }

        void ShowCharacter()
        {
            if (!characterObject.activeInHierarchy)
                characterObject.SetActive(true);
        }

        // At the point at once, flat and tiny; after a tenth of a second it grows to full size
        // while it moves to its anchor.
        IEnumerator PopOut(Vector3 from)
        {
            point = from;
            anchorPosition = anchor.transform.position;
            Transform character = characterObject.transform;
            character.localScale = new Vector3(0.01f, 0.01f, 0.0f);
            character.position = from;
            yield return new WaitForSeconds(0.1f);
            Tweens.NewSequence().Append(Tweens.Scale(character, 1.0f, kPopDuration)).Join(Tweens.Move(character, anchorPosition, kPopDuration, false)).Play();
        }

        IEnumerator PopInAfterWait()
        {
            yield return PageSnapshotCapture.Instance.twoSeconds;
            StartCoroutine(PopIn());
        }

        IEnumerator PopIn()
        {
            yield return new WaitForSeconds(0.1f);
            Transform character = characterObject.transform;
            Tweens.NewSequence().Append(Tweens.Scale(character, 0.01f, kPopDuration)).Join(Tweens.Move(character, point, kPopDuration, false)).Play().OnComplete(Hide);
        }
    }
}
