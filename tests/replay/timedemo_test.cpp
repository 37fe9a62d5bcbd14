// The timedemo's frame times: only playing frames are timed, drawing included, and the summary
// line's figures.
#include "replay/timedemo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Two matches as a playback meets them. Between the frames lie the idle calls that start the
// next frame; the gaps a timed frame must not cover are long.
TEST(FrameTimes, TimesPlayingFramesOnly) {
  FrameTimes times;
  times.NextIdle(0);  // the menu: no frame yet
  times.FrameStarts(1000);  // the first frame of a match, after its start
  times.FrameUpdated(true);
  times.NextIdle(1004);
  times.FrameStarts(1005);
  times.FrameUpdated(true);
  times.NextIdle(1011);
  times.FrameStarts(1012);  // the player dies: next comes the end screen's first drawing
  times.FrameUpdated(false);
  times.NextIdle(1900);
  times.NextIdle(5000);  // the menu, then the second match's start
  times.FrameStarts(9000);
  times.FrameUpdated(true);
  times.NextIdle(9003);
  times.FrameStarts(9004);  // the playback ends before this frame is drawn
  times.FrameUpdated(true);
  EXPECT_EQ(times.samplesMs, (std::vector<double>{4, 6, 3}));
}

TEST(FrameTimes, SummaryLineAndJson) {
  std::vector<double> frames;
  for (int ms = 100; ms >= 1; --ms) frames.push_back(ms);  // 5050 ms in all
  EXPECT_EQ(TimedemoSummary(frames, false),
            "Timedemo: 100 frames, 5.050 s, 19.8 fps, frame time median 51.00 ms, 99th percentile 100.00 ms, "
            "worst 100.00 ms\n");
  EXPECT_EQ(TimedemoSummary(frames, true),
            "{\"frames\": 100, \"seconds\": 5.050, \"fps\": 19.8, \"median_ms\": 51.00, \"p99_ms\": 100.00, "
            "\"worst_ms\": 100.00}\n");
  EXPECT_EQ(TimedemoSummary({}, false),
            "Timedemo: 0 frames, 0.000 s, 0.0 fps, frame time median 0.00 ms, 99th percentile 0.00 ms, "
            "worst 0.00 ms\n");
}

}  // namespace
