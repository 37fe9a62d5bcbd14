#include "net/arena_transfer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "app/simulation_files.h"
#include "net/session.h"
#include "tests/temp_folder.h"
#include "tools/writer3ds.h"

namespace {

// A file that cannot be opened reads as an empty string, so comparing two files tells something
// only when one of them is known to have content.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every file under `folder`, by its name there; none when it does not exist.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  // With an error code the iterator starts at its end for a missing folder instead of throwing.
  // Subfolders are listed too, so a cache holding just one empty arena folder counts as 1.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Packets as the guest gets them: written to bytes and parsed back, as the session does.
Packet OverTheWire(const Packet& packet) {
  const std::vector<uint8_t> bytes = WritePacket(packet);
  Packet read;
  EXPECT_TRUE(ParsePacket(bytes.data(), bytes.size(), 0, &read));
  return read;
}

// A host's data folder (the working folder: arenas, and the textures the guest looks for) and a
// guest's cache, each a fresh folder.
struct ArenaTransfer : ::testing::Test {
  // Both folders outlive TearDown, which has by then left the data folder, so the working folder
  // is not the one being removed.
  TempFolder data{"vexbolt-arena-data"};
  TempFolder cache{"vexbolt-arena-cache"};
  std::string startFolder;

  void SetUp() override {
    // Taken before chdir, because TearDown needs the absolute path to come back. Level paths in
    // the tests are relative to the data folder, which works only after the change of folder.
    startFolder = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(data.path.c_str()), 0);
    std::filesystem::create_directories(data.File("textures"));
    std::ofstream(data.File("textures/stone.tif")) << "a texture";
  }
  void TearDown() override { ASSERT_EQ(chdir(startFolder.c_str()), 0); }

  // An arena of `rows` triangles (about 50 bytes each) whose material names `texture` (none when
  // empty), and its level file "NAME.level" with a title; returns the level file's path.
  std::string WriteArena(const std::string& name, int rows, const std::string& texture = "") {
    SceneDesc scene;
    MaterialDesc material;
    material.name = "floor";
    material.textureFile = texture;
    scene.materials.push_back(material);
    MeshDesc mesh;
    mesh.name = "ground";
    mesh.material = "floor";
    // Each triangle has three vertices of its own: row 2 uses indices 6, 7 and 8. Indices are 16
    // bits wide, so `rows` can go up to 21845 before they wrap.
    for (int i = 0; i < rows; ++i) {
      const float x = float(i);
      mesh.positions.insert(mesh.positions.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
      mesh.faces.insert(mesh.faces.end(), {uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)});
    }
    scene.meshes.push_back(mesh);
    EXPECT_TRUE(Write3ds(data.File(name + ".3ds"), scene));
    // The unnamed stream closes at the end of the statement, so the level file is complete on disk
    // before a checksum is taken of it.
    std::ofstream(data.File(name + ".level")) << name << ".3ds Quiet Hall\n";
    return name + ".level";
  }

  uint64_t ChecksumOf(const std::string& levelPath) {
    uint64_t checksum = 0;
    std::string error;
    EXPECT_TRUE(SimulationChecksum(levelPath.c_str(), &checksum, &error)) << error;
    return checksum;
  }

  // Every packet the host sends for the level's download.
  std::vector<Packet> Stream(const std::string& levelPath) {
    // Open has to come before Next, which then hands out one packet per call and returns false
    // once the end packet is out.
    ArenaSender sender;
    std::string error;
    EXPECT_TRUE(sender.Open(levelPath, ChecksumOf(levelPath), &error)) << error;
    std::vector<Packet> packets;
    Packet packet;
    while (sender.Next(&packet)) packets.push_back(packet);
    return packets;
  }

  // The guest takes the packets in order until the download ends either way.
  ArenaProgress Receive(ArenaReceiver& receiver, const std::vector<Packet>& packets, uint64_t checksum,
                        std::string* error) {
    EXPECT_TRUE(receiver.Begin(cache.path, "halls/quiet.level", checksum, 0, error)) << *error;
    // Starting from the receiver's own state gives a sensible result even for an empty packet
    // list. The time passed to Begin and Take is always 0, so a test can count a stall from 0.
    ArenaProgress progress = receiver.progress;
    for (const Packet& packet : packets) {
      progress = receiver.Take(OverTheWire(packet), 0, error);
      if (progress != ArenaProgress::Going) break;
    }
    return progress;
  }
};

