#pragma once
// The packets the peers of a network match exchange, each kind one row of one table (its kind byte,
// its exact length, its reader and writer), so the parser and the writer cannot drift apart.
// Every packet is outside input: it is read through one bounded reader and checked whole before
// anything of it is used; a packet that fails a check is dropped and counted, never trusted.
//
// Every integer is little-endian. A text field is a fixed number of bytes: the text, then zero bytes
// to the end; it holds printable ASCII only and at least one zero byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/player_input.h"
#include "gameplay/bot.h"
#include "gameplay/random.h"
#include "gameplay/versus.h"

// Raised whenever a packet's layout or meaning changes. The hello packet keeps its leading fields
// (up to the name) in every version and only grows at its end, and the parser reads those fields
// first, so that a peer of another version is told so rather than dropped.
constexpr uint16_t kProtocolVersion = 10;

constexpr size_t kNameFieldSize = 16;        // a player's name: at most 15 characters
constexpr size_t kVersionFieldSize = 16;     // the program's version text
constexpr size_t kLevelFieldSize = 100;      // the level file's name, as Game::levelFileName holds it
constexpr uint32_t kMaxInputRun = 32;        // inputs in one input packet: half a second of ticks
constexpr uint32_t kMaxArenaDownloadBytes = 8 * 1024 * 1024;  // a downloaded level file and arena together
constexpr uint32_t kMaxLevelFileBytes = 4096;  // a level file is its arena's name and a title
// A tick in a packet lies within this many ticks of the receiver's current tick; the peers are
// never more than a few ticks apart, since none runs a tick without every other's input.
constexpr uint32_t kTickWindow = 128;
constexpr size_t kArenaChunkBytes = 1024;    // bytes of a downloaded arena in one chunk: one datagram

enum class PacketKind : uint8_t {
  Hello = 1,    // guest to host, first: who it is and what it plays
  Welcome = 2,  // host to guest: accepted
  Refuse = 3,   // host to guest: refused, and why; the host then disconnects
  Start = 4,    // host to each guest: the match starts
  Input = 5,    // either way, every tick: the sender's acks and the inputs the receiver lacks
  Hash = 6,     // either way, every kHashIntervalTicks: one player's match hash after a tick
  Quit = 7,     // either way: the sender leaves the session
  Gone = 8,     // host to each guest: a guest left or dropped during the match
  ArenaRequest = 9,  // guest to host: it lacks the welcome's arena and asks for it
  ArenaOffer = 10,   // host to guest: the sizes of the level file and the arena about to come
  ArenaChunk = 11,   // host to guest: the next kArenaChunkBytes (or fewer, last) of the level, then the arena
  ArenaEnd = 12,     // host to guest: every chunk went out (or, before any offer, the host has none to send)
  Ready = 13,        // guest to host: it holds the host's arena, and its build's fingerprint on it
  Rules = 14,        // host to guest: the mode and limits chosen in its lobby, on joining and at each change
  Pings = 15,        // host to each guest, now and then: every player's round trip to the host, for show
  Roster = 16,       // host to each guest in the lobby, at each change and now and then: the arena and every player
};

constexpr uint16_t kMaxShownPingMs = 9999;  // a round trip beyond this is sent and shown as this

// Why the host refused a guest, in the order the host checks.
enum class RefuseReason : uint8_t {
  ProtocolVersion = 1,
  ProgramVersion = 2,
  LevelFile = 3,  // sent by older versions only: the guest now plays the host's arena
  Checksum = 4,   // the same
  HostFull = 5,
  Build = 6,    // the simulation as built plays the fingerprint match otherwise
  InMatch = 7,  // the host is playing a match; guests join in its lobby
};
constexpr uint8_t kLastRefuseReason = 7;

// The words a refusal line uses for `reason` ("another protocol version").
const char* RefuseReasonText(RefuseReason reason);

