#pragma once
#include "core/Text.h"

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// A one-connection-at-a-time HTTP server on 127.0.0.1 and a free port: GET of a served path answers 200
// with its bytes, any other path 404 with an error page. Stops when it goes away.
class LoopbackHttpServer {
  public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void serve(const Text& path, const Text& body);
    Text base() const; // "http://127.0.0.1:<port>"
    int requestCount() const { return requests_.load(); }

    // A loopback base where nothing listens.
    static Text deadBase();

  private:
    void run();
    Text answer(const Text& request);

    unsigned long long listener_;
    int port_ = 0;
    std::mutex filesLock_;
    std::map<Text, Text> files_;
    std::atomic<int> requests_{0};
    std::thread thread_;
};
