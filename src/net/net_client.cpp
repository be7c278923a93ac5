/*
 * Keeps one helper process, turning requests into frames for it and its frames into answers.
 * Callers put frame bytes in outgoing_, which the writer thread pushes into the helper's input;
 * the reader thread cuts frames out of its output and files them in answers_. One mutex guards the
 * queues, the id counter, closing_ and ended_. An id in awaited_ is a request still owed its last
 * answer, and answers for other ids are dropped. Once the output ends or breaks the protocol,
 * ended_ is set and the ids left in awaited_ become failures as callers ask.
 */
#include "net/net_client.h"

#include <filesystem>
#include <system_error>

#include "net/net_frames.h"
#include "platform/child_process.h"
#include "platform/executable_dir.h"
#include "platform/file_names.h"

namespace {

// Past the helper's own deadlines (a connection within 10 s, a request
// within 60 s), with room to spare.
constexpr std::chrono::seconds kAnswerBound{90};

}  // namespace

std::string find_net_helper(const std::string& exe_dir, const std::string& helpers_from_exe_dir) {
  if (exe_dir.empty()) return "";
  std::string name = ChildProcess::program_file("zentharax-net");
  std::filesystem::path dir = fs_path(exe_dir);
  // With exe_dir "/opt/game/bin" and "../lib", the second candidate is "/opt/game/lib/" and the
  // file name: the ".." is folded as text, without following links.
  for (const std::filesystem::path& candidate :
       {dir / name, (dir / fs_path(helpers_from_exe_dir) / name).lexically_normal()}) {
    // The error_code form gives false for a path that cannot be examined instead of throwing, so
    // the search goes on.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
  }
  return "";
}

std::unique_ptr<NetClient> NetClient::start(std::string& why) {
  std::string path = find_net_helper(executable_dir(), ZX_NET_FROM_BIN_DIR);
  if (path.empty()) {
    why = "the network helper " + ChildProcess::program_file("zentharax-net") + " is not installed with the game";
    return nullptr;
  }
  std::string failure;
  auto helper = ChildProcess::start(path, failure);
  if (!helper) {
    why = "cannot run the network helper " + path + ": " + failure;
    return nullptr;
  }
  return std::make_unique<NetClient>(std::move(helper));
}

// The threads start in the body, when every member they use has been built. They hold this, so the
// object must stay where it is.
NetClient::NetClient(std::unique_ptr<ChildProcess> helper) : helper_(std::move(helper)) {
  reader_ = std::thread([this] { read_answers(); });
  writer_ = std::thread([this] { write_requests(); });
}

// The writer is joined before the input is closed: it first sends what is still queued, and no
// write can then be running on a closed pipe.
NetClient::~NetClient() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  to_send_.notify_all();
  writer_.join();
  // Its input closed, the helper ends, and with its output the reader.
  helper_->close_input();
  reader_.join();
  // Neither thread uses helper_ any more; its destructor waits for the process to end.
  helper_.reset();
}

// Requests go to the helper from this thread, so a helper slow to read
// never holds up the one that sent them.
void NetClient::write_requests() {
  std::unique_lock lock(mutex_);
  for (;;) {
    to_send_.wait(lock, [this] { return closing_ || !outgoing_.empty(); });
    // closing_ alone does not end the thread: frames queued before it was set still go out, and
    // only an empty queue returns.
    if (outgoing_.empty()) return;
    std::string bytes = std::move(outgoing_.front());
    outgoing_.pop_front();
    // The write can block while the pipe is full, so it runs without the lock; bytes was moved out
    // of the queue, which callers may meanwhile add to.
    lock.unlock();
    // A helper gone is seen by the reader, which ends every request awaited.
    bool written = helper_->write_all(bytes);
    lock.lock();
    if (!written) outgoing_.clear();
  }
}

void NetClient::read_answers() {
  FrameReader frames;
  char buffer[1 << 16];
  std::string why;
  for (;;) {
    size_t got = helper_->read_some(buffer, sizeof buffer);
    if (got == 0) {
      why = "the network helper ended";
      break;
    }
    frames.add(std::string_view(buffer, got));
    std::lock_guard lock(mutex_);
    // One read may bring several frames or a piece of one. Whole ones are filed under a single
    // lock, and the rest stays in frames for the next read.
    while (auto frame = frames.next()) {
      if (frame->kind != FrameKind::reply && frame->kind != FrameKind::failed && frame->kind != FrameKind::event) {
        why = "the network helper sent a request";
        break;
      }
      if (frame->kind == FrameKind::event) {
        // The id is only looked up, not erased: an event does not end its stream, the later reply
        // or failure does.
        if (!awaited_.contains(frame->id)) continue;  // a stream given up on
        answers_.push_back(
            {frame->id, 0, -1, "", "",
             NetEvent{std::move(frame->parts[0]), std::move(frame->parts[1]), std::move(frame->parts[2])}});
        answered_.notify_all();
        continue;
      }
      // The id leaves awaited_ under the same lock that queues the answer, so an answered request
      // cannot also be given a failure from ended_.
      if (!awaited_.erase(frame->id)) continue;  // an answer given up on
      NetAnswer answer;
      answer.id = frame->id;
      if (frame->kind == FrameKind::reply) {
        answer.status = static_cast<long>(frame->numbers[0]);
        answer.retry_after = static_cast<long>(frame->numbers[1]);
        answer.body = std::move(frame->parts[0]);
      } else {
        answer.failure = std::move(frame->parts[0]);
      }
      answers_.push_back(std::move(answer));
      answered_.notify_all();
    }
    if (!why.empty()) break;
    if (!frames.error().empty()) {
      why = "the network helper broke the protocol: " + frames.error();
      break;
    }
  }
  std::lock_guard lock(mutex_);
  ended_ = why;
  answered_.notify_all();
}

