// Stand-in for the proxy core, started exactly as the real one: one
// argument, the path of the Unix-domain socket to connect back to.
#include <QtCore/QCoreApplication>
#include <QtNetwork/QLocalSocket>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: KestrixCore <socket path>\n", stderr);
        return 2;
    }
    QLocalSocket socket;
    socket.connectToServer(arguments.at(1));
    if (!socket.waitForConnected(30000)) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    socket.disconnectFromServer();
    return 0;
}
