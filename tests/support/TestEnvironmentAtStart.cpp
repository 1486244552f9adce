// Linked into every test program (not into the test support library): see
// cmake/CorvaneTestSupport.cmake.

#include <cstdlib>
#include <initializer_list>

namespace {

// The tests pass for a contributor as they pass in CI, whatever the environment they are started
// in: every test program, and every program it starts, runs with the environment set here
// before anything reads it. A test that needs another (a proxy that refuses every request, a
// locale of its own) sets it on the program it starts.
// - No proxy: every exchange of the tests goes to a loopback server of their own, or is one the
//   tests expect refused (a closed port, a name no resolver takes). Behind a company's proxy the
//   variables below would send it to the proxy instead, and the failure would be the proxy's.
// - One locale, UTF-8 and untranslated, as CI runs: the system's reasons (strerror) read in
//   English, and no language of the machine's reaches what the tests compare. (The user's home
//   is a fresh folder of each program: Test::isolateHome.)
__attribute__((constructor)) void setTheTestEnvironment()
{
    for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
                             "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"})
        unsetenv(name);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
}

} // namespace
