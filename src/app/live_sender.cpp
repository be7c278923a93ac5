/*
 * Sends the games of a run to a score server from a queue, one game at a time. add() puts the
 * recorder's pieces into the back game; step() issues what is due, with at most one request out
 * for the front game and one for each awaited verdict; answered() matches an answer to its request
 * by id and moves that game or verdict on. A game leaves the queue when its verdict is awaited or
 * it is given up. Until then even acknowledged lines stay in memory, so that a resend can start
 * from an earlier one.
 */
#include "app/live_sender.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "app/error_lines.h"
#include "replay/replay_file.h"
#include "scores/score_table.h"

namespace {

constexpr size_t kKeyDigits = 32;

bool is_key(const std::string& key) {
  return key.size() == kKeyDigits &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A server briefly away or busy: what it has not acknowledged goes again.
bool passing_failure(const NetAnswer& answer) {
  return answer.status == 0 || answer.status == 429 || answer.status >= 500;
}

// The acknowledged count an answer gives, if it is one a game of count
// lines can have.
std::optional<size_t> acked_of(const NetAnswer& answer, size_t count) {
  std::optional<int64_t> acked = answer_number(answer, "acked");
  if (!acked || *acked < 0 || static_cast<uint64_t>(*acked) > count) return std::nullopt;
  return static_cast<size_t>(*acked);
}

// Tells the flush lines added by send_front() from the game's own: a flush line with a clock in it
// counts as the game's and stays in the kept copy.
bool clockless_flush(std::string_view line) {
  return line.starts_with("flush ") && line.find(" clock ") == std::string_view::npos;
}

}  // namespace

LiveSender::LiveSender(std::string server, std::string name, const char* program, Send send)
    : server_(std::move(server)), name_(std::move(name)), program_(program), send_(std::move(send)) {}

void LiveSender::add(GameLines&& piece) {
  if (piece.begins) {
    // Decided anew at each game's beginning: with four games in the queue a fifth is dropped, and
    // dropping_ then makes its later pieces go nowhere, so that they are not added to the fourth.
    dropping_ = games_.size() >= kMostGamesWaiting;
    if (dropping_) {
      print_error_line(program_, "this game is not sent live: " + std::to_string(games_.size()) +
                                     " games before it still wait for the score server");
      all_verified_ = false;
      return;
    }
    games_.push_back({});
    games_.back().daily = piece.daily;
  }
  if (dropping_ || games_.empty() || games_.back().ended) return;
  Game& live = games_.back();
  append(live, piece.text);
  live.polls = piece.polls;
  if (piece.ends) {
    live.ended = true;
    live.score = piece.score;
  }
}

// Offsets are taken before the text is joined on, hence the old size plus at: to 10 bytes kept,
// "ab\ncd\n" adds starts 10 and 13. Each call starts a new line, so text must come in whole lines
// or the count shared with the server goes wrong.
void LiveSender::append(Game& live, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    live.line_starts.push_back(live.text.size() + at);
    size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  live.text += text;
}

void LiveSender::step(Clock::time_point now) {
  for (Watch& watch : watches_) {
    // An asked_id of 0 means no request is out, so a verdict is not asked for again before its
    // answer has come.
    if (watch.asked_id != 0) continue;
    if (std::optional<NetRequest> request = watch.verdict->due(now)) watch.asked_id = send_(*request);
  }
  std::erase_if(watches_, [this](const Watch& watch) {
    if (!watch.verdict->outcome()) return false;
    all_verified_ = all_verified_ && *watch.verdict->outcome() == 0;
    return true;
  });
  if (!games_.empty() && asked_ == Asked::nothing && now >= next_send_) send_front(now);
}

void LiveSender::send_front(Clock::time_point now) {
  Game& live = games_.front();
  // A daily game played from the day the server named, not a seed's practice.
  std::string day = live.daily.size() == 10 && is_daily_mark(live.daily) ? "&day=" + live.daily : "";
  // Id 0 marks a game not yet opened, or one the server ended early: both are opened here before
  // any line goes.
  if (live.id == 0) {
    asked_ = Asked::open;
    asked_id_ = send_({true, server_ + "/api/live?name=" + percent_encoded(name_) + day, ""});
    return;
  }
  if (live.submitting) {
    // The game as the board keeps it: its lines but the flush lines added
    // in sending, its score in its header.
    std::string kept;
    for (size_t i = 0; i < live.line_starts.size(); ++i) {
      size_t end = i + 1 < live.line_starts.size() ? live.line_starts[i + 1] : live.text.size();
      std::string_view line = std::string_view(live.text).substr(live.line_starts[i], end - live.line_starts[i]);
      if (!clockless_flush(line)) kept += line;
    }
    size_t score = kept.find(" score=0 ");
    // The score is filled in only if the match lies in the header, the first line. A failed find
    // gives npos, which is below nothing, so it replaces nothing. 9 is the length of " score=0 ",
    // both spaces included.
    if (score < kept.find('\n')) kept.replace(score, 9, " score=" + std::to_string(live.score) + " ");
    asked_ = Asked::submit;
    asked_id_ = send_({true, server_ + "/api/games?name=" + percent_encoded(name_) + day, std::move(kept)});
    return;
  }
  // The flush line joins the kept text, so it is counted and resent like the others. None is added
  // without new polls, or an idle game would send for ever, nor after the end, where the final
  // line must stay last.
  if (!live.ended && live.polls > live.polls_flushed) {
    append(live, replay_flush_line(live.polls));
    live.polls_flushed = live.polls;
  }
  if (live.acked == live.line_starts.size()) return;
  std::string url = server_ + "/api/live/" + std::to_string(live.id) + "/lines?from=" + std::to_string(live.acked);
  if (live.ended) url += "&score=" + std::to_string(live.score);
  std::string body = live.key + "\n";
  // With 3 of 5 lines acknowledged, from=3 and the body holds the key, then the lines of index 3
  // and 4. The index is in range because the case of all being acknowledged has returned above.
  body.append(live.text, live.line_starts[live.acked]);
  asked_ = Asked::lines;
  // Remembered because add() may append more lines while this request is out.
  asked_end_ = live.line_starts.size();
  asked_id_ = send_({true, url, std::move(body)});
  next_send_ = now + kSendEvery;
}

bool LiveSender::answered(const NetAnswer& answer, Clock::time_point now) {
  for (Watch& watch : watches_) {
    if (watch.asked_id == 0 || watch.asked_id != answer.id) continue;
    watch.asked_id = 0;
    watch.verdict->answered(answer, now);
    return true;
  }
  if (asked_ == Asked::nothing || answer.id != asked_id_) return false;
  Asked asked = std::exchange(asked_, Asked::nothing);
  if (passing_failure(answer)) {
    retry_later(answer, now);
  } else if (asked == Asked::open) {
    opened(answer, now);
  } else if (asked == Asked::submit) {
    submitted(answer, now);
  } else {
    lines_answered(answer, now);
  }
  return true;
}

void LiveSender::opened(const NetAnswer& answer, Clock::time_point now) {
  if (answer.status != 201) return give_up(failed_answer(answer, server_));
  std::optional<int64_t> id = answer_number(answer, "id");
  std::optional<std::string> key = answer_text(answer, "key");
  // The key goes out as the first line of each body, so one of another form, such as with a line
  // break in it, is refused here.
  if (!id || *id < 1 || !key || !is_key(*key)) return give_up(not_its_answer(answer));
  Game& live = games_.front();
  live.id = *id;
  live.key = *key;
  // A game opened again after a 410 has a new id that keeps none of its lines, so all go again
  // from the first.
  live.acked = 0;
  unreachable_ = false;
  retry_wait_ = kFirstRetry;
  watchers_ = 0;
  tell("live game " + std::to_string(*id) + ": watch it at " + server_ + "/play/?live=" + std::to_string(*id));
  next_send_ = now;
}

void LiveSender::lines_answered(const NetAnswer& answer, Clock::time_point now) {
  Game& live = games_.front();
  std::optional<size_t> acked = acked_of(answer, live.line_starts.size());
  if (answer.status == 409 && acked) {
    // The server keeps fewer lines than were thought kept: from there.
    live.acked = *acked;
    next_send_ = now;
    return;
  }
  if (answer.status == 410) {
    next_send_ = now;
    // An answer without a usable count leaves acked empty, which equals no size, so such a game is
    // opened anew instead of submitted.
    if (live.ended && acked == live.line_starts.size()) {
      // Its final line was kept, the answer saying so lost: the board has it.
      live.submitting = true;
      return;
    }
    // Ended by the server before its end (nothing came for too long): live
    // again as a new game, from its first line.
    tell("live game " + std::to_string(live.id) + " was ended by the score server (" + printable(answer.body) +
         "); sending it again as a new live game");
    live.id = 0;
    live.key.clear();
    return;
  }
  if (answer.status != 200) return give_up(failed_answer(answer, server_));
  if (!acked) return give_up(not_its_answer(answer));
  live.acked = *acked;
  watchers_ = answer_number(answer, "watchers").value_or(watchers_);
  unreachable_ = false;
  retry_wait_ = kFirstRetry;
  // Fewer lines kept than the request carried: the rest goes at once. Lines added since then wait
  // out the usual half second.
  if (live.acked < asked_end_) next_send_ = now;
  if (!live.ended || live.acked < live.line_starts.size()) return;
  std::optional<int64_t> board_id = answer_number(answer, "game");
  if (!board_id || *board_id < 1) return give_up(not_its_answer(answer));
  await_verdict(*board_id, answer, now);
}

void LiveSender::submitted(const NetAnswer& answer, Clock::time_point now) {
  if (answer.status != 202) return give_up(failed_answer(answer, server_));
  std::optional<int64_t> board_id = answer_number(answer, "id");
  if (!board_id || *board_id < 1) return give_up(not_its_answer(answer));
  await_verdict(*board_id, answer, now);
}

void LiveSender::await_verdict(int64_t board_id, const NetAnswer& answer, Clock::time_point now) {
  tell("game " + std::to_string(board_id) + " " + printable(answer_text(answer, "status").value_or("queued")) +
       "; waiting for the server's verdict");
  // The watch has its own board id, so the game's text can go and the next game can start while
  // the verdict is still awaited.
  watches_.push_back({std::make_unique<VerdictWatch>(server_, board_id, program_, now), 0});
  games_.pop_front();
  unreachable_ = false;
  retry_wait_ = kFirstRetry;
  next_send_ = now;
}

void LiveSender::retry_later(const NetAnswer& answer, Clock::time_point now) {
  // Only the first failure in a row is printed; the next accepted answer clears unreachable_ and
  // so lets a later one be told.
  if (!unreachable_) {
    print_error_line(program_, failed_answer(answer, server_) + "; the game's lines are kept and sent again");
  }
  unreachable_ = true;
  // Without a Retry-After the waits run 0.5, 1, 2, 4, 8 and then 8 seconds again. A Retry-After
  // can only lengthen them: 3 at the first failure waits 3 seconds, 60 waits 30.
  std::chrono::milliseconds wait = retry_wait_;
  if (answer.retry_after > 0) {
    wait = std::max(wait,
                    std::chrono::milliseconds(std::min<long>(answer.retry_after, kLongestRetryAfter.count()) * 1000));
  }
  retry_wait_ = std::min(retry_wait_ * 2, kLongestRetry);
  next_send_ = now + wait;
}

void LiveSender::give_up(const std::string& why) {
  Game& live = games_.front();
  // The line is put together before the pop, since live refers to the game that goes away with it.
  print_error_line(program_, why + (live.id != 0 ? "; live game " + std::to_string(live.id) + " goes no further"
                                                 : "; the game is not live"));
  games_.pop_front();
  all_verified_ = false;
  next_send_ = {};
}

std::string LiveSender::caption_note() const {
  if (games_.empty()) return "";
  if (unreachable_) return "live, the score server cannot be reached";
  if (games_.front().id == 0) return "live, opening";
  return "live, " + std::to_string(watchers_) + " watching";
}

void LiveSender::tell(const std::string& line) const {
  std::printf("%s: %s\n", program_, line.c_str());
  std::fflush(stdout);
}
