// Writes small seed files for the level, texture, sound, recording, packet, discovery and
// arena-chunk fuzz targets:
//   write_hardening_seeds level|texture|sound|recording|packet|discovery|arena_chunks FOLDER
// Each seed reaches a different decoder or branch, so fuzzing starts from variety, not size.
#include <sndfile.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay/recording.h"
#include "gameplay/random.h"
#include "net/discovery.h"
#include "net/protocol.h"
#include "tools/writer3ds.h"

namespace {

// The folder must already exist, since fopen makes none. Closing is part of the result because
// buffered bytes may reach the disk only then.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0;
}

// Puts the selector byte of the level target in front of a body: even makes the rest level text,
// odd makes it 3DS bytes. The whole vector is filled with the tag and the body is copied over it
// from index 1, so an empty body still gives one byte.
std::vector<uint8_t> Tagged(uint8_t tag, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> bytes(body.size() + 1, tag);
  for (size_t i = 0; i < body.size(); ++i) bytes[i + 1] = body[i];
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A flat square floor, 100 units a side at height 0, with lights one unit apart along x at height
// 10. The loader under test makes its light, crate and waypoint objects from such named entries,
// so the names matter here more than the places.
SceneDesc SmallArena(int lights) {
  SceneDesc scene;
  MeshDesc floor;
  floor.name = "Floor";
  floor.positions = {-50, -50, 0, 50, -50, 0, 50, 50, 0, -50, 50, 0};
  floor.faces = {0, 1, 2, 0, 2, 3};
  scene.meshes.push_back(floor);
  const char* names[] = {"Light01", "Box01", "WP01", "WP02", "xBoxy", "Nothing"};
  for (int i = 0; i < lights; ++i) {
    LightDesc light;
    // The first six take the fixed names and later ones are numbered by index: with 12 lights, i =
    // 6 gives "Light6" and i = 11 gives "Light11".
    light.name = i < 6 ? names[i] : "Light" + std::to_string(i);
    light.position[0] = float(i);
    light.position[2] = 10;
    scene.lights.push_back(light);
  }
  return scene;
}

// Each write is joined with &=, which does not short-circuit, so one failure still leaves the
// other seeds written while the result is false.
bool WriteLevelSeeds(const std::string& dir) {
  bool ok = WriteBytes(dir + "/token", Tagged(0, Text("resources/arena.3ds\n")));
  ok &= WriteBytes(dir + "/spaces", Tagged(0, Text(" \t\n  arena.3ds trailing words\n")));
  // One unbroken run of 300 characters with no newline: the token ends only with the file.
  ok &= WriteBytes(dir + "/long", Tagged(0, Text(std::string(300, 'a'))));
  // The file is the selector byte alone, so the target hands the reader a level file of no bytes.
  ok &= WriteBytes(dir + "/empty", Tagged(0, {}));
  ok &= WriteBytes(dir + "/arena", Tagged(1, Build3ds(SmallArena(6))));
  ok &= WriteBytes(dir + "/many-lights", Tagged(1, Build3ds(SmallArena(12))));
  return ok;
}

// One small TIFF; fields are set by the caller's lambda before the rows are written.
template <typename SetUp>
bool WriteTiff(const std::string& path, uint32_t width, uint32_t height, uint16_t samples, uint16_t bits,
               SetUp setUp) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Set before the caller's lambda runs, so that a lambda can replace it, as the JPEG seed does.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
  // The lambda's return value says how the pixels are to be written: true for a tile, false for
  // rows.
  bool tiled = setUp(tif);
  // Rounds up to whole bytes: the bilevel seed has 9 pixels of 1 bit, (9 + 7) / 8 = 2 bytes, and
  // the 4-bit palette seed has (16 + 7) / 8 = 2.
  const tmsize_t rowBytes = (tmsize_t(width) * samples * bits + 7) / 8;
  // Room for 16 rows, because a tiled image passes the whole tile at once: 16 pixels of 3 bytes
  // are 48 a row, 768 a tile, and the buffer holds 832.
  std::vector<uint8_t> row(size_t(rowBytes) * 16 + 64);
  // The cast keeps the low byte, so the pattern wraps: 0, 37, 74 and so on, with i = 7 giving 259
  // - 256 = 3.
  for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 37);
  bool ok = true;
  if (tiled) {
    // A single tile at the origin is the whole image only while the image is no larger than its
    // tile; a bigger tiled seed would need a loop here.
    ok = TIFFWriteTile(tif, row.data(), 0, 0, 0, 0) >= 0;
  } else {
    // Each row is written from the start of the same buffer, and the first failure ends the loop.
    for (uint32_t y = 0; y < height && ok; ++y) ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
  }
  TIFFClose(tif);
  return ok;
}

