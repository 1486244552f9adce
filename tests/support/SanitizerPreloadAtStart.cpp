// Linked into every test program (not into the test support library): see
// tests/CMakeLists.txt.

#include <cstdlib>

namespace {

// The AddressSanitizer pass runs the release build's test programs on the instrumented library,
// so each starts with the sanitizer's runtime preloaded. The readers and tools a test starts
// (kicad-cli, Python, openssl, xmllint) are not ours and would run several times slower with
// it, so the test program takes it out of its environment before anything starts. Our own
// programs get it back: `corvane` and the sample cache tool through their launchers in the
// sanitizer build (Test::corvaneExecutable), a test program started again through
// Test::keepSanitizerPreload.
__attribute__((constructor)) void takeTheSanitizerPreloadOffChildren()
{
    const char *ownPreload = std::getenv("CORVANE_TEST_OWN_PRELOAD");
    if (ownPreload && *ownPreload)
        unsetenv("LD_PRELOAD");
}

} // namespace
