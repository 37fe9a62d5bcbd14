// The player's words for each change of a network session, on each side.
#include "net/session_news.h"

#include <gtest/gtest.h>

namespace {

// One change of the session, the side it is told on and the exact text for each of three places.
// An empty string means that nothing is said there, and this is checked like any other text.
struct Case {
  SessionNews news;
  bool host, playing;
  const char* console;
  // Among these cases a notice appears just when the other player drops out during a match, on
  // both sides, since play goes on without that player.
  const char* notice;
  const char* lobby;
};

// Every event on each side, in a match and out of it, where the two differ.
TEST(SessionNews, EachEventToldOnEachSideInThePlayersWords) {
  const Case cases[] = {
      {SessionNews::Joined, true, false, "Anna joined", "", "Anna joined"},
      {SessionNews::Joined, false, false, "connected to Anna", "", "Connected to Anna, waiting for the host"},
      {SessionNews::OtherLeft, true, true, "Anna left the game", "", "Anna left the game. Waiting for a player on port 29517"},
      {SessionNews::OtherLeft, false, true, "The host left the game", "", "The host left the game"},
      {SessionNews::OtherLeft, false, false, "The host left the game", "", "The host left the game"},
      {SessionNews::OtherDropped, true, true, "Anna dropped out: playing on alone", "Anna dropped out: playing on alone",
       "Anna dropped out. Waiting for a player on port 29517"},
      {SessionNews::OtherDropped, true, false, "Anna is gone", "", "Anna dropped out. Waiting for a player on port 29517"},
      {SessionNews::OtherDropped, false, true, "Anna dropped out: playing on alone",
       "The host dropped out: playing on alone", "The host dropped out"},
      {SessionNews::OtherDropped, false, false, "Anna is gone", "", "The host dropped out"},
      {SessionNews::Desync, true, true, "the match stopped: its report is /state/vexbolt/desync-3-120-host.txt", "",
       "Out of step with Anna: the match stopped (see desync-3-120-host.txt)"},
      {SessionNews::Desync, false, false, "the match stopped: its report is /state/vexbolt/desync-3-120-host.txt", "",
       "Out of step with Anna: the match stopped (see desync-3-120-host.txt)"},
      {SessionNews::DesyncUnreported, false, true, "the match stopped", "", "Out of step with Anna: the match stopped"},
      // A host closes its own game; a guest leaves the host's.
      {SessionNews::YouLeft, true, false, "", "", "You closed your game"},
      {SessionNews::YouLeft, false, true, "", "", "You left Anna's game"},
      {SessionNews::Greeted, true, false, "", "", "Anna is joining"},
      {SessionNews::ArenaSending, true, false, "Anna is downloading the arena", "", "Anna joined and is downloading the arena"},
      {SessionNews::NotReady, true, false, "cannot start: the arena still downloads for Anna", "",
       "The arena still downloads for Anna: the match starts once every guest has it"},
      {SessionNews::ArenaDownloading, false, false, "downloading the host's arena hall.level", "",
       "Downloading the host's arena hall.level"},
      {SessionNews::ArenaRefused, false, false, "cannot play the host's arena hall.level: it is cut off", "",
       "Cannot play the host's arena hall.level: it is cut off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lobby) + (c.host ? " (host" : " (guest") + (c.playing ? ", playing)" : ")"));
    SessionFacts facts;
    facts.host = c.host;
    facts.playing = c.playing;
    facts.name = "Anna";
    facts.port = 29517;
    facts.file = "desync-3-120-host.txt";
    facts.path = "/state/vexbolt/desync-3-120-host.txt";
    facts.arena = "hall.level";
    facts.reason = "it is cut off";
    const SessionLines lines = DescribeSession(c.news, facts);
    EXPECT_EQ(lines.console, c.console);
    EXPECT_EQ(lines.notice, c.notice);
    EXPECT_EQ(lines.lobby, c.lobby);
  }
}

// A name is put in as it is, even one that looks like a field to fill.
TEST(SessionNews, NamesAreTakenLiterally) {
  // Filling the fields one after another over the whole text would also fill those inside the
  // name, turning its "{port}" into 7. The name must come through unchanged while the port at the
  // end of the sentence is still filled in.
  SessionFacts facts;
  facts.host = true;
  facts.name = "{port}{name}";
  facts.port = 7;
  EXPECT_EQ(DescribeSession(SessionNews::OtherLeft, facts).lobby, "{port}{name} left the game. Waiting for a player on port 7");
}

}  // namespace
