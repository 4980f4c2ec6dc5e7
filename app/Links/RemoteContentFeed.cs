using System.Collections;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The picture buttons of the app's servers: an address file names the current list; when
    // that address changed, the buttons go and the list's entries for this platform come back as
    // buttons that open their links behind the touch challenge. Every download is over https
    // (plain http only where the setting allows it) and bounded; each one is disposed.
    public class RemoteContentFeed : MonoBehaviour
    {
        public const string ListAddressKey = "PictureBookFeedListAddress";
        public const string NoneMarker = "none";
        public const string ListSuffix = "?nocache=";
        public const string PlatformTag = "ios";
        public const string UpdateRoutineName = "UpdateRoutine";
        public const string ItemRoutineName = "ItemRoutine";
        public const int MaxListBytes = 64 << 10;
        public const int MaxPictureBytes = 2 << 20;
        public const int PictureWidth = 200;
        public const int PictureHeight = 100;
        public const float PixelsPerUnit = 100f;

        public GameObject itemTemplate;
        // The address file's address, to which a random number is added; empty: no feed.
        public string addressFileUrl = "";
        public bool allowPlainHttp;

        [System.NonSerialized] public string lastListAddress = "";

        void Start()
        {
            StartCoroutine(UpdateRoutineName);
        }

        public IEnumerator UpdateRoutine()
        {
            yield return StartCoroutine(AddressRoutine(addressFileUrl, allowPlainHttp));
            string listAddress = PlayerPrefs.GetString(ListAddressKey);
            if (listAddress == lastListAddress)
                yield break;
            lastListAddress = listAddress;
            for (int i = transform.childCount - 1; i >= 0; --i)
                Destroy(transform.GetChild(i).gameObject);
            StartCoroutine(ItemRoutineName);
        }

        // Stores the list address the address file names.
        public static IEnumerator AddressRoutine(string addressFileUrl, bool allowPlainHttp)
        {
            if (string.IsNullOrEmpty(addressFileUrl))
                yield break;
            if (!LinkAddress.IsRemoteAllowed(addressFileUrl, allowPlainHttp))
            {
                Debug.LogWarning("The feed's address file \"" + addressFileUrl + "\" is not an address the app downloads from");
                yield break;
            }
            WWW request = new WWW(addressFileUrl + RandomText());
            try
            {
                yield return request;
                if (request.error != null)
                {
                    Debug.Log("The feed's address file was not fetched: " + request.error);
                    yield break;
                }
                string text = BoundedText(request, MaxListBytes, "address file");
                string listAddress = text != null ? FeedList.FindListAddress(text) : null;
                if (listAddress != null)
                    PlayerPrefs.SetString(ListAddressKey, listAddress);
            }
            finally
            {
                request.Dispose();
            }
        }

        public IEnumerator ItemRoutine()
        {
            string listAddress = PlayerPrefs.GetString(ListAddressKey);
            if (listAddress == NoneMarker)
                yield break;
            if (!LinkAddress.IsRemoteAllowed(listAddress, allowPlainHttp))
            {
                Debug.LogWarning("The feed's list \"" + listAddress + "\" is not an address the app downloads from");
                yield break;
            }
            string text;
            WWW list = new WWW(listAddress + ListSuffix + RandomText());
            try
            {
                yield return list;
                if (list.error != null)
                    yield break;
                text = BoundedText(list, MaxListBytes, "list");
            }
            finally
            {
                list.Dispose();
            }
            if (text == null)
                yield break;
            FeedListContents contents = FeedList.ReadEntries(text, PlatformTag, allowPlainHttp);
            foreach (string skipped in contents.skipped)
                Debug.LogWarning("The feed's list: " + skipped + "; the line is skipped");
            if (contents.refusal != null)
            {
                Debug.LogWarning("The feed's list is refused: " + contents.refusal);
                yield break;
            }
            foreach (FeedEntry entry in contents.entries)
            {
                WWW picture = new WWW(entry.picture);
                try
                {
                    yield return picture;
                    if (picture.error != null)
                    {
                        Debug.Log("The feed's picture " + entry.picture + " was not fetched: " + picture.error);
                        continue;
                    }
                    if (picture.bytes.Length > MaxPictureBytes)
                    {
                        Debug.LogWarning("The feed's picture " + entry.picture + " is refused: it is larger than " + MaxPictureBytes + " bytes");
                        continue;
                    }
                    Texture2D texture = new Texture2D(PictureWidth, PictureHeight, TextureFormat.RGB24, false);
                    picture.LoadImageIntoTexture(texture);
                    Sprite sprite = Sprite.Create(texture, new Rect(0, 0, texture.width, texture.height), new Vector2(0.5f, 0.5f), PixelsPerUnit);
                    AddItem(sprite, entry.link);
                }
                finally
                {
                    picture.Dispose();
                }
            }
        }

        // A button made from the template, below the feed, showing the sprite and opening the link.
        void AddItem(Sprite sprite, string link)
        {
            GameObject item = Instantiate(itemTemplate);
            item.transform.SetParent(transform, true);
            Vector3 position = item.transform.localPosition;
            item.transform.localPosition = new Vector3(position.x, position.y, 0);
            item.transform.localScale = Vector3.one;
            item.GetComponent<ImageGraphic>().sprite = sprite;
            item.GetComponent<LinkOpener>().url = link;
            // The template itself stays hidden in the scene.
            item.SetActive(true);
        }

        // The text of a finished download of at most maxBytes bytes; null, with a warning, for a
        // larger one.
        static string BoundedText(WWW request, int maxBytes, string what)
        {
            if (request.bytes.Length > maxBytes)
            {
                Debug.LogWarning("The feed's " + what + " is refused: it is larger than " + maxBytes + " bytes");
                return null;
            }
            return request.text;
        }

        // A random number in [0, 1] after an address, so that no cached copy answers.
        static string RandomText()
        {
            return Random.value.ToString(CultureInfo.InvariantCulture);
        }
    }
}
