// What an open connection costs the server in memory, by what it does:
// open and silent, kept alive after a request, or watching an answer that
// stays open. The connection layer alone, in this process, on a handler of
// its own (the storage's memory is not the connections'); the clients'
// sockets cost this process's memory nothing but descriptors.
//   zentharax_connection_memory silent|kept|stream [CONNECTIONS (default 10000)] [THREADS (default 8)]
// Prints the resident memory before and after, and the cost a connection.
// Run each kind in a process of its own: memory freed by one kind is not
// all given back, and would hide the next one's cost.
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"

namespace {

// Hands out a comment when opened, then stays open with nothing to say.
class QuietStream : public HttpStream {
 public:
  void open(std::function<void()>) override {}
  std::string take(bool& ended) override {
    ended = false;
    return first_ ? (first_ = false, std::string(":\n\n")) : std::string();
  }
  void close() override {}

 private:
  bool first_ = true;
};

// What the board's front page answers, about: a JSON body of some KB.
class Routes : public HttpHandler {
 public:
  std::optional<HttpResponse> admit(const HttpRequest&) override { return std::nullopt; }
  HttpResponse answer(const HttpRequest& request) override {
    if (request.path != "/events") return {200, "application/json", std::string(6000, ' ')};
    HttpResponse r(200, "text/event-stream", "");
    r.set("Cache-Control", "no-cache");
    r.stream = std::make_shared<QuietStream>();
    return r;
  }
  HttpResponse refusal(int status, const std::string& why) override { return {status, "text/plain", why}; }
};

long resident_kb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

size_t open_descriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

int connect_to(int port, int i) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // 100 connections an address of 127/8, as many clients would be.
  sockaddr_in from{};
  from.sin_family = AF_INET;
  from.sin_addr.s_addr =
      htonl(0x7f000000u | static_cast<uint32_t>(1 + i / 100 / 250) << 8 | static_cast<uint32_t>(1 + i / 100 % 250));
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  return fd;
}

// Reads until the text is there (an answer's end, a stream's first comment).
void read_until(int fd, const std::string& end) {
  std::string got;
  char bytes[16384];
  for (int polls = 0; got.find(end) == std::string::npos; ++polls) {
    pollfd p{fd, POLLIN, 0};
    ssize_t n = poll(&p, 1, 10000) == 1 ? recv(fd, bytes, sizeof bytes, 0) : 0;
    if (n <= 0 || polls > 1000) {
      std::fprintf(stderr, "no answer\n");
      std::exit(1);
    }
    got.append(bytes, static_cast<size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string kind = argc > 1 ? argv[1] : "";
  if (kind != "silent" && kind != "kept" && kind != "stream") {
    std::fprintf(stderr, "usage: %s silent|kept|stream [CONNECTIONS] [THREADS]\n", argv[0]);
    return 2;
  }
  int count = argc > 2 ? std::atoi(argv[2]) : 10000;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  Routes routes;
  HttpSettings settings;
  settings.port = 0;
  settings.threads = argc > 3 ? std::atoi(argv[3]) : 8;
  settings.connections_per_address = 0;
  settings.idle_seconds = 3600;
  settings.log_fd = -1;
  HttpServer server(settings, routes);
  std::string error;
  if (!server.bind(error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::thread serving([&] { server.run(); });
  // One of the kind first, so that what every connection shares (the
  // loops' first allocations, the handler's) is in the figure before.
  std::vector<int> clients{connect_to(server.port(), 0)};
  auto drive = [&](int fd) {
    if (kind == "kept") {
      static const std::string kGet = "GET /api/scores HTTP/1.1\r\nHost: x\r\n\r\n";
      send(fd, kGet.data(), kGet.size(), MSG_NOSIGNAL);
      read_until(fd, std::string(6000, ' '));
    } else if (kind == "stream") {
      static const std::string kGet = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
      send(fd, kGet.data(), kGet.size(), MSG_NOSIGNAL);
      read_until(fd, ":\n\n");
    }
  };
  drive(clients[0]);
  size_t base_descriptors = open_descriptors();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long before = resident_kb();
  for (int i = 1; i <= count; ++i) {
    clients.push_back(connect_to(server.port(), i));
    drive(clients.back());
  }
  // Each connection the server has taken is a descriptor of its own here.
  for (int waits = 0; open_descriptors() < base_descriptors + 2 * static_cast<size_t>(count) && waits < 600; ++waits) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  long after = resident_kb();
  std::printf("%s: %d connections, %d threads: resident %ld KB before, %ld KB after: %.1f KB a connection\n",
              kind.c_str(), count, settings.threads, before, after, static_cast<double>(after - before) / count);
  server.stop();
  serving.join();
  for (int fd : clients) close(fd);
}