uint32_t NetClient::send(const NetRequest& request) {
  Frame frame;
  frame.kind = request.post ? FrameKind::post : FrameKind::get;
  frame.parts.push_back(request.url);
  if (request.post) frame.parts.push_back(request.body);
  std::lock_guard lock(mutex_);
  frame.id = ++last_id_;
  // Refused here because frame_bytes would cut a part down to its bound and send it so. The id
  // never enters awaited_; its failure is queued at once and reaches the caller as any other
  // answer does.
  if (request.url.size() > kMaxUrlBytes || request.body.size() > kMaxRequestBodyBytes) {
    answers_.push_back(
        {frame.id, 0, -1, "",
         request.body.size() > kMaxRequestBodyBytes ? "the body is too long to send" : "the URL is too long",
         std::nullopt});
    answered_.notify_all();
    return frame.id;
  }
  return queue_locked(frame);
}

// Call with mutex_ held. The id must be in awaited_ before the writer can send the frame, or a
// quick answer would be dropped as one given up on.
uint32_t NetClient::queue_locked(const Frame& frame) {
  awaited_.insert(frame.id);
  outgoing_.push_back(frame_bytes(frame));
  to_send_.notify_all();
  return frame.id;
}

uint32_t NetClient::stream(const std::string& url, const std::string& last_event_id) {
  std::lock_guard lock(mutex_);
  uint32_t id = ++last_id_;
  if (url.size() > kMaxUrlBytes || last_event_id.size() > kMaxEventNameBytes) {
    answers_.push_back(
        {id, 0, -1, "", url.size() > kMaxUrlBytes ? "the URL is too long" : "the event id is too long", std::nullopt});
    answered_.notify_all();
    return id;
  }
  return queue_locked({FrameKind::stream, id, {}, {url, last_event_id}});
}

// One lock covers all the steps, so the reader cannot file an event between them. The cancel frame
// queues behind the request's own, even when that has not been sent yet.
void NetClient::cancel(uint32_t id) {
  std::lock_guard lock(mutex_);
  awaited_.erase(id);
  std::erase_if(answers_, [id](const NetAnswer& answer) { return answer.id == id; });
  outgoing_.push_back(frame_bytes({FrameKind::cancel, id, {}, {}}));
  to_send_.notify_all();
}

// Call with mutex_ held. Without an id it takes the oldest answer, with one the oldest for that
// id, leaving the others in order. Queued answers go before failures made from ended_, so a reply
// that came just before the helper ended is still delivered.
std::optional<NetAnswer> NetClient::take_locked(std::optional<uint32_t> id) {
  for (auto it = answers_.begin(); it != answers_.end(); ++it) {
    if (id && it->id != *id) continue;
    NetAnswer answer = std::move(*it);
    answers_.erase(it);
    return answer;
  }
  // Once the helper can answer no more, each request it left is a failure.
  if (!ended_.empty()) {
    auto left = id ? awaited_.find(*id) : awaited_.begin();
    if (left != awaited_.end()) {
      NetAnswer answer{*left, 0, -1, "", ended_, std::nullopt};
      awaited_.erase(left);
      return answer;
    }
  }
  return std::nullopt;
}

std::optional<NetAnswer> NetClient::next(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  std::optional<NetAnswer> answer;
  // The predicate itself takes the answer, so finding and removing it are one step under the lock.
  // It runs before any waiting, so a wait of zero still gives what has come.
  answered_.wait_for(lock, wait, [&] { return (answer = take_locked(std::nullopt)).has_value(); });
  return answer;
}

NetAnswer NetClient::exchange(const NetRequest& request) {
  uint32_t id = send(request);
  // An answer filed between send() and this lock is not missed, as the predicate looks in answers_
  // before it waits.
  std::unique_lock lock(mutex_);
  std::optional<NetAnswer> answer;
  if (answered_.wait_for(lock, kAnswerBound, [&] { return (answer = take_locked(id)).has_value(); })) return *answer;
  // With the id gone from awaited_, read_answers drops a late answer instead of leaving it in
  // answers_ for next() to find.
  awaited_.erase(id);
  return {id,          0, -1, "", "no answer from the network helper in " + std::to_string(kAnswerBound.count()) + " s",
          std::nullopt};
}
