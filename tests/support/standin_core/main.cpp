// Stand-in for the proxy core, started exactly as the real one: one
// argument, the path of the Unix-domain socket to connect back to.
#include <cstdio>

#include <QtCore/QCoreApplication>

#include "standin_core.h"

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: KestrixCore <socket path>\n", stderr);
        return 2;
    }
    standin::StandinCore core(arguments.at(1), standin::Environment::fromProcess());
    core.start();
    return QCoreApplication::exec();
}
