#include "replay/sync_test.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "app/match_hash.h"

namespace {

// One step played again: its effects are those of a frame that was played for real already.
bool StepAgain(Simulation& simulation, const SyncTest::Step& step) {
  EffectList dropped;
  return simulation.Collect(step, dropped);
}

}  // namespace

void SyncTest::Reset() {
  first = 0;
  plainHashes.clear();
}

SyncTest::Kept& SyncTest::KeptFor(uint64_t frame) {
  // With K = 8, frames 12 to 20 take slots 3 to 8, then 0 to 2, so no two frames of one replay
  // share a slot.
  kept.resize(size_t(frames) + 1);
  return kept[size_t(frame % kept.size())];
}

bool SyncTest::Check(Simulation& simulation, uint64_t frame, const SyncPlace& place, const Step& step,
                     const Rewind& rewind) {
  Kept& now = KeptFor(frame);
  now.frame = frame;
  now.place = place;
  now.hash = simulation.Hash();
  now.parts = simulation.Parts();
  if (!simulation.Save(now.state)) return Fail(frame, frame, "the match could not be saved", {});
  if (first == 0) {
    first = frame;
    if (!PlayPlain(simulation, now, step, rewind)) return false;
  }
  if (!SameAsPlain(simulation, now)) return false;
  const uint64_t from = frame - std::min<uint64_t>(frame - first, uint64_t(frames));
  if (from == frame) return true;
  const bool same = PlayAgain(simulation, from, frame, step, rewind);
  rewind(place);
  return same;
}

// Frames from + 1 to `to` played again from the state after `from`, then the real one after `to`
// put back.
bool SyncTest::PlayAgain(Simulation& simulation, uint64_t from, uint64_t to, const Step& step, const Rewind& rewind) {
  std::vector<std::string> differ;
  std::string what;
  uint64_t at = from + 1;
  const Kept& saved = KeptFor(from);
  if (!restore(simulation, saved.state)) what = "the saved match could not be put back";
  rewind(saved.place);
  for (; what.empty() && at <= to; ++at) {
    ++checks;
    if (!StepAgain(simulation, step)) {
      what = "the match stopped where it went on the first time";
      break;
    }
    const Kept& real = KeptFor(at);
    if (simulation.Hash() != real.hash) {
      differ = DiffMatchParts(real.parts, simulation.Parts());
      what = "played again, it differs in:";
      break;
    }
  }
  if (!restore(simulation, KeptFor(to).state) && what.empty()) what = "the real match could not be put back";
  if (what.empty()) return true;
  return Fail(at, from, what, differ);
}

// From the run's first frame on, the frames played to where the run stops as a plain replay plays
// them, with no restore; each hash kept. Then that first frame put back as saved.
bool SyncTest::PlayPlain(Simulation& simulation, const Kept& start, const Step& step, const Rewind& rewind) {
  plainHashes.assign(1, start.hash);
  while (StepAgain(simulation, step)) plainHashes.push_back(simulation.Hash());
  const bool restored = restore(simulation, start.state);
  rewind(start.place);
  if (!restored) return Fail(start.frame, start.frame, "the match could not be put back after its plain run", {});
  if (simulation.Hash() == start.hash) return true;
  return Fail(start.frame, start.frame, "put back after its plain run, it differs in:",
              DiffMatchParts(start.parts, simulation.Parts()));
}

// The real frame against the plain run's: the same hash, and the match stops where that one did.
bool SyncTest::SameAsPlain(const Simulation& simulation, const Kept& now) {
  static const std::string kPlain = "a plain replay of it (no restore at all)";
  const uint64_t index = now.frame - first;
  const uint64_t plainLast = first + plainHashes.size() - 1;
  if (index >= plainHashes.size()) {
    return Fail(now.frame, first, "the match goes on past frame " + std::to_string(plainLast) + ", where " + kPlain +
                " stops", {});
  }
  if (now.hash != plainHashes[index]) {
    return Fail(now.frame, first, "match hash " + MatchHashText(now.hash) + ", " + kPlain + " has " +
                MatchHashText(plainHashes[index]), {});
  }
  if (!simulation.Playing() && now.frame != plainLast) {
    return Fail(now.frame, first, "the match ends here, where " + kPlain + " goes on to frame " +
                std::to_string(plainLast), {});
  }
  return true;
}

bool SyncTest::Fail(uint64_t frame, uint64_t savedAfter, const std::string& what, const std::vector<std::string>& diff) {
  report = "sync test: frame " + std::to_string(frame) + " (saved after frame " + std::to_string(savedAfter) +
           ", K = " + std::to_string(frames) + "): " + what + "\n";
  for (const std::string& line : diff) report += "  " + line + "\n";
  return false;
}

std::string SyncTestSummary(uint64_t frames, int k) {
  return "sync test: " + std::to_string(frames) + " frames, K = " + std::to_string(k) + ", every frame the same\n";
}