TEST_F(ArenaTransfer, ADownloadIsKeptWholeAndFoundOnTheNextJoin) {
  const std::string level = WriteArena("quiet", 200, "stone.tif");
  const uint64_t checksum = ChecksumOf(level);
  const std::vector<Packet> packets = Stream(level);
  // At least six packets: the offer at index 0, the end at the back and the chunks between them.
  // The tests that pick packets by index rely on this layout.
  ASSERT_GT(packets.size(), 5u) << "the arena spans several chunks";
  EXPECT_EQ(packets.front().kind, PacketKind::ArenaOffer);
  EXPECT_EQ(packets.back().kind, PacketKind::ArenaEnd);
  EXPECT_EQ(FindArena({}, cache.path, checksum), "") << "nothing cached yet";

  ArenaReceiver receiver;
  std::string error;
  ASSERT_EQ(Receive(receiver, packets, checksum, &error), ArenaProgress::Done) << error;
  const std::string folder = CachedArenaFolder(cache.path, checksum);
  EXPECT_EQ(receiver.levelPath, folder + "/quiet.level") << "the host's name, without its folders";
  EXPECT_EQ(ReadAll(folder + "/arena.3ds"), ReadAll(data.File("quiet.3ds")));
  EXPECT_EQ(ReadAll(receiver.levelPath), folder + "/arena.3ds Quiet Hall\n") << "it names the cached arena";
  // The cached level names its arena by a different path than the host's level does, yet both must
  // give the same checksum, or the next join would not recognise the copy.
  EXPECT_EQ(ChecksumOf(receiver.levelPath), checksum);
  EXPECT_FLOAT_EQ(receiver.Fraction(), 1.0f);
  EXPECT_EQ(FilesIn(folder).size(), 2u) << "no temporary file stays";

  // The next join finds it: in the cache, or first among the menu's arenas when one matches.
  EXPECT_EQ(FindArena({"absent.level"}, cache.path, checksum), receiver.levelPath);
  EXPECT_EQ(FindArena({level}, cache.path, checksum), level);
}

