using System.Text;

namespace ScriptingTests
{
    // The verdict of a table of cases, each named and carrying its expected answer: the text names
    // every row whose answer differs, one line each with both answers, and is empty when all hold.
    public class CheckRows
    {
        readonly StringBuilder m_Failures = new StringBuilder();

        public void Expect(string row, string answer, string expected)
        {
            if (answer != expected)
                m_Failures.Append(row).Append(": '").Append(answer).Append("', expected '").Append(expected).Append("'\n");
        }

        public override string ToString()
        {
            return m_Failures.ToString();
        }
    }
}
