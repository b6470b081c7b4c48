#pragma once

// What the tests' misbehaving print servers share: a socket listening on a free port of the
// loopback address, and an answer that never ends.

#include <QByteArray>
#include <QtGlobal>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>

// A socket listening on a free port of the loopback address, whose number is put in `port`.
inline int ecouteEnLocal(quint16& port)
{
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listening, 16) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("the fake print server cannot listen");
    port = ntohs(address.sin_port);
    return listening;
}

// The next connection to a listening socket, or -1 when none came within 50 ms.
inline int accepte(int listening)
{
    pollfd waiting{listening, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0)
        return -1;
    return accept(listening, nullptr, nullptr);
}

// Answers with a body of a billion bytes and sends it as fast as it is read, until `stop`.
inline void repondSansFin(int client, const std::atomic<bool>& stop)
{
    const QByteArray debut = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 1000000000\r\n\r\n";
    if (send(client, debut.constData(), static_cast<size_t>(debut.size()), MSG_NOSIGNAL) <= 0)
        return;
    const QByteArray bloc(65536, '\x02');
    while (!stop) {
        pollfd writing{client, POLLOUT, 0};
        if (poll(&writing, 1, 50) > 0 &&
            send(client, bloc.constData(), static_cast<size_t>(bloc.size()), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 &&
            errno != EAGAIN)
            return;
    }
}
