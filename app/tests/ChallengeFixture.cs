using VuzadEngine;
using PictureBook;

namespace PictureBookTests
{
    // A touch challenge the probes build: its four hints below an inactive host, which the caller
    // activates once it has added what it needs; and the hint its swipes are made for shown.
    public static class ChallengeFixture
    {
        public static TouchChallenge Build(out GameObject host)
        {
            host = new GameObject("Challenge", typeof(RectTransform));
            host.SetActive(false);
            TouchChallenge challenge = host.AddComponent<TouchChallenge>();
            foreach (string direction in new[] {SwipeDirections.Down, SwipeDirections.Left, SwipeDirections.Right, SwipeDirections.Up})
            {
                GameObject hint = new GameObject(TouchChallenge.HintPrefix + direction, typeof(RectTransform));
                hint.transform.SetParent(host.transform, false);
                hint.SetActive(false);
                challenge.hints.Add(hint);
            }
            return challenge;
        }

        public static void ShowDown(TouchChallenge challenge)
        {
            SwipeHintGame game = challenge.game;
            game.HideAll();
            game.shownHint = TouchChallenge.HintPrefix + SwipeDirections.Down;
            game.hintTable[game.shownHint].SetActive(true);
        }
    }
}