// Each case spoils the host's stream; the guest refuses it with a reason and keeps nothing.
TEST_F(ArenaTransfer, ABrokenStreamIsRefusedAndLeavesNothing) {
  const std::string level = WriteArena("quiet", 200);
  const uint64_t checksum = ChecksumOf(level);
  using Spoil = std::function<void(std::vector<Packet>&)>;
  struct Case {
    const char* what;
    Spoil spoil;
    const char* reason;
  };
  // Each reason is a piece of the expected error text, so a case passes only when the intended
  // check refuses the stream. The changed byte, for example, leaves order and lengths right, and
  // the checksum has to catch it.
  const Case cases[] = {
      {"a chunk missing", [](std::vector<Packet>& p) { p.erase(p.begin() + 2); }, "came where"},
      {"a chunk twice", [](std::vector<Packet>& p) { p.insert(p.begin() + 3, p[2]); }, "came where"},
      {"two chunks swapped", [](std::vector<Packet>& p) { std::swap(p[2], p[3]); }, "came where"},
      {"cut off before the end", [](std::vector<Packet>& p) { p.erase(p.begin() + 3, p.end() - 1); }, "cut off"},
      {"a byte changed on the way", [](std::vector<Packet>& p) { p[3].chunk.bytes[10] ^= 0x40; }, "checksum"},
      {"a chunk one byte short", [](std::vector<Packet>& p) { p[2].chunk.bytes.pop_back(); }, "more or other bytes"},
      {"a chunk past the offer", [](std::vector<Packet>& p) {
         // Copies the last chunk, which sits just before the end packet, and gives it the next
         // index. Its order is then correct, and the surplus bytes are what gets it refused.
         Packet extra = p[p.size() - 2];
         ++extra.chunk.index;
         p.insert(p.end() - 1, extra); }, "more or other bytes"},
      {"an offer over 8 MB", [](std::vector<Packet>& p) { p[0].offer.arenaBytes = kMaxArenaDownloadBytes; },
       "over 8 MB"},
      {"an offer of another arena", [](std::vector<Packet>& p) { p[0].offer.checksum ^= 1; }, "another arena"},
      {"a second offer", [](std::vector<Packet>& p) { p.insert(p.begin() + 4, p[0]); }, "twice"},
      {"a chunk before the offer", [](std::vector<Packet>& p) { p.erase(p.begin()); }, "before its offer"},
      {"the end only: the host has nothing to send",
       [](std::vector<Packet>& p) { p.erase(p.begin(), p.end() - 1); p[0].endBytes = 0; }, "cannot send"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because the spoiling edits the packets in place.
    std::vector<Packet> packets = Stream(level);
    c.spoil(packets);
    ArenaReceiver receiver;
    std::string error;
    EXPECT_EQ(Receive(receiver, packets, checksum, &error), ArenaProgress::Failed);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(FilesIn(cache.path).size(), 1u) << "only the arena's empty folder";
    EXPECT_EQ(FindArena({}, cache.path, checksum), "");
  }
}

TEST_F(ArenaTransfer, AnArenaNeedingATextureTheGuestLacksIsRefusedByItsName) {
  // Host and guest share the working folder, whose textures folder holds only stone.tif, so the
  // guest cannot find absent.tif.
  const std::string level = WriteArena("dark", 20, "absent.tif");
  ArenaReceiver receiver;
  std::string error;
  EXPECT_EQ(Receive(receiver, Stream(level), ChecksumOf(level), &error), ArenaProgress::Failed);
  EXPECT_NE(error.find("absent.tif"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(CachedArenaFolder(cache.path, ChecksumOf(level))).size(), 0u);
}

// The host gone mid-download, or silent: what came so far goes.
TEST_F(ArenaTransfer, ADownloadGivenUpHalfwayLeavesNothing) {
  const std::string level = WriteArena("quiet", 200);
  const uint64_t checksum = ChecksumOf(level);
  std::vector<Packet> packets = Stream(level);
  // Keeps the offer and the three packets after it, so Receive runs out of packets and returns
  // Going.
  packets.resize(4);
  for (bool stalled : {false, true}) {
    SCOPED_TRACE(stalled ? "silent" : "gone");
    ArenaReceiver receiver;
    std::string error;
    ASSERT_EQ(Receive(receiver, packets, checksum, &error), ArenaProgress::Going);
    EXPECT_GT(receiver.Fraction(), 0.0f);
    EXPECT_LT(receiver.Fraction(), 1.0f);
    EXPECT_FALSE(FilesIn(cache.path).size() == 1u) << "the temporary arena is being written";
    if (stalled) {
      // The last packet came at time 0, so the limit is inclusive: one millisecond less still
      // waits, exactly kArenaStallMs fails.
      EXPECT_EQ(receiver.CheckStall(kArenaStallMs - 1, &error), ArenaProgress::Going);
      EXPECT_EQ(receiver.CheckStall(kArenaStallMs, &error), ArenaProgress::Failed);
      EXPECT_NE(error.find("stopped sending"), std::string::npos) << error;
    } else {
      // The receiver is still alive when the folder is checked below, so Abandon itself must
      // remove the temporary file, not the destructor.
      receiver.Abandon();
    }
    EXPECT_EQ(FilesIn(cache.path).size(), 1u) << "only the arena's empty folder";
  }
}

// A temporary file a download cut short by its process's end left is gone by the next download,
// swept by the join's lookup that missed the arena; one of a download still going (here, of this
// process) stays through the lookup and the download.
TEST_F(ArenaTransfer, ANewDownloadClearsTemporaryFilesOfGoneProcessesOnly) {
  const std::string level = WriteArena("quiet", 20);
  const uint64_t checksum = ChecksumOf(level);
  const std::string folder = CachedArenaFolder(cache.path, checksum);
  std::filesystem::create_directories(folder);
  const std::string gone = folder + "/arena.3ds.part-2147483600-1";  // past any process id
  const std::string going = folder + "/arena.3ds.part-" + std::to_string(getpid()) + "-999";
  std::ofstream(gone) << "half";
  std::ofstream(going) << "half";
  ASSERT_EQ(FindArena({}, cache.path, checksum), "");
  ArenaReceiver receiver;
  std::string error;
  ASSERT_EQ(Receive(receiver, Stream(level), checksum, &error), ArenaProgress::Done) << error;
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_TRUE(std::filesystem::exists(going));
  EXPECT_EQ(FilesIn(folder).size(), 3u);
}

// A child process that waits until it is ended, standing for another guest downloading beside
// this one; a stopped one stands for a guest killed mid-download (reaped: its id is free).
struct OtherProcess {
  pid_t pid = 0;
  OtherProcess() {
    pid = fork();
    if (pid == 0) {
      pause();
      _exit(0);
    }
  }
  ~OtherProcess() { Stop(); }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
  }
};

// Looking an arena up in the cache sweeps it: the temporary files of downloads whose process has
// ended go from every arena folder, even that of an arena already kept, where no download will
// come again; a live download's files, other names, links, folders and other users' files stay.
TEST_F(ArenaTransfer, OpeningTheCacheSweepsTheFilesOfEndedDownloadsOnly) {
  const std::string level = WriteArena("quiet", 20);
  const uint64_t checksum = ChecksumOf(level);
  ArenaReceiver kept;
  std::string error;
  ASSERT_EQ(Receive(kept, Stream(level), checksum, &error), ArenaProgress::Done) << error;
  OtherProcess live, killed;
  ASSERT_GT(live.pid, 0);
  ASSERT_GT(killed.pid, 0);
  const std::string killedSuffix = DownloadTempSuffix(killed.pid, 1);
  killed.Stop();
  const std::string own = std::to_string(getpid());
  const std::string folder = CachedArenaFolder(cache.path, checksum);
  const std::string other = CachedArenaFolder(cache.path, checksum + 1);  // another arena, never kept
  // Named as a stale file, outside the cache: a link from the cache to it, or to its folder, is not followed.
  const std::string outside = data.File("arena.3ds" + killedSuffix);
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(cache.path + "/notes");
  std::ofstream(outside) << "not the cache's";
  struct Row {
    std::string path;
    bool swept;
  };
  const std::vector<Row> rows = {
      {folder + "/arena.3ds" + killedSuffix, true},
      {folder + "/quiet.level" + killedSuffix, true},
      {other + "/arena.3ds" + killedSuffix, true},
      {folder + "/arena.3ds.part-" + own + "-1-7", true},  // this id, another start: the id was given again
      {folder + "/arena.3ds.part-2147483600-1", true},      // an earlier build's name, its id free
      {folder + "/arena.3ds" + DownloadTempSuffix(live.pid, 1), false},
      {folder + "/arena.3ds" + DownloadTempSuffix(getpid(), 99), false},
      {folder + "/arena.3ds.part-" + own + "-7", false},  // an earlier build's, its id taken: maybe alive
      {folder + "/notes.txt" + killedSuffix, false},
      {folder + "/arena.3ds" + killedSuffix + ".bak", false},
      {folder + "/arena.3ds.part-x-1-1", false},
      {folder + "/arena.3ds.part-0-1-1", false},
      {folder + "/arena.3ds.part-99999999999999999999-1-1", false},
      {folder + "/arena.3ds.part-2147483600-1-1-1", false},
      {cache.path + "/notes/arena.3ds" + killedSuffix, false},
  };
  for (const Row& row : rows) std::ofstream(row.path) << "half";
  const std::string link = folder + "/quiet.level.part-2147483600-1";
  const std::string linkedFolder = CachedArenaFolder(cache.path, checksum + 2);
  const std::string folderNamedLikeOne = folder + "/arena.3ds.part-2147483601-1";
  const std::string othersFile = folder + "/arena.3ds.part-2147483602-1";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink(data.path.c_str(), linkedFolder.c_str()), 0);
  std::filesystem::create_directories(folderNamedLikeOne);
  std::ofstream(othersFile) << "half";
  const bool root = geteuid() == 0;  // only root can give a file to another user
  if (root) {
    ASSERT_EQ(chown(othersFile.c_str(), 65534, 65534), 0);
  }

  EXPECT_EQ(FindArena({}, cache.path, checksum), kept.levelPath);
  for (const Row& row : rows) EXPECT_EQ(std::filesystem::exists(row.path), !row.swept) << row.path;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "a link is not followed, from a folder or to a file";
  EXPECT_TRUE(std::filesystem::is_directory(folderNamedLikeOne));
  EXPECT_EQ(std::filesystem::exists(othersFile), root) << "another user's file is none of this user's cache";
  EXPECT_TRUE(std::filesystem::exists(kept.levelPath));
  EXPECT_TRUE(std::filesystem::exists(folder + "/arena.3ds"));
}

