#pragma once
// The timedemo's figures: how long each playing frame took, and the line that sums them up.
#include <string>
#include <vector>

// Times playing frames only. A frame is timed from just before its update to the start of the
// next idle call, so its drawing counts and what comes between two frames (input events, a
// match's start, the menus) does not. A frame whose update ends the match is not timed: what is
// drawn after it is the end screen.
struct FrameTimes {
  void FrameStarts(double nowMs);
  void FrameUpdated(bool stillPlaying);
  // The next idle call: the timed frame, if any, has been drawn.
  void NextIdle(double nowMs);

  std::vector<double> samplesMs;  // one per timed frame, in playing order
  double startMs = -1;            // the frame being timed; negative when none is
};

// "Timedemo: N frames, S s, F fps, frame time median M ms, 99th percentile P ms, worst W ms" or,
// with `json`, the same figures as one JSON object; with its line end.
std::string TimedemoSummary(const std::vector<double>& frameMs, bool json);
