#pragma once
// The lockstep schedule of a network match, without the network or the game: which tick may run
// (every player's input for it is here), when the next one is due by the clock, which inputs still
// travel on each link, and whether the players' match hashes agree. A tick never runs on a guessed
// input: the peer that lacks one waits, and every wait has a deadline (Overdue).
//
// The peers form a star: player 0 is the host, and each guest's one link is to it. A guest sends
// its own inputs and hashes to the host; the host sends each guest every other player's, its own
// and the other guests' as they reach it. So every side holds every player's inputs and hashes,
// and each compares all hashes itself, to the same verdict. Only the host drops a guest, and says
// up to which tick its inputs count (DropPlayer), so that all play on alike.
#include <cstdint>
#include <map>
#include <vector>

#include "app/player_input.h"
#include "net/protocol.h"

// Every player's inputs begin with this many empty ones, and a lockstep match takes each local
// input for the tick this many after the one due, unless told another delay.
constexpr uint32_t kInputDelayTicks = 3;
constexpr uint32_t kMaxInputDelayTicks = 8;
constexpr uint32_t kHashIntervalTicks = 30; // each peer sends the match hash after every such tick
constexpr int32_t kWaitNoticeMs = 750;      // waiting this long puts the notice on the screen
// The unacknowledged inputs go out at least this often: a little over a tick, so that a peer that
// takes an input every tick sends one packet a tick rather than two.
constexpr int32_t kInputResendMs = 20;
// Each input packet carries the inputs no packet before carried and, again, this many before
// them, so that as many packets lost in a row cost nothing; a longer loss shows as acks that stand
// still (AckStale), and the inputs then go again from the oldest the other end lacks.
constexpr uint32_t kRedundantInputs = 3;
// How long past a link's round trip its acks may stand still before that: the other end answers
// about once a tick, give or take the link's jitter.
constexpr int32_t kAckSlackMs = 50;
constexpr int32_t kInputDropMs = 5000;      // a player awaited this long after its last new input is dropped
constexpr int32_t kHashDropMs = 10000;      // a player whose hash is this late is dropped

// What the match does next, in the idle callback; the caller repeats until None or Wait.
enum class TickAction {
  None,            // the next tick is not due yet
  TakeLocalInput,  // take the local player's input (AddLocalInput), then ask again
  Run,             // run the next tick (TakeTick)
  Wait,            // the next tick is due, but another player's input for it is not here
};

// Players' hashes differed after `tick`.
struct Desync {
  uint32_t tick = 0;
  uint64_t hashes[kMaxPlayers] = {};  // in players order
};

class Lockstep {
 public:
  // Match number `match` (the start packet's) of `playerCount` players, the local one at
  // `localIndex`, whose tick 0 is due at `startMs`. Ticks 0..kInputDelayTicks-1 run with empty
  // input for every player; each local input is for the tick `delay` after the one due.
  void Start(uint32_t match, int playerCount, int localIndex, int32_t startMs, uint32_t delay = kInputDelayTicks);

  TickAction NextAction(int32_t nowMs);
  // The local player's input for the first tick that has none.
  void AddLocalInput(const PlayerInput& input);
  // The due tick waits from `nowMs` on (while it did not already); EndWait: it waits no more, and the
  // schedule moves on by the wait, so that the time lost is not made up by a burst of ticks.
  void BeginWait(int32_t nowMs);
  void EndWait(int32_t nowMs);
  // The ticks due by the clock at `nowMs`: those whose tick clock time has come.
  uint32_t DueTicks(int32_t nowMs) const;
  // True when every player's input for the next tick is here.
  bool NextTickComplete() const { return MissingPlayer() < 0; }
  // `player`'s input for `tick` as TakeTick gives it, when it is here (true); else a guess: its
  // last input with its movement and look held and no actions taken (false).
  bool InputOrGuess(int player, uint32_t tick, PlayerInput* input) const;
  // The inputs of the next tick, in players order, into `inputs`; returns the tick and moves on. A
  // dropped player's past its last counted input are empty but for kActionGone.
  uint32_t TakeTick(PlayerInput inputs[kMaxPlayers]);

  // True when `player` is at the other end of one of this side's links: a guest's host, a host's
  // guests.
  bool IsLink(int player) const;
  // A received input packet on the link of `from` at `nowMs`: one of another match is dropped and
  // counted; else the inputs of its runs that this link carries and that continue the ones held are
  // kept, the rest ignored, and its acks tell which runs need not travel again.
  void Receive(int from, const InputPacket& packet, int32_t nowMs);
  // The packet to send on the link of `to` at `nowMs`: this side's acks, and a run of each player
  // the link carries this way that `to` lacks inputs of (at most kMaxInputRun): from
  // kRedundantInputs before the first not yet sent on the link, or from the oldest `to` has not
  // acknowledged when that is later or the ack is stale; when it lacks none, the newest input of
  // the first such player, to carry the acks.
  InputPacket Outgoing(int to, int32_t nowMs) const;
  // True when an input packet should go out on the link of `to` now: a local input was added since
  // the last one (a host's carries the guests' that came meanwhile), or kInputResendMs have passed;
  // after End, only while `to` has not acknowledged every tick run here or itself still asks for an
  // ack. MarkSent records that the packet Outgoing gave for the same `nowMs` went.
  bool SendDue(int to, int32_t nowMs) const;
  void MarkSent(int to, int32_t nowMs);
  // True when `to` holds every input this side sends it, up to the ticks run here.
  bool AckedThrough(int to) const;
  // True when `to` lacks `player`'s inputs sent on its link and its ack of them has not grown for
  // the link's round trip and kAckSlackMs: a packet was lost beyond what the redundant inputs
  // cover, so the next one goes from the oldest unacknowledged.
  bool AckStale(int to, int player, int32_t nowMs) const;

