/*
 * Answers each connection with the same file, whatever path was requested, one client at a time.
 * The constructor binds and listens before it starts the thread, so url() can be used as soon as
 * the object exists. The thread stays in _serve() until the destructor sets the stop flag, wakes
 * it from accept() and joins it. The flag is atomic because both threads use it; the other fields
 * the thread reads are set before it starts.
 */
#pragma once

// A file server on loopback for the benchmarks that download: one file for
// every request, sent through sendfile, so serving costs the benchmark's
// process no memory.

#include <atomic>
#include <string>
#include <thread>

#include <QtCore/QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench_support {

// Serves the file at `path` as `name` with the content type given, in a
// thread of its own.
class LoopbackFileServer
{
public:
    LoopbackFileServer(std::string path, QString name, std::string contentType)
        : _path(std::move(path)), _name(std::move(name)), _contentType(std::move(contentType))
    {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The port stays 0, so the system picks a free one; getsockname() then tells which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { _serve(); });
    }
    // Shutting the listener down makes a blocked accept() fail, which ends the thread's loop. The
    // join waits for a transfer still in progress.
    ~LoopbackFileServer()
    {
        _stopping = true;
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
    }

    // The name is appended after arg(), so a percent sign in it is not taken for a placeholder.
    [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_port) + _name; }

private:
    void _serve()
    {
        while (!_stopping) {
            const int client = ::accept(_listener, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            // The request head; its content does not matter.
            std::string head;
            char buffer[4096];
            // The head may arrive in several pieces, so they are collected until the blank line
            // that ends it. A closed or failed connection ends the loop too.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0) {
                    break;
                }
                head.append(buffer, static_cast<std::size_t>(got));
            }
            const int file = ::open(_path.c_str(), O_RDONLY);
            struct stat info
            { };
            ::fstat(file, &info);
            const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(info.st_size)
                                         + "\r\nContent-Type: " + _contentType + "\r\nConnection: close\r\n\r\n";
            (void)::write(client, response.data(), response.size());
            off_t offset = 0;
            // sendfile() may send less than asked and moves `offset` on by what it sent, so the
            // loop continues from there.
            while (offset < info.st_size) {
                if (::sendfile(client, file, &offset, static_cast<std::size_t>(info.st_size - offset)) <= 0) {
                    break;
                }
            }
            ::close(file);
            ::shutdown(client, SHUT_WR);
            // Reads until the client closes. Closing a socket with unread data can reset the
            // connection and cost the client the end of the file.
            while (::read(client, buffer, sizeof buffer) > 0) {
            }
            ::close(client);
        }
    }

    std::string _path;
    QString _name;
    std::string _contentType;
    int _listener = -1;
    quint16 _port = 0;
    std::atomic_bool _stopping{false};
    std::thread _thread;
};

} // namespace bench_support
