using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // The two-finger swipe game of the screens that show one of four hint arrows: the hint's name
    // is a prefix and one of the swipe directions; while the game waits and exactly two fingers are
    // down, the pointer's position when a finger goes down starts the swipe and when one lifts
    // ends it; a swipe far enough in the shown hint's direction hides that hint and ends the game.
    public class SwipeHintGame
    {
        public readonly string prefix;
        public readonly List<GameObject> hints;
        public readonly Dictionary<string, GameObject> hintTable = new Dictionary<string, GameObject>();
        public bool swipeEnabled;
        public bool swipeDone;
        public string shownHint;
        public Vector3 swipeStart;
        public Vector3 swipeEnd;

        public SwipeHintGame(string hintPrefix, List<GameObject> gameHints)
        {
            prefix = hintPrefix;
            hints = gameHints;
        }

        // Every hint under its name; two of one name raise the dictionary's duplicate-key error.
        public void FillTable()
        {
            foreach (GameObject hint in hints)
                hintTable.Add(hint.name, hint);
        }

        // Shows one of the first four hints at random (repeats allowed) and waits for its swipe.
        public void ShowRandomHint(string screen)
        {
            swipeEnabled = true;
            int r = Random.Range(0, 4);
            if (r >= hints.Count)
            {
                Debug.LogError(screen + " has no hint " + r + "; it has " + hints.Count + ".");
                return;
            }
            hints[r].SetActive(true);
            shownHint = hints[r].name;
        }

        // True when this frame's touches ended a swipe that completed the game.
        public bool Poll()
        {
            if (!swipeEnabled || Input.touchCount != 2)
                return false;
            bool ended = false;
            foreach (Touch touch in Input.touches)
            {
                if (touch.phase == TouchPhase.Ended)
                {
                    swipeEnd = Input.mousePosition;
                    ended = true;
                }
                else if (touch.phase == TouchPhase.Began)
                {
                    swipeStart = Input.mousePosition;
                }
            }
            return ended && CheckSwipe();
        }

        // True when the swipe went far enough the shown hint's way: the game then ends and the
        // hint goes; any other swipe leaves both as they are.
        public bool CheckSwipe()
        {
            if (shownHint == null || shownHint.Length < prefix.Length)
                return false;
            string direction = shownHint.Substring(prefix.Length);
            if (SwipeDirections.Holds(direction, swipeStart, swipeEnd, Screen.width, Screen.height))
                swipeDone = true;
            if (!swipeDone)
                return false;
            swipeEnabled = false;
            swipeDone = false;
            hintTable[shownHint].SetActive(false);
            return true;
        }

        public void HideAll()
        {
            foreach (GameObject hint in hints)
                hint.SetActive(false);
        }
    }
}
