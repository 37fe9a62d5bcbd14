/*
 * Turns a session event into the texts a player sees on the console, over the match and in the
 * lobby. DescribeSession walks a constant table, Fits compares each row's event, side and match
 * state with the facts, and Fill puts the facts into the three wordings of the row found. Nothing
 * is kept between calls, so equal input gives equal lines.
 */
#include "net/session_news.h"

#include <cstring>

namespace {

enum class Side { Host, Guest, Either };
enum class When { Playing, NotPlaying, Always };

// {name}, {port}, {file} and {path} stand for the facts. The first row that fits is taken. The
// lines fit an 800-pixel window with a 15-character name (the HUD wraps a longer one).
struct NewsRow {
  SessionNews news;
  Side side;
  When when;
  const char* console;
  const char* notice;
  const char* lobby;
};

// No two rows fit the same event, side and match state, so their order decides nothing yet. A
// broader row (Either or Always) added for an event that has narrower ones must come after them,
// or it hides them.
const NewsRow kNews[] = {
    {SessionNews::Greeted, Side::Host, When::Always, "", "", "{name} is joining"},
    {SessionNews::Joined, Side::Host, When::Always, "{name} joined", "", "{name} joined"},
    {SessionNews::Joined, Side::Guest, When::Always, "connected to {name}", "",
     "Connected to {name}, waiting for the host"},
    {SessionNews::OtherLeft, Side::Host, When::Always, "{name} left the game", "",
     "{name} left the game. Waiting for a player on port {port}"},
    {SessionNews::OtherLeft, Side::Guest, When::Always, "The host left the game", "", "The host left the game"},
    {SessionNews::OtherDropped, Side::Host, When::Playing, "{name} dropped out: playing on alone",
     "{name} dropped out: playing on alone", "{name} dropped out. Waiting for a player on port {port}"},
    {SessionNews::OtherDropped, Side::Host, When::NotPlaying, "{name} is gone", "",
     "{name} dropped out. Waiting for a player on port {port}"},
    {SessionNews::OtherDropped, Side::Guest, When::Playing, "{name} dropped out: playing on alone",
     "The host dropped out: playing on alone", "The host dropped out"},
    {SessionNews::OtherDropped, Side::Guest, When::NotPlaying, "{name} is gone", "", "The host dropped out"},
    {SessionNews::Desync, Side::Either, When::Always, "the match stopped: its report is {path}", "", "Out of step with {name}: the match stopped (see {file})"},
    {SessionNews::DesyncUnreported, Side::Either, When::Always, "the match stopped", "",
     "Out of step with {name}: the match stopped"},
    {SessionNews::YouLeft, Side::Host, When::Always, "", "", "You closed your game"},
    {SessionNews::YouLeft, Side::Guest, When::Always, "", "", "You left {name}'s game"},
    {SessionNews::PlayerLeft, Side::Either, When::Always, "{name} left", "{name} left", "{name} left the match"},
    {SessionNews::PlayerDropped, Side::Either, When::Always, "{name} dropped", "{name} dropped", "{name} dropped out of the match"},
    {SessionNews::ArenaSending, Side::Host, When::Always, "{name} is downloading the arena", "",
     "{name} joined and is downloading the arena"},
    {SessionNews::NotReady, Side::Host, When::Always, "cannot start: the arena still downloads for {name}", "",
     "The arena still downloads for {name}: the match starts once every guest has it"},
    {SessionNews::ArenaDownloading, Side::Guest, When::Always, "downloading the host's arena {arena}", "",
     "Downloading the host's arena {arena}"},
    {SessionNews::ArenaRefused, Side::Guest, When::Always, "cannot play the host's arena {arena}: {reason}", "",
     "Cannot play the host's arena {arena}: {reason}"},
};

bool Fits(const NewsRow& row, SessionNews news, const SessionFacts& facts) {
  if (row.news != news) return false;
  // The inner comparison is true for a Host row and false for a Guest row, so a Guest row passes
  // when facts.host is false.
  if (row.side != Side::Either && (row.side == Side::Host) != facts.host) return false;
  return row.when == When::Always || (row.when == When::Playing) == facts.playing;
}

// One pass over the words, so that a fact that looks like a field (a name "{port}") stays as it is.
std::string Fill(const char* words, const SessionFacts& facts) {
  const struct {
    const char* key;
    // Owns its text because std::to_string returns a temporary, which a plain pointer would
    // outlive.
    std::string value;
  } fields[] = {{"{name}", facts.name}, {"{port}", std::to_string(facts.port)}, {"{file}", facts.file},
                {"{path}", facts.path}, {"{arena}", facts.arena}, {"{reason}", facts.reason}};
  std::string text;
  for (const char* at = words; *at != '\0';) {
    bool filled = false;
    for (const auto& field : fields) {
      const size_t length = std::strlen(field.key);
      // strncmp stops at the terminator, so a wording that ends in the middle of a key is not read
      // past its end.
      if (std::strncmp(at, field.key, length) != 0) continue;
      text += field.value;
      at += length;
      filled = true;
      break;
    }
    // Text that starts no known field, a lone brace included, is copied one character at a time.
    // Only `words` is scanned: with the name "{port}", "{name} joined" becomes "{port} joined".
    if (!filled) text += *at++;
  }
  return text;
}

}  // namespace

SessionLines DescribeSession(SessionNews news, const SessionFacts& facts) {
  for (const NewsRow& row : kNews) {
    if (Fits(row, news, facts)) return SessionLines{Fill(row.console, facts), Fill(row.notice, facts), Fill(row.lobby, facts)};
  }
  // No row fits, as for Greeted on a guest: all three lines stay empty.
  return SessionLines{};
}