// Guests on one machine share the cache: two downloads of one arena at once, packet for packet
// side by side, both end with the arena kept, and nothing temporary stays.
TEST_F(ArenaTransfer, TwoDownloadsOfOneArenaAtOnceBothKeepIt) {
  const std::string level = WriteArena("quiet", 200);
  const uint64_t checksum = ChecksumOf(level);
  const std::vector<Packet> packets = Stream(level);
  // Both receivers run in this process and write to the same folder, so the process id alone
  // cannot keep their temporary files apart.
  ArenaReceiver first, second;
  std::string error;
  ASSERT_TRUE(first.Begin(cache.path, "halls/quiet.level", checksum, 0, &error)) << error;
  ASSERT_TRUE(second.Begin(cache.path, "halls/quiet.level", checksum, 0, &error)) << error;
  ArenaProgress progress[2] = {ArenaProgress::Going, ArenaProgress::Going};
  for (const Packet& packet : packets) {
    // On the last packet the first receiver finishes before the second takes its own, so the
    // second has to complete with the arena already in place.
    progress[0] = first.Take(OverTheWire(packet), 0, &error);
    ASSERT_NE(progress[0], ArenaProgress::Failed) << error;
    progress[1] = second.Take(OverTheWire(packet), 0, &error);
    ASSERT_NE(progress[1], ArenaProgress::Failed) << error;
  }
  EXPECT_EQ(progress[0], ArenaProgress::Done);
  EXPECT_EQ(progress[1], ArenaProgress::Done);
  EXPECT_EQ(first.levelPath, second.levelPath);
  EXPECT_EQ(FindArena({}, cache.path, checksum), first.levelPath);
  EXPECT_EQ(FilesIn(CachedArenaFolder(cache.path, checksum)).size(), 2u);
}

