#include "postgres_listener.h"

#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// A lost database is tried again after 0.1 s, then twice as long each time,
// at most 5 s apart.
constexpr int kFirstPauseMs = 100;
constexpr int kLongestPauseMs = 5000;
// A connection silent this long is asked a question: a database gone
// without closing its socket (a machine lost) is noticed.
constexpr int kQuietCheckMs = 10000;

constexpr const char* kListenerName = "zentharax-server listener";

struct Finish {
  void operator()(PGconn* c) const { PQfinish(c); }
};

bool command_ok(PGconn* c, const std::string& sql) {
  PGresult* r = PQexec(c, sql.c_str());
  bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  PQclear(r);
  return ok;
}

}  // namespace

PostgresListener::PostgresListener(std::string url, std::vector<std::string> channels, Storage::Heard heard)
    : url_(std::move(url)), channels_(std::move(channels)), heard_(std::move(heard)) {
  if (pipe(stop_pipe_) != 0) throw std::runtime_error("the database listener's pipe cannot be made");
  thread_ = std::thread([this] { run(); });
}

PostgresListener::~PostgresListener() {
  stopping_ = true;
  char byte = 0;
  ssize_t written = ::write(stop_pipe_[1], &byte, 1);
  static_cast<void>(written);  // a full pipe wakes the thread as well
  thread_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

void PostgresListener::run() {
  int pause_ms = kFirstPauseMs;
  while (!stopping_) {
    if (listen_once()) pause_ms = kFirstPauseMs;
    if (!pause(pause_ms)) return;
    pause_ms = std::min(pause_ms * 2, kLongestPauseMs);
  }
}

bool PostgresListener::pause(int ms) {
  pollfd stop = {stop_pipe_[0], POLLIN, 0};
  poll(&stop, 1, ms);
  return !stopping_;
}

bool PostgresListener::listen_once() {
  // Named, so an operator tells it among the server's connections.
  const char* keys[] = {"dbname", "application_name", nullptr};
  const char* values[] = {url_.c_str(), kListenerName, nullptr};
  std::unique_ptr<PGconn, Finish> c(PQconnectdbParams(keys, values, 1));
  if (PQstatus(c.get()) != CONNECTION_OK) return false;
  for (const std::string& channel : channels_) {
    // The channels are this program's own names, quoted as identifiers.
    char* quoted = PQescapeIdentifier(c.get(), channel.c_str(), channel.size());
    if (!quoted) return false;
    bool ok = command_ok(c.get(), std::string("LISTEN ") + quoted);
    PQfreemem(quoted);
    if (!ok) return false;
  }
  connected_ = true;
  heard_("", "");
  int socket = PQsocket(c.get());
  while (!stopping_) {
    pollfd fds[2] = {{stop_pipe_[0], POLLIN, 0}, {socket, POLLIN, 0}};
    int ready = poll(fds, 2, kQuietCheckMs);
    if (stopping_) break;
    if (ready == 0 && !command_ok(c.get(), "SELECT 1")) break;
    if (PQconsumeInput(c.get()) == 0) break;
    while (PGnotify* n = PQnotifies(c.get())) {
      std::string channel = n->relname;
      std::string payload = n->extra;
      PQfreemem(n);
      heard_(channel, payload);
    }
  }
  connected_ = false;
  return true;
}
