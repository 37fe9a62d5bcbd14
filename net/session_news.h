#pragma once
// What each side of a network game tells its player when the session changes: the console line,
// the notice over a match being played and the menu's lobby line, in the player's words. One table
// holds every wording, by event and side.
#include <cstdint>
#include <string>

enum class SessionNews {
  Greeted,            // host: the handshake passed; the guest is not ready until it has the arena
  Joined,             // the handshake passed (guest), and the guest has the arena (both)
  OtherLeft,          // the other player said quit
  OtherDropped,       // the other player went silent or lost the connection
  Desync,             // the match hashes differed: the match stopped, its report written
  DesyncUnreported,   // the same, the report not written
  YouLeft,            // this player left the network game
  PlayerLeft,         // a guest said quit during a match that others play on
  PlayerDropped,      // a guest went silent during a match that others play on
  ArenaSending,       // host: the guest lacks the arena and is downloading it
  NotReady,           // host: Start was pressed while guests ({name}: one or a list) still download
  ArenaDownloading,   // guest: downloading the host's arena
  ArenaRefused,       // guest: the host's arena cannot be had or played ({reason}); the join ends
};

struct SessionFacts {
  bool host = false;     // this side hosts
  bool playing = false;  // a match is being played on this side (not at its end screen, not in the menu)
  std::string name;      // the name of the player the news is about
  uint16_t port = 0;     // the host's port
  std::string file;      // the desync report's file name
  std::string path;      // the desync report's full path, for the console
  std::string arena;     // the host's arena's level name
  std::string reason;    // why the host's arena cannot be played
};

struct SessionLines {
  std::string console;  // empty: nothing printed
  std::string notice;   // over the match while playing; empty: none
  std::string lobby;    // the menu's lobby line from now on
};

SessionLines DescribeSession(SessionNews news, const SessionFacts& facts);