TEST_F(ArenaTransfer, TheHostOffersNothingOverTheCap) {
  const std::string level = WriteArena("huge", 1);
  // The arena alone is exactly at the cap, and the few bytes of the level file take the total over
  // it.
  std::filesystem::resize_file(data.File("huge.3ds"), kMaxArenaDownloadBytes);
  ArenaSender sender;
  Packet packet;
  EXPECT_FALSE(sender.Next(&packet)) << "nothing goes before the guest asks";
  std::string error;
  // The checksum 1 is a dummy; the error must be about the size.
  EXPECT_FALSE(sender.Open(level, 1, &error)) << "the level file's bytes pass the cap with it";
  EXPECT_NE(error.find("8 MB"), std::string::npos) << error;
  // After the refusal Next still yields one end packet with a count of 0, so the guest gets an
  // answer. The guest's side of this is the "end only" case above, which fails with "cannot send".
  ASSERT_TRUE(sender.Next(&packet));
  EXPECT_EQ(packet.kind, PacketKind::ArenaEnd) << "an end before any offer: nothing to wait for";
  EXPECT_EQ(packet.endBytes, 0u);
  EXPECT_FALSE(sender.Next(&packet));
}

// The largest download crosses a link within a minute, whatever its round trip up to a long one:
// the sender's window of chunks and ENet's window of reliable data in flight (a sixteenth of a
// link's bandwidth, at most 64 kB) each carry at least that much a round trip. A LAN's window stays
// small and a very late link's bounded.
TEST(ArenaWindow, ARoundTripOfChunksCarriesTheLargestArenaWithinAMinute) {
  const double needed = kMaxArenaDownloadBytes / 60.0;  // bytes a second
  const double enetWindow = std::min(65536.0, kBandwidthBytes / 16.0);
  for (uint32_t roundTripMs : {1u, 50u, 100u, 200u, 300u}) {
    SCOPED_TRACE(roundTripMs);
    const double seconds = roundTripMs / 1000.0;
    EXPECT_GE(ArenaWindow(roundTripMs) * kArenaChunkBytes / seconds, needed);
    EXPECT_GE(enetWindow / seconds, needed);
  }
  EXPECT_EQ(ArenaWindow(0), ArenaWindow(1)) << "on a LAN the window is its least";
  EXPECT_LE(ArenaWindow(60000) * kArenaChunkBytes, kMaxArenaDownloadBytes / 8) << "the host never queues a whole arena";
}

}  // namespace
