using System;

namespace VuzadEngine.SocialPlatforms
{
    public enum UserState
    {
        Online = 0,
        OnlineAndAway = 1,
        OnlineAndBusy = 2,
        Offline = 3,
        Playing = 4,
    }

    public enum UserScope
    {
        Global = 0,
        FriendsOnly = 1,
    }

    public enum TimeScope
    {
        Today = 0,
        Week = 1,
        AllTime = 2,
    }

    public struct Range
    {
        public int from;
        public int count;

        public Range(int fromValue, int valueCount)
        {
            from = fromValue;
            count = valueCount;
        }
    }

    // A player: name, identifier, whether a friend of the local player, state and photo.
    public class UserProfile
    {
        internal const string kPlaceholderName = "Uninitialized";
        internal const string kPlaceholderId = "0";

        protected string m_UserName;
        protected string m_ID;
        protected bool m_IsFriend;
        protected UserState m_State;
        protected Texture2D m_Image;

        public UserProfile()
        {
            m_UserName = kPlaceholderName;
            m_ID = kPlaceholderId;
            m_IsFriend = false;
            m_State = UserState.Offline;
            m_Image = new Texture2D(32, 32);
        }

        public UserProfile(string name, string id, bool friend, UserState state, Texture2D image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = friend;
            m_State = state;
            m_Image = image;
        }

        public string userName { get { return m_UserName; } }
        public string id { get { return m_ID; } }
        public bool isFriend { get { return m_IsFriend; } }
        public UserState state { get { return m_State; } }
        public Texture2D image { get { return m_Image; } }

        public void SetUserName(string name) { m_UserName = name; }
        public void SetUserID(string id) { m_ID = id; }
        public void SetImage(Texture2D image) { m_Image = image; }

        public override string ToString()
        {
            return id + " - " + userName + " - " + isFriend + " - " + state;
        }
    }

    // The signed-in player with its friends.
    public class LocalUser : UserProfile
    {
        UserProfile[] m_Friends;
        bool m_Authenticated;
        bool m_Underage;

        public LocalUser()
        {
            m_Friends = new UserProfile[0];
            m_Authenticated = false;
            m_Underage = false;
        }

        public UserProfile[] friends { get { return m_Friends; } }
        public bool authenticated { get { return m_Authenticated; } }
        public bool underage { get { return m_Underage; } }

        public void SetFriends(UserProfile[] friends) { m_Friends = friends; }
        public void SetAuthenticated(bool value) { m_Authenticated = value; }
        public void SetUnderage(bool value) { m_Underage = value; }
    }

    public class Achievement
    {
        internal const string kDefaultId = "unknown";

        bool m_Completed;
        bool m_Hidden;
        DateTime m_LastReportedDate;

        public Achievement(string id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate)
        {
            this.id = id;
            this.percentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        public Achievement(string id, double percent)
        {
            this.id = id;
            percentCompleted = percent;
            m_Completed = false;
            m_Hidden = false;
            m_LastReportedDate = DateTime.MinValue;
        }

        public Achievement() : this(kDefaultId, 0.0) {}

        public string id { get; set; }
        public double percentCompleted { get; set; }
        public bool completed { get { return m_Completed; } }
        public bool hidden { get { return m_Hidden; } }
        public DateTime lastReportedDate { get { return m_LastReportedDate; } }

        public override string ToString()
        {
            return id + " - " + percentCompleted + " - " + completed + " - " + hidden + " - " + lastReportedDate;
        }
    }

    public class AchievementDescription
    {
        Texture2D m_Image;
        string m_Title;
        string m_AchievedDescription;
        string m_UnachievedDescription;
        bool m_Hidden;
        int m_Points;

        public AchievementDescription(string id, string title, Texture2D image, string achievedDescription, string unachievedDescription,
                                      bool hidden, int points)
        {
            this.id = id;
            m_Title = title;
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        public string id { get; set; }
        public string title { get { return m_Title; } }
        public Texture2D image { get { return m_Image; } }
        public string achievedDescription { get { return m_AchievedDescription; } }
        public string unachievedDescription { get { return m_UnachievedDescription; } }
        public bool hidden { get { return m_Hidden; } }
        public int points { get { return m_Points; } }

        public void SetImage(Texture2D image) { m_Image = image; }

        public override string ToString()
        {
            return id + " - " + title + " - " + achievedDescription + " - " + unachievedDescription + " - " + points + " - " + hidden;
        }
    }

    public class Score
    {
        internal const string kPlaceholderFormattedValue = "0";

        DateTime m_Date;
        string m_FormattedValue;
        string m_UserID;
        int m_Rank;

        public Score(string leaderboardID, long value)
            : this(leaderboardID, value, UserProfile.kPlaceholderId, DateTime.Now, kPlaceholderFormattedValue, -1)
        {
        }

        public Score(string leaderboardID, long value, string userID, DateTime date, string formattedValue, int rank)
        {
            this.leaderboardID = leaderboardID;
            this.value = value;
            m_UserID = userID;
            m_Date = date;
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        public string leaderboardID { get; set; }
        public long value { get; set; }
        public DateTime date { get { return m_Date; } }
        public string formattedValue { get { return m_FormattedValue; } }
        public string userID { get { return m_UserID; } }
        public int rank { get { return m_Rank; } }

        public override string ToString()
        {
            return "Rank: '" + m_Rank + "' Value: '" + value + "' Category: '" + leaderboardID + "' PlayerID: '" + m_UserID + "' Date: '" + m_Date;
        }
    }

    public class Leaderboard
    {
        internal const string kPlaceholderId = "Invalid";

        bool m_Loading;
        Score m_LocalUserScore;
        uint m_MaxRange;
        Score[] m_Scores;
        string m_Title;
        string[] m_UserIDs;

        public Leaderboard()
        {
            id = kPlaceholderId;
            range = new Range(1, 10);
            userScope = UserScope.Global;
            timeScope = TimeScope.AllTime;
            m_Loading = false;
            m_LocalUserScore = new Score(kPlaceholderId, 0);
            m_MaxRange = 0;
            m_Scores = new Score[0];
            m_Title = kPlaceholderId;
            m_UserIDs = new string[0];
        }

        public string id { get; set; }
        public UserScope userScope { get; set; }
        public Range range { get; set; }
        public TimeScope timeScope { get; set; }
        public bool loading { get { return m_Loading; } }
        public Score localUserScore { get { return m_LocalUserScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public Score[] scores { get { return m_Scores; } }
        public string title { get { return m_Title; } }

        public void SetUserFilter(string[] userIDs) { m_UserIDs = userIDs; }
        public string[] GetUserFilter() { return m_UserIDs; }
        public void SetLocalUserScore(Score score) { m_LocalUserScore = score; }
        public void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        public void SetScores(Score[] scores) { m_Scores = scores; }
        public void SetTitle(string title) { m_Title = title; }

        public override string ToString()
        {
            return "ID: '" + id + "' Title: '" + m_Title + "' Loading: '" + m_Loading + "' Range: [" + range.from + "," + range.count +
                   "] MaxRange: '" + m_MaxRange + "' Scores: '" + m_Scores.Length + "' UserScope: '" + userScope + "' TimeScope: '" + timeScope +
                   "' UserFilter: '" + m_UserIDs.Length + "'";
        }
    }
}
