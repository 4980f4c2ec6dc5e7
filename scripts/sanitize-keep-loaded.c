/* Preloaded into the test processes of the AddressSanitizer run (scripts/sanitize.sh asan).
 * The leak check runs at process exit, after the managed runtime has unloaded the native
 * libraries it opened at run time (its TLS library among them). A block that such a library
 * allocated and still kept in its globals is then reported as a leak, and its allocation stack
 * shows "<unknown module>" where the library was, so no suppression can name the library.
 * This dlclose leaves every library loaded: the stacks keep their module names and the
 * library's globals stay mapped for the leak check. Libraries the process opens are released
 * with the process, so nothing else changes for the tests. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
