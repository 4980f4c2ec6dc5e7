/* Preloaded into the test processes of the AddressSanitizer run (scripts/sanitize.sh asan).
 * The leak check runs at process exit, after the managed runtime has unloaded the native
 * libraries it opened at run time (its TLS library among them). Blocks that such a library kept
 * in its globals are then no longer referenced from anywhere, so they are reported as leaks, with
 * "<unknown module>" in their allocation stacks where the library was. This dlclose leaves every
 * library loaded until the process ends: the globals stay mapped and keep their blocks
 * referenced, and a real leak in such a library keeps the library's name in its stack. Nothing in
 * the engine or its tests unloads a library it depends on seeing gone. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