// A player's name as a console line shows it: "(no name)" when empty; a byte outside printable
// ASCII, and the backslash, as \xNN, so that a junk name reads as junk and never as another name.
std::string NameText(const std::string& name);

// The guest plays the host's arena, so its level and checksum say nothing to the host; the two
// fields stay (empty, 0) where older versions had them, so that their hellos are still read.
struct HelloPacket {
  uint16_t protocolVersion = kProtocolVersion;
  std::string programVersion;  // at most kVersionFieldSize - 1 characters
  std::string levelFile;       // unused: empty
  uint64_t checksum = 0;       // unused: 0
  std::string name;            // the guest player's name
  // MatchHash of the fixed match this build plays on the arena to be shared (BuildFingerprint): the
  // host's own, which it checks the guest's ready against. A guest knows the arena only from the
  // welcome, so it sends 0 here and its own in the ready.
  uint64_t fingerprint = 0;
};

struct StartPacket {
  uint32_t match = 0;                 // the host's count of the session's matches, this one included
  RandomState random = {};            // the generator's state at the match's start
  uint8_t playerCount = 0;            // 2..kMaxPlayers: the host and its guests
  uint8_t localIndex = 0;             // the receiving guest's place in players order, 1..playerCount-1
  std::string names[kMaxPlayers];     // in players order: the host's first; empty past playerCount
  VersusRules versus;                 // the host's choice of mode and limits (co-op: versus.on false)
  // The bots that fill the places the players leave, each its skill, playing after the players on
  // every machine: 0..kMaxBots, with playerCount at most kMaxPlayers. Sent as a count and kMaxBots
  // skill bytes, those past the count 0.
  std::vector<BotSkill> botSkills;
};

// The host's arena, named in the welcome: its level file's name for the player and the checksum a
// recording would carry (SimulationChecksum).
struct ArenaName {
  std::string levelName;  // 1..kLevelFieldSize - 1 characters
  uint64_t checksum = 0;
};

// The download of the host's arena: one stream, the level file's bytes then the arena's.
struct ArenaOfferPacket {
  uint64_t checksum = 0;    // the welcome's
  uint32_t levelBytes = 0;  // 1..kMaxLevelFileBytes from an honest host; the receiver checks
  uint32_t arenaBytes = 0;  // 1..; with levelBytes at most kMaxArenaDownloadBytes (the same)
};

struct ArenaChunkPacket {
  uint32_t index = 0;          // the chunk's place in the stream, from 0: its bytes start at index * kArenaChunkBytes
  std::vector<uint8_t> bytes;  // 1..kArenaChunkBytes
};

// A match started again soon after the last one runs the same ticks, so a late datagram of the
// last one fits the tick window: the input and hash packets name their match, and the receiver
// drops any of another.
// One player's inputs from one tick on.
struct InputRun {
  uint8_t player = 0;        // whose inputs, 0..kMaxPlayers-1
  uint32_t firstTick = 0;    // the tick of inputs[0]
  std::vector<PlayerInput> inputs;  // 1..kMaxInputRun of them
};

// Inputs travel through the host: a guest sends its own run, the host each guest one run of every
// other player.
struct InputPacket {
  uint32_t match = 0;        // the start packet's match number
  uint32_t acks[kMaxPlayers] = {};  // ticks of each player's inputs the sender holds in order
  std::vector<InputRun> runs;       // 1..kMaxPlayers-1 runs, each of another player
  // The pace of a rollback match, never the match itself: the sender's tick due by its clock as it
  // sent, and by how many ticks, on average, the sender's due tick led the receiver's last heard.
  uint32_t dueTick = 0;
  int8_t lead = 0;
  uint64_t token = 0;        // the session's token (the session stamps and checks it)
};

struct HashPacket {
  uint32_t match = 0;        // the start packet's match number
  uint8_t player = 0;        // whose hash, 0..kMaxPlayers-1
  uint32_t tick = 0;
  uint64_t hash = 0;  // MatchHash after the tick ran
  uint64_t token = 0;        // the session's token (the session stamps and checks it)
};

