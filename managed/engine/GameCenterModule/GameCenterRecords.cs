using System;
using System.Runtime.InteropServices;

namespace VuzadEngine.SocialPlatforms.GameCenter
{
    // The records the native backend fills; the field order and widths are the native ones.
    [StructLayout(LayoutKind.Sequential)]
    internal struct GcUserProfileData
    {
        public string userName;
        public string userID;
        public int isFriend;
        public Texture2D image;

        public UserProfile ToUserProfile()
        {
            return new UserProfile(userName, userID, isFriend == 1, UserState.Offline, image);
        }

        public void StoreInArray(ref UserProfile[] array, int number)
        {
            if (array.Length > number && number >= 0)
                array[number] = ToUserProfile();
            else
                Debug.Log("Index number out of bounds when setting user data");
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GcAchievementDescriptionData
    {
        public string identifier;
        public string title;
        public Texture2D image;
        public string achievedDescription;
        public string unachievedDescription;
        public int hidden;
        public int points;

        public AchievementDescription ToAchievementDescription()
        {
            return new AchievementDescription(identifier, title, image, achievedDescription, unachievedDescription, hidden != 0, points);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GcAchievementData
    {
        public string identifier;
        public double percentCompleted;
        public int completed;
        public int hidden;
        public int lastReportedDate;

        public Achievement ToAchievement()
        {
            return new Achievement(identifier, percentCompleted, completed != 0, hidden != 0, GcDates.FromSeconds(lastReportedDate));
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct GcScoreData
    {
        public string leaderboardID;
        public int valueLow;
        public int valueHigh;
        public int date;
        public string formattedValue;
        public string playerID;
        public int rank;

        public Score ToScore()
        {
            long value = ((long)valueHigh << 32) | (uint)valueLow;
            return new Score(leaderboardID, value, playerID, GcDates.FromSeconds(date), formattedValue, rank);
        }
    }

    internal static class GcDates
    {
        // Seconds since 1970-01-01 00:00:00 (kind unspecified).
        public static DateTime FromSeconds(int seconds)
        {
            return new DateTime(1970, 1, 1, 0, 0, 0, 0).AddSeconds(seconds);
        }
    }

    // Ties a script's leaderboard to one native leaderboard record, from the load until disposed.
    public partial class GcLeaderboard
    {
        IntPtr m_NativeLeaderboard;
        Leaderboard m_Leaderboard;

        internal GcLeaderboard(Leaderboard board)
        {
            m_Leaderboard = board;
        }

        ~GcLeaderboard()
        {
            Dispose();
        }

        internal bool Contains(Leaderboard board)
        {
            return ReferenceEquals(m_Leaderboard, board);
        }

        internal void SetScores(GcScoreData[] scoreDatas)
        {
            if (m_Leaderboard == null)
                return;
            Score[] scores = new Score[scoreDatas.Length];
            for (int i = 0; i < scoreDatas.Length; ++i)
                scores[i] = scoreDatas[i].ToScore();
            m_Leaderboard.SetScores(scores);
        }

        internal void SetLocalScore(GcScoreData scoreData)
        {
            if (m_Leaderboard != null)
                m_Leaderboard.SetLocalUserScore(scoreData.ToScore());
        }

        internal void SetMaxRange(uint maxRange)
        {
            if (m_Leaderboard != null)
                m_Leaderboard.SetMaxRange(maxRange);
        }

        internal void SetTitle(string title)
        {
            if (m_Leaderboard != null)
                m_Leaderboard.SetTitle(title);
        }

        internal void BeginLoad(string leaderboardId, int rangeFrom, int rangeCount, string[] userIds, int userScope, int timeScope,
                                object callback)
        {
            m_NativeLeaderboard = GcLeaderboard_LoadScores(this, leaderboardId, rangeFrom, rangeCount, userIds, userScope, timeScope, callback);
        }

        internal bool IsLoading()
        {
            return GcLeaderboard_Loading(m_NativeLeaderboard);
        }

        internal void Dispose()
        {
            GcLeaderboard_Dispose(m_NativeLeaderboard);
            m_NativeLeaderboard = IntPtr.Zero;
        }

        internal IntPtr nativeLeaderboard { get { return m_NativeLeaderboard; } }
    }
}