bool WriteTextureSeeds(const std::string& dir) {
  int written = 0;
  written += WriteTiff(dir + "/rgb.tif", 4, 4, 3, 8, [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    return false;
  });
  written += WriteTiff(dir + "/rgba-lzw.tif", 4, 4, 4, 8, [](TIFF* t) {
    // RGB accounts for three of the four samples, so the fourth has to be declared as an extra
    // one, here alpha that is not premultiplied.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    return false;
  });
  written += WriteTiff(dir + "/grey-deflate.tif", 6, 3, 1, 8, [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    return false;
  });
  written += WriteTiff(dir + "/bilevel-packbits.tif", 9, 3, 1, 1, [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    return false;
  });
  written += WriteTiff(dir + "/palette.tif", 4, 4, 1, 4, [](TIFF* t) {
    static uint16_t map[3][16];
    // Four bits a pixel need 16 entries in each of the three tables. Red climbs to 15 * 4000 =
    // 60000, which still fits 16 bits; green stays 0 and blue full.
    for (int i = 0; i < 16; ++i) map[0][i] = uint16_t(i * 4000), map[1][i] = 0, map[2][i] = 65535;
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(t, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
    return false;
  });
  written += WriteTiff(dir + "/rgb16.tif", 2, 2, 3, 16, [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    return false;
  });
  written += WriteTiff(dir + "/cmyk.tif", 3, 3, 4, 8, [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    return false;
  });
  written += WriteTiff(dir + "/tiled.tif", 16, 16, 3, 8, [](TIFF* t) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    return true;
  });
  written += WriteTiff(dir + "/ycbcr-jpeg.tif", 16, 16, 3, 8, [](TIFF* t) {
    // Compression comes first because the JPEG colour mode below is a setting of that codec,
    // unknown to libtiff until the codec is chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // Lets the rows be handed over as RGB while the codec stores them as YCbCr.
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // Replaces the 2 rows set by WriteTiff: JPEG strips must be made of whole blocks, 16 rows high
    // with the usual halved chroma.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    return false;
  });
  // Each success adds one, and six of the nine are enough: codecs such as JPEG are optional in a
  // libtiff build, so a few seeds may be missing without failing the run.
  return written >= 6;
}

bool WriteSound(const std::string& path, int format, int channels, int frames) {
  SF_INFO info = {};
  info.samplerate = 8000;
  info.channels = channels;
  info.format = format;
  // Gives null when the installed libsndfile cannot write this format with these channels; the
  // caller then just counts one seed fewer.
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<short> pcm(size_t(frames) * channels);
  // A sawtooth from -15000 to 14999. The subtraction is unsigned and wraps below zero, and
  // narrowing to short brings the negative value back: i = 0 gives -15000, i = 11 gives 41 - 15000
  // = -14959.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = short((i * 2731) % 30000 - 15000);
  // The count is in frames, not samples: a stereo frame takes two values from the buffer.
  sf_writef_short(file, pcm.data(), frames);
  return sf_close(file) == 0;
}

