namespace VuzadTweenKit.Tests
{
    // Usage: VuzadTweenKitTests.exe SCRIPTS_DIR [FILTER]. The tests step the kit's clock by hand on
    // plain values; nothing of the engine runs.
    static class TestProgram
    {
        static int Main(string[] arguments)
        {
            return VuzadTesting.TestRunner.Run(arguments, () => { }, () => { });
        }
    }
}
