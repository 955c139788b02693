#include <cstdio>
#include <cstring>

namespace {

constexpr int usageExitCode = 2;

void printUsage()
{
    std::fputs("usage: updater --manifest <path>\n", stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || std::strcmp(argv[1], "--manifest") != 0) {
        printUsage();
        return usageExitCode;
    }
    printUsage();
    return usageExitCode;
}
