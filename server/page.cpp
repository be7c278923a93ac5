/*
 * Builds the leaderboard's HTML as strings, along with the icon and the content policy that go
 * with it. A page is put together in order: leaderboard_top() opens the document through
 * page_head(), live_games_section() may add the games in play, and leaderboard_board() adds the
 * table and closes the document. Text from players passes through html_escaped() on its way in.
 * The one thing shared is kStyle, which both the page and the policy's hash are made from.
 */
#include "page.h"

#include <openssl/evp.h>

#include <cstdio>

namespace {

// The page's only inline content: the policy allows it by its hash, and
// no script at all.
constexpr const char* kStyle =
    "body{font-family:monospace;background:#000;color:#ddd;margin:2em}"
    "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:right}"
    "td.name,th.name{text-align:left}a{color:#6cf}";

// SHA-256 gives 32 bytes, which base64 makes 44 characters. The buffer of twice the largest digest
// also has room for the zero byte EVP_EncodeBlock writes after them, which the length leaves out.
std::string sha256_base64(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char encoded[2 * EVP_MAX_MD_SIZE];
  int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
  return {reinterpret_cast<const char*>(encoded), static_cast<size_t>(length)};
}

}  // namespace

const std::string& leaderboard_policy() {
  // Made once, at the first call. The browser hashes exactly what stands between the style tags,
  // so page_head has to write kStyle there with nothing added: one more line break and the style
  // is not applied.
  static const std::string policy = "default-src 'none'; style-src 'sha256-" + sha256_base64(kStyle) +
                                    "'; img-src 'self'; frame-ancestors 'self'; base-uri 'none'; form-action 'none'";
  return policy;
}

const std::string& favicon_svg() {
  // The ship in flight and a lander ahead of it, on the night sky.
  static const std::string icon =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
      "<rect width=\"16\" height=\"16\" fill=\"#000\"/>"
      "<path d=\"M1 7h7l5 2-5 2H1l2-2z\" fill=\"#6cf\"/>"
      "<rect x=\"12\" y=\"3\" width=\"3\" height=\"2\" fill=\"#f44\"/></svg>\n";
  return icon;
}

// Goes character by character over the input, so the ampersands it writes are not escaped again:
// "<&" becomes "&lt;&amp;". With both quotes covered, the result also fits inside a quoted
// attribute. Text escaped twice would show its entities.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Leaves body and html open; whoever builds the page closes them, as leaderboard_board does.
std::string page_head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escaped(title) +
         "</title>\n<link rel=\"icon\" type=\"image/svg+xml\" href=\"/favicon.svg\">\n<style>" + std::string(kStyle) +
         "</style>\n</head>\n<body>\n<h1>" + html_escaped(title) + "</h1>\n";
}

namespace {

// Minutes and seconds of play, as the tables show them.
std::string play_time(int64_t seconds) {
  char time[32];
  // Minutes are not carried into hours: 125 s shows as 2:05 and 3,725 s as 62:05.
  std::snprintf(time, sizeof time, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return time;
}

}  // namespace

std::string board_table(const ScorePage& page, bool can_watch) {
  std::string html =
      "<table>\n<tr><th>rank</th><th "
      "class=\"name\">name</th><th>score</th><th>wave</th><th>time</th><th>submitted</th><th></th></"
      "tr>\n";
  for (const RankedGame& r : page.entries) {
    const GameRecord& g = r.game;
    // The cast drops the fraction, so 59.9 s shows as 0:59.
    std::string time = play_time(static_cast<int64_t>(g.play_seconds));
    std::string id = std::to_string(g.id);
    html += "<tr><td>" + std::to_string(r.rank) + "</td><td class=\"name\">" + html_escaped(g.name) + "</td><td>" +
            std::to_string(g.score) + "</td><td>" + std::to_string(g.wave) + "</td><td>" + time + "</td><td>" +
            html_escaped(g.submitted) + "</td><td>";
    if (can_watch) html += "<a href=\"/play/?replay=game-" + id + ".replay\">watch</a> ";
    html += "<a href=\"/api/games/" + id + "/replay\">replay</a></td></tr>\n";
  }
  return html + "</table>\n";
}

std::string leaderboard_top(bool can_watch) {
  std::string html = page_head("ZENTHARAX hall of fame") +
                     "<p>Every score here was re-run by the server from the game's own inputs and reached. "
                     "Verified means played by the game's rules from a new game, not played by a person: a program "
                     "can play too. Names are labels, not identities: anyone can play under any name.</p>\n";
  if (can_watch) html += "<p><a href=\"/play/\">Play the game</a> in your browser.</p>\n";
  return html + "<p><a href=\"/daily\">Today's challenge</a>: one world a day, the same for everyone.</p>\n";
}

std::string live_games_section(const nlohmann::json& listing, bool can_watch) {
  const nlohmann::json& games = listing["games"];
  // Nothing at all for no games, so the page has no empty heading.
  if (games.empty()) return "";
  std::string html =
      "<h2>Playing now</h2>\n<table>\n<tr><th class=\"name\">name</th><th>time</th><th>started</th>"
      "<th>watching</th><th></th></tr>\n";
  // The listing is const, and its [] does not add a missing key, so each field read here must be
  // there, as in_play_listing writes them.
  for (const nlohmann::json& g : games) {
    std::string id = std::to_string(g["id"].get<int64_t>());
    html += "<tr><td class=\"name\">" + html_escaped(g["name"].get<std::string>()) + "</td><td>" +
            play_time(g["passes"].get<int64_t>() / 60) + "</td><td>" + html_escaped(g["started"].get<std::string>()) +
            "</td><td>" + std::to_string(g["watchers"].get<int64_t>()) + "</td><td>";
    if (can_watch) html += "<a href=\"/play/?live=" + id + "\">watch</a>";
    html += "</td></tr>\n";
  }
  return html + "</table>\n";
}

std::string leaderboard_board(const ScorePage& page, int64_t offset, int64_t limit, bool can_watch) {
  std::string html = board_table(page, can_watch) + "<p>";
  if (offset > 0) {
    // Held at 0 when less than a page lies before: offset 30 with limit 50 links to 0, not to -20.
    html += "<a href=\"/?offset=" + std::to_string(offset > limit ? offset - limit : 0) + "\">better</a> ";
  }
  // Only when games are left after this page: with offset 50 and limit 50, a total of 100 gives no
  // link and 101 gives one to offset 100.
  if (offset + limit < page.total) html += "<a href=\"/?offset=" + std::to_string(offset + limit) + "\">more</a> ";
  html += std::to_string(page.total) + " verified games</p>\n</body>\n</html>\n";
  return html;
}
