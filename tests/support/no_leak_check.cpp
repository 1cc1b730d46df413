// Linked into sanitizer builds of tests that render through Mesa: its driver leaks at
// exit after it has been unloaded, where no suppression can name it, so these tests run
// without the leak check (address and undefined-behaviour checks stay on).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
