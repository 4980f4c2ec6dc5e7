using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The legacy download class, the link buttons, the mail link and the remote feed against the
    // test's loopback servers, whose addresses the test writes into "servers.txt" beside the app's
    // data folder (the trusted https listener, the plain http listener, a listener whose
    // certificate nobody trusts) with the feed's files. The host script touches with two fingers
    // at 4 s, one at 5 s and swipes down with two at 7 s; the test reads the URLs opened and the
    // web-request rows from the output.
    public class LinksProbe : MonoBehaviour
    {
        public const string LinkUrl = "https://127.0.0.1/challenged-link";

        string m_Https;
        string m_Http;
        string m_Untrusted;
        TouchChallenge m_Challenge;
        LinkOpener m_Link;
        RemoteContentFeed m_Feed;
        GameObject m_Template;
        // The frame in whose late update a watched download was first seen done.
        WWW m_Watched;
        bool m_DownloadsDone;
        int m_DoneSeenFrame = -1;
        int m_LastNotDoneFrame = -1;

        static GameObject Ui(string name, Transform parent)
        {
            GameObject made = new GameObject(name, typeof(RectTransform));
            if (parent != null)
                made.transform.SetParent(parent, false);
            return made;
        }

        static string Home()
        {
            return Path.GetDirectoryName(Application.persistentDataPath.TrimEnd('/'));
        }

        void LateUpdate()
        {
            if (m_Watched == null)
                return;
            if (m_Watched.keepWaiting)
                m_LastNotDoneFrame = Time.frameCount;
            else if (m_DoneSeenFrame < 0)
                m_DoneSeenFrame = Time.frameCount;
        }

        IEnumerator Start()
        {
            string[] servers = File.ReadAllLines(Path.Combine(Home(), "servers.txt"));
            m_Https = servers[0];
            m_Http = servers[1];
            m_Untrusted = servers[2];
            BuildObjects();
            PlayerPrefs.DeleteAll();
            yield return null;
            // The downloads take real time while the script's touches come at set frames: the
            // link checks wait for those touches beside the downloads, not after them.
            StartCoroutine(Downloads());
            yield return StartCoroutine(Links());
            while (!m_DownloadsDone)
                yield return null;
            OpenedAddresses();
            MailLinks();
            yield return StartCoroutine(Feed());
            Note("feed done");
            Application.Quit();
        }

        void BuildObjects()
        {
            GameObject host;
            m_Challenge = ChallengeFixture.Build(out host);
            host.SetActive(true);
            m_Link = Ui("Link", null).AddComponent<LinkOpener>();
            m_Link.url = LinkUrl;

            m_Template = Ui("FeedItem", null);
            m_Template.SetActive(false);
            m_Template.AddComponent<CanvasRenderer>();
            m_Template.AddComponent<ImageGraphic>();
            m_Template.AddComponent<LinkOpener>();
            m_Template.transform.localPosition = new Vector3(5, 6, 7);
            m_Template.transform.localScale = new Vector3(2, 2, 2);
            GameObject feedObject = Ui("Feed", null);
            m_Feed = feedObject.AddComponent<RemoteContentFeed>();
            m_Feed.itemTemplate = m_Template;
        }

        static bool AnyHintShown(TouchChallenge challenge)
        {
            foreach (GameObject hint in challenge.hints)
                if (hint.activeSelf)
                    return true;
            return false;
        }

        // ---- The legacy download class ----

        IEnumerator Downloads()
        {
            // Yielded on, a download resumes its coroutine in the first frame it is done.
            m_Watched = new WWW(m_Https + "/slow?n=4000");
            yield return m_Watched;
            int resumed = Time.frameCount;
            Report("YieldingOnADownloadResumesInTheFirstFrameItIsDone",
                   Expect(!m_Watched.keepWaiting && m_Watched.text.Length == 4000 && m_LastNotDoneFrame >= resumed - 2 && m_LastNotDoneFrame < resumed,
                          "resumed at " + resumed + ", last seen waiting at " + m_LastNotDoneFrame + ", done seen at " + m_DoneSeenFrame + ", " +
                              m_Watched.text.Length + " characters"));
            m_Watched.Dispose();
            m_Watched = null;

            string path = Path.Combine(Application.persistentDataPath, "local.txt");
            File.WriteAllText(path, "a local text\n");
            WWW local = new WWW("file://" + path);
            string localText = local.text;
            Report("ALocalFilesTextIsWaitedForAndReturned", Expect(localText == "a local text\n" && local.error == null, localText));
            local.Dispose();

            WWW early = new WWW(m_Https + "/slow?n=4000");
            string earlyText = early.text;
            Report("ARemoteTextReadBeforeItsDownloadIsDoneIsEmpty", Expect(earlyText == "" && early.error == null, earlyText));
            yield return early;
            early.Dispose();

            WWW missing = new WWW(m_Https + "/files/nothing-here.txt");
            yield return missing;
            Report("ANotFoundStatusIsTheErrorAndKeepsItsBodyAsText",
                   Expect(missing.error == "HTTP/1.1 404 Not Found" && missing.text == "no such file", missing.error + " / " + missing.text));
            missing.Dispose();

            WWW found = new WWW(m_Https + "/files/list2.txt");
            yield return found;
            Report("AFoundFileHasNoError", Expect(found.error == null && found.text.StartsWith(FeedList.EntryKey), found.error + " / " + found.text));
            found.Dispose();

            WWW untrusted = new WWW(m_Untrusted + "/files/list2.txt");
            yield return untrusted;
            Report("AServerWhoseCertificateIsNotTrustedGivesANetworkErrorAndNoText",
                   Expect(untrusted.error != null && !untrusted.error.StartsWith("HTTP") && untrusted.text == "", untrusted.error + " / " + untrusted.text));
            untrusted.Dispose();

            WWW disposed = new WWW(m_Https + "/files/list2.txt");
            yield return disposed;
            disposed.Dispose();
            disposed.Dispose();
            string raised = "nothing";
            try
            {
                raised = disposed.url;
            }
            catch (System.NullReferenceException)
            {
                raised = "NullReferenceException";
            }
            Report("ReadingTheUrlAfterDisposeRaisesNullReference", Expect(raised == "NullReferenceException" && !disposed.keepWaiting, raised));
            m_DownloadsDone = true;
        }

        // ---- The link button behind the challenge ----

        IEnumerator Links()
        {
            Stopwatch clock = Stopwatch.StartNew();
            while (Input.touchCount != 2 && clock.Elapsed.TotalSeconds < 60)
                yield return null;
            m_Link.Open();
            Report("OpeningALinkWithTwoFingersDownDoesNothing",
                   Expect(Input.touchCount == 2 && !AnyHintShown(m_Challenge) && m_Challenge.successCallback == null, Input.touchCount + " touches"));
            while (Input.touchCount != 1 && clock.Elapsed.TotalSeconds < 60)
                yield return null;
            m_Link.Open();
            // The swipe the script makes goes down.
            ChallengeFixture.ShowDown(m_Challenge);
            SwipeHintGame game = m_Challenge.game;
            Report("OpeningALinkWithOneFingerShowsTheChallengeFirst",
                   Expect(Input.touchCount == 1 && game.swipeEnabled && m_Challenge.successCallback != null, Input.touchCount + " touches"));
            Note("the challenge waits");
            while (game.swipeEnabled && clock.Elapsed.TotalSeconds < 60)
                yield return null;
            Note("the challenge passed");
            Report("TheSwipeTheChallengeShowsOpensTheLink", Expect(!game.swipeEnabled && !AnyHintShown(m_Challenge), "the challenge is still open"));
        }

        // Only web and mail addresses reach the application; the test reads which were opened.
        void OpenedAddresses()
        {
            LinkOpener opener = Ui("Opener", null).AddComponent<LinkOpener>();
            foreach (string address in new[] {"https://127.0.0.1/allowed", "http://127.0.0.1/plain", "mailto:reader@picturebook.example", "file:///etc/passwd",
                                              "javascript:alert(1)", "tel:123", "vuzad://page/2", "/etc/passwd", "https://", " https://127.0.0.1/space",
                                              "https://127.0.0.1/new\nline", ""})
            {
                opener.url = address;
                opener.OpenLink();
            }
            Note("addresses tried");
        }

        void MailLinks()
        {
            var addresses = new[] {
                new KeyValuePair<string, bool>("support@picturebook.example", true),
                new KeyValuePair<string, bool>("support.picturebook.example", false),
                new KeyValuePair<string, bool>("a@b@picturebook.example", false),
                new KeyValuePair<string, bool>("support@picturebook.example?cc=x@y.example", false),
                new KeyValuePair<string, bool>("support@picturebook.example&bcc=x", false),
                new KeyValuePair<string, bool>("support@picturebook.example\r\nBcc: x@y.example", false),
                new KeyValuePair<string, bool>("support@picturebook.example\n", false),
                new KeyValuePair<string, bool>("", false),
            };
            string wrong = "";
            foreach (var address in addresses)
                if (DeviceInfoLinkOpener.IsUsableSupportAddress(address.Key) != address.Value)
                    wrong += " [" + address.Key + "]";
            Report("TheSupportAddressHasOneAtAndNothingThatEndsItsPart", Expect(wrong == "", wrong));
            string escaped = DeviceInfoLinkOpener.EscapeForLink("one two+three&four");
            Report("ALinksTextIsEscapedWithSpacesAsPercentTwenty", Expect(escaped == "one%20two%2Bthree%26four", escaped));

            DeviceInfoLinkOpener good = Ui("MailLink", null).AddComponent<DeviceInfoLinkOpener>();
            good.OpenFeedbackLink();
            DeviceInfoLinkOpener bad = Ui("BadMailLink", null).AddComponent<DeviceInfoLinkOpener>();
            bad.supportAddress = "support@picturebook.example?cc=x@y.example";
            bad.OpenFeedbackLink();
            bad.OpenFeedbackLink();
            Note("mail links tried");
        }

        // ---- The remote feed ----

        // One update of the feed from the address file, then the frames until it shows `expected`
        // items (at most 10 s) and a short while more, so that anything further would be seen.
        IEnumerator RunFeed(string addressFile, int expected, bool allowPlainHttp = false)
        {
            m_Feed.addressFileUrl = addressFile;
            m_Feed.allowPlainHttp = allowPlainHttp;
            Note("feed update " + addressFile);
            yield return m_Feed.StartCoroutine(m_Feed.UpdateRoutine());
            Stopwatch clock = Stopwatch.StartNew();
            while (m_Feed.transform.childCount != expected && clock.Elapsed.TotalSeconds < 10)
                yield return null;
            clock = Stopwatch.StartNew();
            while (clock.Elapsed.TotalSeconds < 0.5)
                yield return null;
        }

        List<GameObject> Items()
        {
            List<GameObject> items = new List<GameObject>();
            foreach (Transform child in m_Feed.transform)
                items.Add(child.gameObject);
            return items;
        }

        static string Describe(GameObject item)
        {
            Sprite sprite = item.GetComponent<ImageGraphic>().sprite;
            Texture2D texture = sprite != null ? sprite.texture : null;
            return item.GetComponent<LinkOpener>().url + " " + (texture != null ? texture.width + "x" + texture.height + " " + texture.format : "no texture") +
                   (sprite != null ? " rect " + sprite.rect.width + "x" + sprite.rect.height + " pivot " + sprite.pivot.x + "," + sprite.pivot.y + " size " +
                                         sprite.bounds.size.x.ToString("0.###") + "x" + sprite.bounds.size.y.ToString("0.###")
                                   : " no sprite") +
                   " scale " + Text(item.transform.localScale) + " z " + Text(item.transform.localPosition.z) + (item.activeSelf ? " shown" : " hidden");
        }

        static string DescribeAll(List<GameObject> items)
        {
            List<string> texts = new List<string>();
            foreach (GameObject item in items)
                texts.Add(Describe(item));
            return string.Join(" | ", texts.ToArray());
        }

        string Files(string name)
        {
            return m_Https + "/files/" + name + "?x=";
        }

        IEnumerator Feed()
        {
            yield return StartCoroutine(RunFeed(Files("addr1.txt"), 2));
            List<GameObject> first = Items();
            string listAddress = PlayerPrefs.GetString(RemoteContentFeed.ListAddressKey);
            // A PNG takes its own format, a JPEG stays in the RGB24 the item's texture is made with.
            string expected = "https://127.0.0.1/one 120x60 ARGB32 rect 120x60 pivot 60,30 size 1.2x0.6 scale (1, 1, 1) z 0 shown | " +
                              "https://127.0.0.1/two 40x80 RGB24 rect 40x80 pivot 20,40 size 0.4x0.8 scale (1, 1, 1) z 0 shown";
            Report("OnlyTheListsWellFormedLinesForThisPlatformBecomePictureButtons",
                   Expect(listAddress == m_Https + "/files/list1.txt" && DescribeAll(first) == expected, listAddress + ": " + DescribeAll(first)));

            yield return StartCoroutine(RunFeed(Files("addr1.txt"), 2));
            List<GameObject> again = Items();
            Report("AnUnchangedListAddressKeepsTheButtons", Expect(again.Count == 2 && again[0] == first[0] && again[1] == first[1], DescribeAll(again)));

            yield return StartCoroutine(RunFeed(Files("addr2.txt"), 1));
            List<GameObject> second = Items();
            Report("ANewListAddressClearsTheOldButtonsFirst",
                   Expect(first[0] == null && first[1] == null && second.Count == 1 && Describe(second[0]).StartsWith("https://127.0.0.1/three 30x30"),
                          DescribeAll(second)));

            yield return StartCoroutine(RunFeed(Files("addr3.txt"), 0));
            Report("AListOverSixtyFourKilobytesIsRefused", Expect(Items().Count == 0, DescribeAll(Items())));
            yield return StartCoroutine(RunFeed(Files("addr4.txt"), 0));
            Report("AListOfMoreThanFiftyEntriesIsRefused", Expect(Items().Count == 0, DescribeAll(Items())));
            yield return StartCoroutine(RunFeed(Files("addr5.txt"), 1));
            Report("APictureOverTwoMegabytesIsSkipped",
                   Expect(Items().Count == 1 && Describe(Items()[0]).StartsWith("https://127.0.0.1/small 20x20"), DescribeAll(Items())));

            string plain = m_Http + "/files/addr6.txt?x=";
            yield return StartCoroutine(RunFeed(plain, 1));
            Report("PlainHttpIsRefusedUnlessConfigured",
                   Expect(PlayerPrefs.GetString(RemoteContentFeed.ListAddressKey) == m_Https + "/files/list5.txt" && Items().Count == 1,
                          PlayerPrefs.GetString(RemoteContentFeed.ListAddressKey)));
            yield return StartCoroutine(RunFeed(plain, 1, true));
            Report("PlainHttpIsUsedWhereConfigured",
                   Expect(Items().Count == 1 && Describe(Items()[0]).StartsWith("http://127.0.0.1/plain-link 16x16"), DescribeAll(Items())));

            string before = PlayerPrefs.GetString(RemoteContentFeed.ListAddressKey);
            yield return StartCoroutine(RunFeed(m_Untrusted + "/files/addr1.txt?x=", 1));
            Report("AnAddressFileFromAnUntrustedServerChangesNothing",
                   Expect(PlayerPrefs.GetString(RemoteContentFeed.ListAddressKey) == before && Items().Count == 1, DescribeAll(Items())));

            yield return StartCoroutine(RunFeed(Files("addr7.txt"), 0));
            Report("TheNoneMarkerClearsTheButtonsAndFetchesNoList",
                   Expect(PlayerPrefs.GetString(RemoteContentFeed.ListAddressKey) == RemoteContentFeed.NoneMarker && Items().Count == 0, DescribeAll(Items())));
        }
    }
}
