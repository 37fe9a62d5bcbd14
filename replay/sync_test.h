#pragma once
// The sync test: after a frame (or tick) the match is saved, played K frames further, put back and
// played the same K frames again; every frame's hash must come out the same both times. What a
// restore leaves out, or anything the match reads outside its state, shows as the first frame that
// differs, with the parts of the state that differ. The run checked that way is itself put back
// after every frame, so a piece a restore loses alike each time would pass: each run of frames is
// therefore first played plainly, with no restore at all, and the checked run must meet that one's
// hash at every frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/match_state.h"
#include "app/simulation.h"

// Where the recording stands after a frame: the next record and the clock reading.
struct SyncPlace {
  uint64_t next = 0;
  int32_t clockMs = 0;
};

// The match is played for real once; after each frame its state is saved, and the frames since
// the state saved K frames before (or since the match's first saved frame) are played again from
// there, each hash compared with the real one. So every saved state is played on K frames twice,
// the real run once and again, at the cost of K + 1 frames a frame. At the first frame of a run
// (the first after a Reset) the frames up to where the run stops are played once more beforehand,
// plainly, and put back; one frame more a frame.
struct SyncTest {
  // Plays the next frame or tick with the recorded input before it; false, having played nothing,
  // where the match stops or the recording has no more of it (so it is false after finitely many
  // calls: the plain run plays until then).
  using Step = std::function<bool()>;
  // Takes the recording back to a place.
  using Rewind = std::function<void(const SyncPlace&)>;

  // Forgets the saved frames: the match ended, or another begins.
  void Reset();
  // After frame `frame` (counted from 1 over the recording), played for real, with the recording
  // at `place`: saves it, plays the frames since the oldest state kept again, and leaves the game
  // and the recording as they were after the real frame. The effects of the frames played again
  // are dropped: nothing of them is heard, written out, told the mode or asked of the window. False
  // at the first difference, with `report`.
  bool Check(Simulation& simulation, uint64_t frame, const SyncPlace& place, const Step& step, const Rewind& rewind);

  int frames = 1;          // K
  uint64_t checks = 0;     // frames played again from a saved state, all told
  std::string report;      // the first difference: its frame and the parts that differ
  // Puts the saved state back; a test puts its own in place to see a broken restore caught.
  std::function<bool(Simulation&, const MatchState&)> restore = [](Simulation& simulation, const MatchState& state) {
    return simulation.Load(state);
  };

 private:
  // One frame played for real: the state after it, where the recording stood, its hash and parts.
  struct Kept {
    MatchState state;
    SyncPlace place;
    uint64_t frame = 0;
    uint64_t hash = 0;
    std::vector<std::string> parts;
  };
  Kept& KeptFor(uint64_t frame);
  bool PlayAgain(Simulation& simulation, uint64_t from, uint64_t to, const Step& step, const Rewind& rewind);
  bool PlayPlain(Simulation& simulation, const Kept& start, const Step& step, const Rewind& rewind);
  bool SameAsPlain(const Simulation& simulation, const Kept& now);
  bool Fail(uint64_t frame, uint64_t savedAfter, const std::string& what, const std::vector<std::string>& diff);

  std::vector<Kept> kept;  // a ring of K + 1 frames, by frame number
  uint64_t first = 0;      // the oldest frame of the match kept; 0: none
  std::vector<uint64_t> plainHashes;  // the plain run's hash after each frame from `first` on
};

// The one line of a sync test that found no difference: "sync test: 1234 frames, K = 8, every
// frame the same", with its line end.
std::string SyncTestSummary(uint64_t frames, int k);
