namespace VuzadMail.Tests
{
    // Usage: VuzadMailTests.exe SCRIPTS_DIR [FILTER]
    static class TestProgram
    {
        static int Main(string[] arguments)
        {
            return VuzadTesting.TestRunner.Run(arguments, TestFixtures.Prepare, TestFixtures.StopAll);
        }
    }
}
