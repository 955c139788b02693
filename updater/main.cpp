// The update installer: verifies a signed update package, replaces the
// installed application under a journal, restarts it and rolls back when the
// new version does not come up healthy.
#include <string>
#include <vector>

#include "run_flow.h"

#ifndef QEL_RELEASE_PUBLIC_KEY
#define QEL_RELEASE_PUBLIC_KEY ""
#endif

int main(int argc, char *argv[])
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    installer::RunOptions options;
    options.releasePublicKey = QEL_RELEASE_PUBLIC_KEY;
    return installer::run_installer(arguments, options);
}
