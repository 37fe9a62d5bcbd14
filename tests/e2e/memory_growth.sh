# The long match's judge of memory growth; source it. Resident sizes taken after each match grow
# in steps now and then (the allocator takes a new arena, a cache fills) and a step says nothing;
# a leak makes nearly every match grow. So the judge looks at the typical match: the median of the
# growths from one match to the next, after the first match, which loads textures and fills caches.

# memory_growth_judge LIMIT_KB SAMPLE_KB...: prints one line of the verdict; fails when the median
# match grows by more than LIMIT_KB, or when there are fewer than three growths to judge.
memory_growth_judge() {
  local limit=$1
  shift
  printf '%s\n' "$@" | awk -v limit="$limit" '
    { kb[NR] = $1 }
    END {
      n = 0
      for (i = 3; i <= NR; ++i) { growth[++n] = kb[i] - kb[i - 1]; if (growth[n] > limit) ++grew }
      if (n < 3) { printf "memory growth: %d matches are too few to judge\n", NR; exit 1 }
      for (i = 2; i <= n; ++i) for (j = i; j > 1 && growth[j - 1] > growth[j]; --j) {
        t = growth[j]; growth[j] = growth[j - 1]; growth[j - 1] = t
      }
      median = n % 2 ? growth[(n + 1) / 2] : (growth[n / 2] + growth[n / 2 + 1]) / 2
      printf "memory growth: median %d kB per match over matches 2 to %d (limit %d), %d of %d grew by more, %d kB in all\n",
        median, NR, limit, grew, n, kb[NR] - kb[2]
      exit median > limit
    }'
}

# memory_not_judged BINARY: the program is a sanitizer build, which keeps freed memory in
# quarantine, so its resident size says nothing of a leak.
memory_not_judged() {
  # grep reads ldd's whole output: under pipefail a grep that stops early can fail the pipe.
  grep -q libasan <<<"$(ldd "$1")"
}
