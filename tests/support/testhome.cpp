// Loaded with LD_PRELOAD into the copies of the program a test starts: the
// password database names $LODORIN_TEST_HOME as the home folder of the user
// running them, so that their lock lives in a folder of the test's own and not
// in the real home, where any other copy of the same user would meet it. The
// program itself reads no such variable.
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

extern "C" passwd *getpwuid(uid_t uid)
{
    using Lookup = passwd *(*)(uid_t);
    static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getpwuid"));
    passwd *user = real(uid);
    const char *home = std::getenv("LODORIN_TEST_HOME");
    if (user && home && uid == ::getuid())
        user->pw_dir = const_cast<char *>(home);
    return user;
}
