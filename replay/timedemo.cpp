/*
 * Turns frame start marks into durations and sums them up in one line. A mark becomes a sample at
 * the next idle call unless the update in between ended play, and using it clears it, so further
 * idle calls add nothing.
 */
#include "replay/timedemo.h"

#include <algorithm>
#include <cstdio>

void FrameTimes::FrameStarts(double nowMs) { startMs = nowMs; }

void FrameTimes::FrameUpdated(bool stillPlaying) {
  if (!stillPlaying) startMs = -1;
}

void FrameTimes::NextIdle(double nowMs) {
  if (startMs < 0) return;
  samplesMs.push_back(nowMs - startMs);
  startMs = -1;
}

namespace {

double Percentile(const std::vector<double>& sorted, double share) {
  if (sorted.empty()) return 0;
  // Rounds down: 4 samples and a share of 0.5 give index 2, the upper middle one. The min keeps a
  // share of 1 in range.
  const size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
  return sorted[index];
}

}  // namespace

std::string TimedemoSummary(const std::vector<double>& frameMs, bool json) {
  std::vector<double> sorted = frameMs;
  std::sort(sorted.begin(), sorted.end());
  double total = 0;
  for (double ms : sorted) total += ms;
  const size_t frames = sorted.size();
  const double seconds = total / 1000.0;
  // Frames of 10 and 30 ms give 2 / 0.04 = 50; a zero total gives 0.
  const double fps = seconds > 0 ? double(frames) / seconds : 0;
  const double median = Percentile(sorted, 0.5);
  const double p99 = Percentile(sorted, 0.99);
  const double worst = sorted.empty() ? 0 : sorted.back();
  char line[256];
  std::snprintf(line, sizeof(line),
                json ? "{\"frames\": %zu, \"seconds\": %.3f, \"fps\": %.1f, \"median_ms\": %.2f, "
                       "\"p99_ms\": %.2f, \"worst_ms\": %.2f}\n"
                     : "Timedemo: %zu frames, %.3f s, %.1f fps, frame time median %.2f ms, "
                       "99th percentile %.2f ms, worst %.2f ms\n",
                frames, seconds, fps, median, p99, worst);
  return line;
}
