#pragma once
#include "core/Text.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// A one-connection-at-a-time HTTP server on 127.0.0.1 and a free port: GET of a served path answers 200
// with its bytes, any other path 404 with an error page. Stops when it goes away.
// A path may also be served misbehaving: announcing more bytes than it sends, or stalling after part of
// its bytes until the server goes away.
class LoopbackHttpServer {
  public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void serve(const Text& path, const Text& body);
    // 200 with Content-Length `announced`, then `body`, then the connection closes.
    void serveAnnouncing(const Text& path, const Text& body, unsigned long long announced);
    // 200 with Content-Length of body plus one, `body`, then nothing until the server goes away.
    void serveStalling(const Text& path, const Text& body);
    Text base() const; // "http://127.0.0.1:<port>"
    int requestCount() const { return requests_.load(); }

    // A loopback base where nothing listens.
    static Text deadBase();

  private:
    struct Answer {
        Text body;
        unsigned long long announced = 0;
        bool stall = false;
    };
    void run();
    Answer answer(const Text& request, Text& head);

    unsigned long long listener_;
    int port_ = 0;
    std::mutex filesLock_;
    std::map<Text, Answer> files_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};
