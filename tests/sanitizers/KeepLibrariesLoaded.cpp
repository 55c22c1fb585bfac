// Linked into the sanitizer builds of the tests that use a display: no library is unloaded before
// LeakSanitizer's check at exit. Mesa's GL driver keeps a heap for its generated code in its own
// globals for the life of the process, and is unloaded when Qt closes the X display. Once unloaded,
// its globals are no longer scanned, so that heap shows as leaked, allocated from an address the
// sanitizer can no longer name (no suppression can single it out). A library that stays loaded is
// scanned like every other; our code is linked in, never unloaded, and stays checked either way.
#include <dlfcn.h>

extern "C" int dlclose(void*) noexcept { return 0; }