// Why a guest is gone from a match.
enum class GoneReason : uint8_t { Left = 1, Dropped = 2 };

// A guest is gone: every other plays on with its inputs up to `inputEnd`, then with empty ones.
struct GonePacket {
  uint32_t match = 0;        // the start packet's match number
  uint8_t player = 0;        // 1..kMaxPlayers-1
  GoneReason reason = GoneReason::Dropped;
  uint32_t inputEnd = 0;     // ticks of its inputs the host holds and relays: the ones that count
};

// One player of the host's lobby.
struct RosterEntry {
  std::string name;      // 1..kNameFieldSize - 1 characters
  uint16_t pingMs = 0;   // its round trip to the host, 0..kMaxShownPingMs; the host's own 0
  bool host = false;     // the host's own player: exactly one entry, never downloading
  bool downloading = false;  // a guest still fetching the arena (or not yet ready)
  uint8_t percent = 0;   // of the arena downloaded, 0..100; 0 unless downloading
  bool bot = false;      // a bot of the host's: after every person, ping 0, never the host, the
                         // receiver or downloading
};

// The host's lobby as every machine lists it.
struct RosterPacket {
  std::string arenaTitle;            // the arena as the host's menu names it: 1..kLevelFieldSize - 1 characters
  uint8_t you = 0;                   // the receiving guest's entry; never the host's
  std::vector<RosterEntry> players;  // 1..kMaxPlayers, the host's first, then the guests in joining
                                     // order, then the bots
};

// One packet of any kind; only the member of `kind` is meaningful.
struct Packet {
  PacketKind kind = PacketKind::Quit;
  HelloPacket hello;
  std::string welcomeName;   // Welcome: the host player's name
  RefuseReason refuse = RefuseReason::HostFull;
  StartPacket start;
  InputPacket input;
  HashPacket hash;
  GonePacket gone;
  uint64_t welcomeToken = 0;  // Welcome: the session's token, which every input and hash carries
  ArenaName arena;            // Welcome: the host's arena; ArenaRequest: its checksum only
  ArenaOfferPacket offer;
  ArenaChunkPacket chunk;
  uint32_t endBytes = 0;      // ArenaEnd: the bytes sent in all; 0: none will be
  uint64_t readyFingerprint = 0;  // Ready: the guest's BuildFingerprint on the host's arena
  VersusRules rules;          // Rules: the host's choice as it stands
  uint16_t pingMs[kMaxPlayers] = {};  // Pings: by player, 0..kMaxShownPingMs; the host's own 0
  RosterPacket roster;        // Roster
};

// The packet's bytes. The packet must hold values the parser accepts (texts that fit, runs of
// 1..kMaxInputRun inputs); anything else is a programmer error.
std::vector<uint8_t> WritePacket(const Packet& packet);

// True with `packet` filled when the bytes are one whole packet of a known kind, of exactly its
// length, with every value in range and every tick within kTickWindow of `currentTick`.
bool ParsePacket(const uint8_t* data, size_t size, uint32_t currentTick, Packet* packet);

// The name of the kind whose byte is `kind` ("roster"), "unknown" for none.
const char* PacketKindName(uint8_t kind);

// The largest packet of any kind, in bytes: the most the transport needs to accept.
size_t LargestPacketSize();

// For the protocol table in the README and the tests: each kind's name and length. A kind with
// runs (of inputs, of a chunk's bytes) has the length
// `baseLength + runHeaderSize * runs + runEntrySize * entries`.
struct PacketLayout {
  PacketKind kind;
  const char* name;
  size_t baseLength;     // bytes with the kind byte, without the runs
  size_t runHeaderSize;  // bytes per run before its entries (its count among them)
  size_t runEntrySize;   // bytes per entry of a run
  size_t maxRuns;        // the most runs a packet holds; 0 when the kind has none
  size_t maxRunEntries;  // the most entries a run holds
};
std::vector<PacketLayout> PacketLayouts();
