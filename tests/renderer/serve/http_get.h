// A bare HTTP/1.1 client for the explorer's tests: sends one request line exactly as written (no
// encoding, no tidying of the path) to 127.0.0.1 and reads the whole answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

struct HttpAnswer {
    int status = 0; // 0: no answer
    std::string headers;
    std::string body;
};

// Sends "METHOD TARGET HTTP/1.1" with Connection: close and reads the answer, waiting at most a
// minute for it (a bound that only a hang reaches).
inline HttpAnswer HttpRequest(int port, const std::string& method, const std::string& target)
{
    HttpAnswer answer;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return answer;
    }
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(socket, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        close(socket);
        return answer;
    }
    std::string whole;
    char buffer[65536];
    pollfd readable{socket, POLLIN, 0};
    while (poll(&readable, 1, 60000) == 1) {
        const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        whole.append(buffer, size_t(got));
    }
    close(socket);
    const size_t end = whole.find("\r\n\r\n");
    if (whole.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos)
        return answer;
    answer.status = std::stoi(whole.substr(9, 3));
    answer.headers = whole.substr(0, end + 2);
    answer.body = whole.substr(end + 4);
    return answer;
}

inline HttpAnswer HttpGet(int port, const std::string& target)
{
    return HttpRequest(port, "GET", target);
}