  // The match ended on this side at nextTick: no more ticks run, the inputs go on until acknowledged.
  void End(int32_t nowMs);
  // The first linked player past a deadline, to be dropped as silence would: the due tick has waited
  // for it kInputDropMs after its last new input; its hash of a tick has not come kHashDropMs after
  // its inputs showed that it ran the tick; or, after End, it has not acknowledged every tick for
  // kInputDropMs. -1 when none. A guest leaves the other guests to the host's deadlines.
  int Overdue(int32_t nowMs) const;
  // The player the due tick has waited for kWaitNoticeMs or more; -1 when none.
  int WaitingFor(int32_t nowMs) const;
  // Milliseconds left until `player` is dropped for sending no new input (0: due).
  int32_t DropInMs(int player, int32_t nowMs) const;

  // The player is gone: its first `inputEnd` inputs count, and from that tick on it plays with
  // empty input and nobody waits for it; its hashes are no longer compared.
  void DropPlayer(int player, uint32_t inputEnd);

  // True for the ticks after which the match hash is compared.
  static bool HashTick(uint32_t tick) { return tick % kHashIntervalTicks == 0; }
  // `player`'s match hash after `tick`; hashes of other ticks are ignored.
  void AddHash(int player, uint32_t tick, uint64_t hash);
  // A received hash packet on the link of `from`: one of another match, or of a player that link
  // does not carry this way, is dropped and counted, else AddHash.
  void ReceiveHash(int from, const HashPacket& packet);
  // True with the first tick whose hashes differ; agreeing hashes are forgotten.
  bool FindDesync(Desync* desync);

  uint32_t match = 0;              // the match number, as the start packet gave it
  int playerCount = 0;
  int localIndex = 0;
  int32_t startMs = 0;             // host clock at which tick 0 was due; moved on by waits
  uint32_t nextTick = 0;           // the tick that runs next
  uint32_t inputDelay = kInputDelayTicks;  // ticks between the one due and the one a local input is for
  int32_t waitedMs = 0;            // the schedule held back so long by waits, all told
  std::vector<PlayerInput> inputs[kMaxPlayers];  // each player's inputs from tick 0, in order
  bool dropped[kMaxPlayers] = {};  // the player left: nobody waits for its input
  uint32_t inputEnd[kMaxPlayers] = {};  // a dropped player's inputs that count
  // By link, then player: that player's inputs the player at the link's end holds in order.
  uint32_t acked[kMaxPlayers][kMaxPlayers] = {};
  int32_t waitingSinceMs = -1;     // when the due tick began waiting; -1 while not waiting
  bool unsent[kMaxPlayers] = {};   // by link: a local input was added since its last packet
  int32_t lastSentMs[kMaxPlayers] = {};  // by link: host clock of its last input packet
  std::map<uint32_t, uint64_t> hashes[kMaxPlayers];  // by tick, until compared
  uint32_t foreignPackets = 0;     // received input and hash packets of another match, or hashes of a
                                   // player their link does not bring: dropped
  int32_t lastInputMs[kMaxPlayers] = {};  // host clock of each player's last new input; startMs at first
  uint32_t nextHashTick[kMaxPlayers] = {};  // each player's hash tick whose hash comes next
  int32_t hashOwedSinceMs[kMaxPlayers] = {};  // since when that hash is owed (its inputs showed the
                                               // tick ran); -1: not yet
  bool ended = false;              // End was called: this side runs no more ticks
  int32_t lastAckMs[kMaxPlayers] = {};  // by link: host clock of its last ack that acknowledged
                                        // more, or of End
  bool ackOwed[kMaxPlayers] = {};  // by link, after End: it asked for an ack since its last packet
  // By link, then player: the end of that player's inputs sent on the link (the first not sent
  // since the last resend from the ack), and when the link's ack of them last grew (startMs at first).
  uint32_t sentEnd[kMaxPlayers][kMaxPlayers] = {};
  int32_t ackGrewMs[kMaxPlayers][kMaxPlayers] = {};
  uint32_t roundTripMs[kMaxPlayers] = {};  // by link, ms: the transport's measure, set by the caller; 0: unknown

 private:
  bool HasInput(int player, uint32_t tick) const;
  bool Carries(int to, int player) const;
  bool Brings(int from, int player) const;
  InputRun RunFrom(int player, uint32_t from) const;
  uint32_t RunStart(int to, int player, int32_t nowMs) const;
  int MissingPlayer() const;
  bool OfThisMatch(uint32_t packetMatch);
  void NoteHashOwed(int player, int32_t nowMs);
};