bool WriteSoundSeeds(const std::string& dir) {
  int written = 0;
  written += WriteSound(dir + "/mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 64);
  written += WriteSound(dir + "/stereo16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 64);
  written += WriteSound(dir + "/mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 64);
  // The sound target traps on a loaded sample with more than two channels, so the loader has to
  // refuse this file or mix it down.
  written += WriteSound(dir + "/three-channels.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 16);
  written += WriteSound(dir + "/float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 32);
  written += WriteSound(dir + "/adpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 64);
  written += WriteSound(dir + "/ulaw.au", SF_FORMAT_AU | SF_FORMAT_ULAW, 1, 64);
  written += WriteSound(dir + "/aiff.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 32);
  written += WriteSound(dir + "/flac.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 256);
  written += WriteSound(dir + "/vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 2048);
  written += WriteSound(dir + "/layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 2304);
  // Six of the eleven are enough, since FLAC, Vorbis and MP3 depend on how libsndfile was built.
  return written >= 6;
}

// A network match of two players: its arena, its start, a few ticks with both inputs, its hash.
std::vector<uint8_t> NetworkMatch(const RandomState& state) {
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 0x9e3779b97f4a7c15ull, &bytes);
  EncodeArena(RecordedArena{"sample.level", 0x9e3779b97f4a7c15ull}, &bytes);
  EncodeLockstepStart(LockstepStart{2, 1, {"host", "guest"}, state, {}, {}}, &bytes);
  PlayerInput inputs[2];
  // Held keys are set once and last through all eight ticks, whereas the actions are set anew in
  // the loop and so last one tick each.
  inputs[0].held = kHoldForward;
  inputs[1].held = kHoldLeft | kHoldBack;
  inputs[1].yaw = 1.5f;
  for (uint32_t tick = 0; tick < 8; ++tick) {
    inputs[0].actions = tick == 2 ? kActionThrow : 0;
    inputs[1].actions = tick == 4 ? kActionSwapWeapon | kActionThrow : 0;
    inputs[0].pitch = -0.1f * float(tick);
    EncodeLockstepTick(tick, inputs, 2, &bytes);
  }
  // A fixed value, not one worked out from the ticks above.
  Record hash{RecordKind::Hash, 0, 0, 0x0123456789abcdefull};
  EncodeRecord(hash, nullptr, &bytes);
  return bytes;
}

// A short match with every kind of record, the same cut off after its header, and a network match.
bool WriteRecordingSeeds(const std::string& dir) {
  // A real snapshot of the generator, because the recording target traps on a match start whose
  // random state is not valid.
  const RandomState state = SaveRandom();
  std::vector<uint8_t> bytes;
  EncodeHeader("sample.level", 0x9e3779b97f4a7c15ull, &bytes);
  // Must be written before the records are appended to the same buffer.
  const bool header = WriteBytes(dir + "/header-only.vxr", bytes);
  const Record records[] = {
      {RecordKind::Reshape, 800, 600, 0}, {RecordKind::Special, 101, 0, 0}, {RecordKind::KeyDown, 13, 0, 0},
      {RecordKind::Match, 0, 0, 0},       {RecordKind::Frame, 2500, 0, 0},  {RecordKind::Motion, 410, 300, 0},
      {RecordKind::Button, 0, 0, 0},      {RecordKind::Button, 0, 1, 0},    {RecordKind::KeyUp, 'w', 0, 0},
      {RecordKind::Frame, 2522, 0, 0},    {RecordKind::Hash, 0, 0, 0x0123456789abcdefull}, {RecordKind::Tick, 2600, 0, 0},
      {RecordKind::KeyDown, 'q', 0, 0}};
  for (const Record& record : records) EncodeRecord(record, &state, &bytes);
  const bool network = WriteBytes(dir + "/network.vxr", NetworkMatch(state));
  return header && network && WriteBytes(dir + "/match.vxr", bytes);
}

// A guest's datagrams as the packet target reads them (a length byte, then the packet): its
// hello, a run of inputs tick after tick of the target's match 1, one of another match, a hash and
// its quit; and one of each other kind.
bool WritePacketSeeds(const std::string& dir) {
  std::vector<Packet> packets(7);
  packets[0].kind = PacketKind::Hello;
  packets[0].hello.programVersion = "1.0.0";
  packets[0].hello.levelFile = "sample.level";
  packets[0].hello.name = "Guest";
  for (uint32_t i = 1; i <= 3; ++i) {
    packets[i].kind = PacketKind::Input;
    packets[i].input.match = 1;
    packets[i].input.acks[0] = 2 + i;
    InputRun run{1, 1 + i, std::vector<PlayerInput>(2)};
    run.inputs[1].held = kHoldForward;
    // Only the second input of the middle packet throws.
    run.inputs[1].actions = uint8_t(i == 2 ? kActionThrow : 0);
    packets[i].input.runs = {run};
  }
  // Differs from the packet before it in the match number alone, so the target can check that a
  // foreign match changes neither the inputs held nor the acknowledgements.
  packets[4] = packets[3];
  packets[4].input.match = 2;
  packets[5].kind = PacketKind::Hash;
  packets[5].hash.match = 1;
  packets[5].hash.player = 1;
  // Kept last: the target drops the player on it, and from then on skips its check of outgoing
  // packets.
  packets[6].kind = PacketKind::Quit;
  std::vector<uint8_t> guest;
  for (const Packet& packet : packets) {
    const std::vector<uint8_t> bytes = WritePacket(packet);
    // The length has one byte, so a packet put in this stream must be at most 255 bytes long.
    guest.push_back(uint8_t(bytes.size()));
    guest.insert(guest.end(), bytes.begin(), bytes.end());
  }
  Packet start;
  start.kind = PacketKind::Start;
  start.start.random = SaveRandom();
  start.start.match = 1;
  start.start.playerCount = kMaxPlayers;
  start.start.localIndex = 1;
  const char* names[kMaxPlayers] = {"Host", "Guest", "Third", "Fourth"};
  for (int i = 0; i < kMaxPlayers; ++i) start.start.names[i] = names[i];
  std::vector<uint8_t> host = WritePacket(start);
  host.insert(host.begin(), uint8_t(host.size()));
  return WriteBytes(dir + "/guest.bin", guest) && WriteBytes(dir + "/host.bin", host);
}

// A query and an answer, each as a host or a listener receives it.
bool WriteDiscoverySeeds(const std::string& dir) {
  DiscoveryDatagram query;
  query.query = 7;
  // Copied before its own fields are set, so the answer carries the same query number, 7.
  DiscoveryDatagram answer = query;
  answer.kind = DiscoveryKind::Answer;
  answer.game.gamePort = 29517;
  answer.game.players = 2;
  answer.game.maxPlayers = 4;
  answer.game.hostName = "Host";
  answer.game.arenaName = "Sample arena";
  return WriteBytes(dir + "/query.bin", WriteDiscoveryDatagram(query)) &&
         WriteBytes(dir + "/answer.bin", WriteDiscoveryDatagram(answer));
}

// A host's download as the arena-chunk target reads it: a byte saying whether the target takes the
// arena's checksum from the stream itself (odd), then each packet as a two-byte length and its
// bytes: the offer, the chunks of a level file and a small arena, the end.
bool WriteArenaChunkSeeds(const std::string& dir) {
  SceneDesc scene;
  MeshDesc mesh;
  mesh.name = "ground";
  // Sixty separate triangles that share no vertices, which gives the arena some bulk: triangle i
  // uses vertices 3i to 3i + 2, the last one 177, 178 and 179.
  for (int i = 0; i < 60; ++i) {
    const float x = float(i);
    mesh.positions.insert(mesh.positions.end(), {x, 0, 0, x + 1, 0, 0, x, 1, 0});
    mesh.faces.insert(mesh.faces.end(), {uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)});
  }
  scene.meshes.push_back(mesh);
  scene.lights.push_back(LightDesc{"Box01", {1, 2, 3}, {1, 1, 1}});
  const std::vector<uint8_t> arena = Build3ds(scene);
  const std::string level = "arena.3ds Fuzz Hall\n";
  // The level text goes first and the arena follows directly; the offer's level size is what tells
  // the reader where one ends and the other starts.
  std::vector<uint8_t> stream(level.begin(), level.end());
  stream.insert(stream.end(), arena.begin(), arena.end());
  std::vector<Packet> packets(1);
  packets[0].kind = PacketKind::ArenaOffer;
  // The checksum is left 0 because the target, on an odd first byte, writes the computed one into
  // each offer.
  packets[0].offer = {0, uint32_t(level.size()), uint32_t(arena.size())};
  for (size_t at = 0; at < stream.size(); at += kArenaChunkBytes) {
    Packet chunk;
    chunk.kind = PacketKind::ArenaChunk;
    chunk.chunk.index = uint32_t(at / kArenaChunkBytes);
    // The end is clipped to the stream, so the last chunk may be shorter than the rest.
    chunk.chunk.bytes.assign(stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + kArenaChunkBytes)));
    packets.push_back(chunk);
  }
  Packet end;
  end.kind = PacketKind::ArenaEnd;
  end.endBytes = uint32_t(stream.size());
  packets.push_back(end);
  // Odd, so the download can match its checksum and get as far as the keeping of the files.
  std::vector<uint8_t> bytes = {1};
  for (const Packet& packet : packets) {
    const std::vector<uint8_t> one = WritePacket(packet);
    // Low byte first, as the target's ParseDatagrams puts it together: 300 bytes become 44 and
    // then 1.
    bytes.push_back(uint8_t(one.size()));
    bytes.push_back(uint8_t(one.size() >> 8));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return WriteBytes(dir + "/download.bin", bytes);
}

}  // namespace

// Exits with 2 on a wrong number of arguments, 1 when the seeds could not be written and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_hardening_seeds level|texture|sound|recording|packet|discovery|arena_chunks FOLDER\n");
    return 2;
  }
  TIFFSetWarningHandler(nullptr);
  const std::string kind = argv[1], dir = argv[2];
  // Stays false when no kind below matches, so an unknown kind ends in the same message and exit
  // code as a failed write.
  bool ok = false;
  if (kind == "level") ok = WriteLevelSeeds(dir);
  if (kind == "discovery") ok = WriteDiscoverySeeds(dir);
  if (kind == "texture") ok = WriteTextureSeeds(dir);
  if (kind == "sound") ok = WriteSoundSeeds(dir);
  if (kind == "recording") ok = WriteRecordingSeeds(dir);
  if (kind == "packet") ok = WritePacketSeeds(dir);
  if (kind == "arena_chunks") ok = WriteArenaChunkSeeds(dir);
  if (!ok) std::fprintf(stderr, "write_hardening_seeds: could not write the %s seeds\n", kind.c_str());
  return ok ? 0 : 1;
}
