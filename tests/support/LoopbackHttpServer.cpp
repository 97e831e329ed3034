#include "tests/support/LoopbackHttpServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {
struct WinsockUp {
    WinsockUp() {
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockUp() { WSACleanup(); }
};

SOCKET boundLoopbackSocket(int& port) {
    static WinsockUp winsock;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ADD_FAILURE() << "cannot bind a loopback socket";
        return s;
    }
    int length = sizeof(address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

void sendAll(SOCKET s, const Text& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        int n = send(s, data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    SOCKET s = boundLoopbackSocket(port_);
    listener_ = s;
    if (listen(s, 8) != 0) ADD_FAILURE() << "cannot listen on 127.0.0.1:" << port_;
    thread_ = std::thread([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stopping_ = true;                            // ends a stalling answer
    closesocket(static_cast<SOCKET>(listener_)); // ends the blocking accept
    thread_.join();
}

void LoopbackHttpServer::serve(const Text& path, const Text& body) {
    std::lock_guard<std::mutex> lock(filesLock_);
    files_[path] = Answer{body, body.size(), false};
}

void LoopbackHttpServer::serveAnnouncing(const Text& path, const Text& body, unsigned long long announced) {
    std::lock_guard<std::mutex> lock(filesLock_);
    files_[path] = Answer{body, announced, false};
}

void LoopbackHttpServer::serveStalling(const Text& path, const Text& body) {
    std::lock_guard<std::mutex> lock(filesLock_);
    files_[path] = Answer{body, body.size() + 1, true};
}

Text LoopbackHttpServer::base() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

Text LoopbackHttpServer::deadBase() {
    int port = 0;
    closesocket(boundLoopbackSocket(port)); // bound, never listened on, closed: nothing answers there
    return "http://127.0.0.1:" + std::to_string(port);
}

void LoopbackHttpServer::run() {
    for (;;) {
        SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        Text request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == Text::npos) {
            int n = recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        Text head;
        const Answer sent = answer(request, head);
        sendAll(client, head + sent.body);
        while (sent.stall && !stopping_)
            Sleep(20);
        shutdown(client, SD_SEND);
        closesocket(client);
    }
}

LoopbackHttpServer::Answer LoopbackHttpServer::answer(const Text& request, Text& head) {
    ++requests_;
    Text path;
    if (request.rfind("GET ", 0) == 0) path = request.substr(4, request.find(' ', 4) - 4);
    Text status = "200 OK";
    Text type = "application/octet-stream";
    Answer sent;
    {
        std::lock_guard<std::mutex> lock(filesLock_);
        auto found = files_.find(path);
        if (found != files_.end()) {
            sent = found->second;
        } else {
            status = "404 Not Found";
            type = "text/html";
            sent.body = "<html><body><h1>404 Not Found</h1></body></html>";
            sent.announced = sent.body.size();
        }
    }
    // Never cached: each test serves different bytes under the same path.
    head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(sent.announced) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    return sent;
}
