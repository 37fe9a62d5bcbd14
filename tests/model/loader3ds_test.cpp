// The 3DS reader on fixtures written with the shared writer, on malformed files, and on the
// real-world corpus.
#include "model/loader3ds.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "model_fixtures.h"

// The test program is linked with --wrap=read, so every read() of the reader comes here first: a
// test changes a file between the reader taking its size and reading its bytes, which a mapped
// file answered with SIGBUS once it had shrunk.
std::function<void()> beforeNextRead;

// With --wrap=read the linker sends calls of read to __wrap_read and gives the real function the
// name __real_read, so both names are fixed by the linker.
extern "C" ssize_t __real_read(int fd, void* data, size_t count);
extern "C" ssize_t __wrap_read(int fd, void* data, size_t count) {
  if (beforeNextRead) {
    // The change is moved out and the hook cleared before it runs, so it happens once, and a
    // read() made by the change itself does not start it again. A moved-from std::function is in
    // an unspecified state, hence the explicit nullptr.
    std::function<void()> change = std::move(beforeNextRead);
    beforeNextRead = nullptr;
    change();
  }
  return __real_read(fd, data, count);
}

namespace {

// A material whose chunks are written by `body` after the name chunk.
void RawMaterial(ChunkWriter& w, const std::string& name,
                 const std::function<void(ChunkWriter&)>& body) {
  // The body runs while the material chunk is still open, so what it writes becomes the material's
  // children. It has to close each chunk it begins, or the last End here would close one of those
  // instead.
  w.Begin(0xAFFF);
  w.Begin(0xA000);
  w.String(name);
  w.End();
  body(w);
  w.End();
}

TEST(Loader3dsFile, RefusedFilesReportFalse) {
  Loader3ds scene;
  SceneDesc one;
  one.meshes.push_back(Triangle("Tri", ""));
  // A good load first gives the scene one mesh, so the checks can tell a refusal that keeps the
  // old content from one that clears it.
  ASSERT_TRUE(LoadBytes(Build3ds(one), scene));
  ASSERT_EQ(scene.meshes.size(), 1u);

  // Unreadable or empty files leave the previous content in place. A FIFO would hold the reader
  // until something wrote to it, and a folder has no bytes to read.
  EXPECT_FALSE(scene.Load(FixturePath("does-not-exist.3ds").c_str()));
  EXPECT_FALSE(LoadBytes({}, scene, "empty.3ds"));
  // A FIFO left by an earlier run would make mkfifo fail, so it is removed first. On a first run
  // there is none, and the failed unlink does not matter.
  unlink(FixturePath("fifo.3ds").c_str());
  ASSERT_EQ(mkfifo(FixturePath("fifo.3ds").c_str(), 0600), 0);
  EXPECT_FALSE(scene.Load(FixturePath("fifo.3ds").c_str()));
  EXPECT_FALSE(scene.Load(FixturePath("").c_str()));
  EXPECT_EQ(scene.meshes.size(), 1u);
  // A refused load must leave no file buffer behind either.
  EXPECT_EQ(scene.bufferSize, 0u);
  EXPECT_EQ(scene.buffer, nullptr);

  // A file that was read but lacks the main or the editor chunk leaves the lists empty.
  std::vector<uint8_t> wrongMagic = Build3ds(one);
  // Ids are stored low byte first, so this turns the main id 0x4D4D into 0x4D4C.
  wrongMagic[0] = 0x4C;
  EXPECT_FALSE(LoadBytes(wrongMagic, scene));
  EXPECT_TRUE(scene.meshes.empty());

  ChunkWriter noEditor;
  noEditor.Begin(0x4D4D);
  // A main chunk whose one child is the keyframe section 0xB000, with no editor chunk 0x3D3D
  // beside it.
  noEditor.Begin(0xB000);
  noEditor.End();
  noEditor.End();
  // Loaded once more because the wrong main id has just emptied the lists; without this, finding
  // them empty below would say nothing about the missing editor chunk.
  ASSERT_TRUE(LoadBytes(Build3ds(one), scene));
  EXPECT_FALSE(LoadBytes(noEditor.bytes, scene));
  EXPECT_TRUE(scene.meshes.empty() && scene.lights.empty() && scene.materials.empty());
}

// A file that changes between the moment its size is taken and the moment its bytes are read: a
// load that reads short fails like an unreadable file, one that grew reads what it was sized at.
TEST(Loader3dsFile, FileChangedWhileLoadingFailsOrReadsItsSizedBytes) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path, off_t size)> change;
    bool loads;
  };
  const Case cases[] = {
      {"cut to half", [](const std::string& path, off_t size) { truncate(path.c_str(), size / 2); },
       false},
      {"emptied", [](const std::string& path, off_t) { truncate(path.c_str(), 0); }, false},
      {"grown", [](const std::string& path, off_t) { std::ofstream(path, std::ios::app) << "tail"; },
       true},
  };
  SceneDesc one;
  one.meshes.push_back(Triangle("Tri", ""));
  const std::vector<uint8_t> bytes = Build3ds(one);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loader3ds scene;
    const std::string path = FixturePath("changing.3ds");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before Load takes its size.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Armed right before Load, since whatever read() comes next uses the change up.
    beforeNextRead = [&] { c.change(path, off_t(bytes.size())); };
    EXPECT_EQ(scene.Load(path.c_str()), c.loads);
    EXPECT_FALSE(beforeNextRead) << "the reader took the file's bytes without read()";
    // If the hook was not used it would still refer to this round's locals, which are about to go
    // out of scope, so it is cleared in any case.
    beforeNextRead = nullptr;
    EXPECT_EQ(scene.meshes.size(), c.loads ? 1u : 0u);
    EXPECT_EQ(scene.buffer, nullptr);
  }
}

TEST(Loader3dsFile, MaterialsAfterTheirMeshAreFoundAndDuplicatesGiveTheFirst) {
  std::vector<uint8_t> bytes = EditorFile([](ChunkWriter& w) {
    // The mesh names "Late" before any material has been written, so the name can only be matched
    // once the materials behind it have been read.
    WriteMesh(w, Triangle("Tri", "Late"));
    MaterialDesc late;
    late.name = "Other";
    WriteMaterial(w, late);
    late.name = "Late";
    WriteMaterial(w, late);
    late.diffuse[0] = 0.25f;
    WriteMaterial(w, late);  // a second "Late"
  });
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(bytes, scene));
  ASSERT_EQ(scene.materials.size(), 3u);
  // The second "Late" stays in the list with its own index 2, but the mesh gets 1, the first
  // match. The mesh's id list and the face itself both hold that index.
  EXPECT_EQ(scene.materials[2].index, 2);
  ASSERT_EQ(scene.meshes[0].materialIds, std::vector<int32_t>{1});
  EXPECT_EQ(scene.meshes[0].faces[0].material, 1);
}

TEST(Loader3dsFile, ObjectsAreReadByTheirFirstChunkOnly) {
  std::vector<uint8_t> bytes = EditorFile([](ChunkWriter& w) {
    w.Begin(0x4000);
    w.String("Unknown");
    w.Begin(0x4200);  // neither mesh, light nor camera
    w.End();
    w.Begin(0x4100);  // a mesh that comes second is not read
    w.End();
    w.End();
    WriteMesh(w, Triangle("Tri", ""));
    w.Begin(0x4000);
    w.String("Spot");
    // A light is its position followed by optional children: a colour, the spot's target with its
    // two cone angles, and the inner and outer range.
    w.Begin(0x4600);
    w.Float(1), w.Float(2), w.Float(3);
    w.Begin(0x0011);
    w.U8(255), w.U8(0), w.U8(51);
    w.End();
    w.Begin(0x4610);
    for (float v : {4.0f, 5.0f, 6.0f, 30.0f, 45.0f}) w.Float(v);
    w.End();
    w.Begin(0x4659);
    w.Float(7);
    w.End();
    w.Begin(0x465A);
    w.Float(70);
    w.End();
    w.End();
    w.End();
    w.Begin(0x4000);
    w.String("Cam");
    w.Begin(0x4700);
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 0.5f, 48.0f}) w.Float(v);
    w.Begin(0x4720);
    w.Float(2), w.Float(200);
    w.End();
    w.End();
    w.End();
  });
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(bytes, scene));
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0].name, "Tri");
  // The mesh has no 0x4160 chunk, and its matrix is then the identity and not zeros.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(scene.meshes[0].matrix, identity, sizeof identity), 0);

  ASSERT_EQ(scene.lights.size(), 1u);
  const SceneLight& light = scene.lights[0];
  EXPECT_EQ(light.name, "Spot");
  EXPECT_EQ(light.position.z, 3.0f);
  EXPECT_FLOAT_EQ(light.color[0], 1.0f);
  // Byte colours are scaled by 0.003921569, about 1/255, so 255 gives 1 and 51 gives 0.2.
  EXPECT_FLOAT_EQ(light.color[2], 51 * 0.003921569f);
  EXPECT_EQ(light.target.y, 5.0f);
  EXPECT_EQ(light.hotspot, 30.0f);
  EXPECT_EQ(light.falloff, 45.0f);
  EXPECT_EQ(light.innerRange, 7.0f);
  EXPECT_EQ(light.outerRange, 70.0f);

  ASSERT_EQ(scene.cameras.size(), 1u);
  EXPECT_EQ(scene.cameras[0].bank, 0.5f);
  // The eighth camera float is a lens length, not an angle. The customary 3DS conversion 2400 /
  // lens turns 48 into 50 degrees.
  EXPECT_EQ(scene.cameras[0].fieldOfView, 50.0f);
  EXPECT_EQ(scene.cameras[0].farRange, 200.0f);
  // The reader's working state is reset once the load is over: the object name is blank and the
  // cursor is back at the start.
  EXPECT_EQ(scene.objectName[0], '\0');
  EXPECT_EQ(scene.cursor, 0u);
}

TEST(Loader3dsFile, MeshChunksInAnyOrder) {
  // Texture coordinates before the vertices, with their own count; a local matrix; no
  // smoothing chunk.
  std::vector<uint8_t> bytes = EditorFile([](ChunkWriter& w) {
    w.Begin(0x4000);
    w.String("Quad");
    w.Begin(0x4100);
    // Four pairs, (1, 2) to (7, 8), arrive before the three vertices. The vertex count wins in the
    // end: the list has 3 entries, the third is (5, 6), and (7, 8) is dropped.
    w.Begin(0x4140);
    w.U16(4);
    for (int i = 0; i < 8; ++i) w.Float(float(i + 1));
    w.End();
    w.Begin(0x4110);
    w.U16(3);
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.Float(v);
    w.End();
    // The file holds twelve floats, three to a row. The reader adds the fourth column 0, 0, 0, 1
    // to make a 4x4 matrix.
    w.Begin(0x4160);
    for (int i = 0; i < 12; ++i) w.Float(float(i + 1));
    w.End();
    w.Begin(0x4120);
    w.U16(1);
    // The fourth number of a face holds its flags and is not a corner, so 7 does not make this
    // face invalid in a mesh of three vertices.
    for (uint16_t v : {0, 1, 2, 7}) w.U16(v);
    w.End();
    w.End();
    w.End();
  });
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(bytes, scene));
  const Mesh& mesh = scene.meshes[0];
  ASSERT_EQ(mesh.positions.size(), 3u);
  ASSERT_EQ(mesh.texCoords.size(), 3u);
  EXPECT_EQ(mesh.texCoords[2].u, 5.0f);
  EXPECT_EQ(mesh.texCoords[2].v, 6.0f);
  // The file has three floats for a vertex; the reader sets w to 1 itself.
  EXPECT_EQ(mesh.positions[1].w, 1.0f);
  // The default for a face when no 0x4150 chunk gives its smoothing groups: bit 0 is set.
  EXPECT_EQ(mesh.faces[0].smoothingGroups, 1u);
  const float matrix[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  EXPECT_EQ(std::memcmp(mesh.matrix, matrix, sizeof matrix), 0);
}

// One inner colour chunk and the diffuse colour it must give. The id also decides whether the test
// writes floats or bytes.
struct ColourCase {
  const char* label;
  uint16_t id;
  float expected[3];
};

TEST(Loader3dsMaterial, ColourRules) {
  // The byte 64 comes out as about 0.251, not 0.25, so the byte cases state their expected values
  // as products.
  const ColourCase cases[] = {
      {"floats", 0x0010, {0.5f, 0.25f, 1.0f}},
      {"gamma floats", 0x0013, {0.5f, 0.25f, 1.0f}},
      {"bytes", 0x0011, {255 * 0.003921569f, 64 * 0.003921569f, 0}},
      {"gamma bytes", 0x0012, {255 * 0.003921569f, 64 * 0.003921569f, 0}},
      {"unknown", 0x0014, {0, 0, 0}},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = EditorFile([&](ChunkWriter& w) {
      RawMaterial(w, "M", [&](ChunkWriter& m) {
        m.Begin(0xA020);
        m.Begin(c.id);
        // 0x0014 is unknown to the reader but gets real float values, so that taking it for a
        // colour by mistake would show as something other than black.
        if (c.id == 0x0010 || c.id == 0x0013 || c.id == 0x0014) {
          m.Float(0.5f), m.Float(0.25f), m.Float(1.0f);
        } else {
          m.U8(255), m.U8(64), m.U8(0);
        }
        m.End();
        m.End();
      });
    });
    Loader3ds scene;
    ASSERT_TRUE(LoadBytes(bytes, scene));
    ASSERT_EQ(scene.materials.size(), 1u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(scene.materials[0].diffuse[i], c.expected[i]);
  }
}

// Both stored values are checked in each case, so a shininess chunk (0xA040) must leave the
// transparency at 0, and a transparency chunk (0xA050) the shininess.
struct PercentageCase {
  const char* label;
  uint16_t parent;
  uint16_t id;
  float value;  // written as i16 for 0x0030, as float otherwise
  float shininess;
  float transparency;
};

TEST(Loader3dsMaterial, PercentageRulesAndClamping) {
  // An integer percent is divided by 100, so 40 gives 0.4 and 150 gives 1.5, cut to 1. The float
  // chunk 0x0031 already holds a fraction: 0.25 is kept and -0.5 is raised to 0.
  const PercentageCase cases[] = {
      {"integer percent", 0xA040, 0x0030, 40, 0.4f, 0},
      {"over 100 percent clamps", 0xA040, 0x0030, 150, 1.0f, 0},
      {"negative float clamps", 0xA040, 0x0031, -0.5f, 0, 0},
      {"float fraction", 0xA050, 0x0031, 0.25f, 0, 0.25f},
      {"unknown inner id", 0xA050, 0x0032, 0.25f, 0, 0},
  };
  for (const PercentageCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = EditorFile([&](ChunkWriter& w) {
      RawMaterial(w, "M", [&](ChunkWriter& m) {
        m.Begin(c.parent);
        m.Begin(c.id);
        if (c.id == 0x0030) {
          // The step through int16_t keeps a negative percent well defined; converting a negative
          // float straight to an unsigned type is undefined behaviour.
          m.U16(uint16_t(int16_t(c.value)));
        } else {
          m.Float(c.value);
        }
        m.End();
        m.End();
      });
    });
    Loader3ds scene;
    ASSERT_TRUE(LoadBytes(bytes, scene));
    EXPECT_FLOAT_EQ(scene.materials[0].shininess, c.shininess);
    EXPECT_FLOAT_EQ(scene.materials[0].transparency, c.transparency);
  }
}

TEST(Loader3dsMaterial, ShadingValues) {
  struct Case {
    int written;  // -1: the flat-shading chunk 0xA085
    int stored;
  };
  // 0, 1 and 4 are stored as written, while 7 comes out as 2. The -1 is only a mark for this test:
  // it picks the chunk 0xA085, which has no value inside and gives 0.
  const Case cases[] = {{0, 0}, {1, 1}, {4, 4}, {7, 2}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<uint8_t> bytes = EditorFile([&](ChunkWriter& w) {
      RawMaterial(w, "M", [&](ChunkWriter& m) {
        m.Begin(c.written < 0 ? 0xA085 : 0xA100);
        if (c.written >= 0) m.U16(uint16_t(c.written));
        m.End();
      });
    });
    Loader3ds scene;
    ASSERT_TRUE(LoadBytes(bytes, scene));
    EXPECT_EQ(scene.materials[0].shading, c.stored);
  }
}

TEST(Loader3dsMaterial, MapsAndReflection) {
  std::vector<uint8_t> bytes = EditorFile([](ChunkWriter& w) {
    RawMaterial(w, "Mapped", [](ChunkWriter& m) {
      m.Begin(0xA230);  // bump map
      m.Begin(0x0030);
      m.U16(75);
      m.End();
      m.Begin(0xA300);
      m.String("a-very-long-texture-name.tif");  // 28 characters, 19 kept
      m.End();
      m.Begin(0xA354);
      m.Float(2);
      m.End();
      m.Begin(0xA35C);
      m.Float(90);
      m.End();
      m.End();
      m.Begin(0xA220);  // reflection with an empty name becomes "auto"
      m.Begin(0x0031);
      m.Float(1.5f);
      m.End();
      m.Begin(0xA300);
      m.String("");
      m.End();
      m.End();
    });
    // The reflection's name must be its second inner chunk. With another chunk there the whole
    // material is dropped, although its own name was read.
    RawMaterial(w, "Discarded", [](ChunkWriter& m) {
      m.Begin(0xA220);  // reflection whose second inner chunk is not a name
      m.Begin(0x0030);
      m.U16(10);
      m.End();
      m.Begin(0xA354);
      m.Float(1);
      m.End();
      m.End();
    });
    RawMaterial(w, "A-material-name-of-25-ch", [](ChunkWriter&) {});
    MeshDesc mesh = Triangle("Tri", "A-material-name-of-25-ch");
    WriteMesh(w, mesh);
  });
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(bytes, scene));
  ASSERT_EQ(scene.materials.size(), 2u);
  const Material& mapped = scene.materials[0];
  // Slot 4 takes the map from chunk 0xA230 and slot 3 the one from 0xA220. The integer percent 75
  // becomes 0.75.
  EXPECT_FLOAT_EQ(mapped.maps[4].strength, 0.75f);
  EXPECT_STREQ(mapped.maps[4].fileName, "a-very-long-texture");
  EXPECT_EQ(std::strlen(mapped.maps[4].fileName), 19u);
  EXPECT_EQ(mapped.maps[4].uScale, 2.0f);
  // The file gives a scale for u only, so v keeps its default of 1.
  EXPECT_EQ(mapped.maps[4].vScale, 1.0f);
  EXPECT_EQ(mapped.maps[4].rotation, 90.0f);
  EXPECT_EQ(mapped.maps[3].strength, 1.5f);  // not clamped
  EXPECT_STREQ(mapped.maps[3].fileName, "auto");
  // The long material name is kept whole, but a group can only name 19 characters of it.
  EXPECT_EQ(scene.materials[1].name, "A-material-name-of-25-ch");
  // Three materials were written, but the dropped one takes no number, so the indices run on
  // without a gap.
  EXPECT_EQ(scene.materials[1].index, 1);
  // The group's name is cut to "A-material-name-of-", which equals no material's whole name, so
  // the mesh gets no material id.
  EXPECT_TRUE(scene.meshes[0].materialIds.empty());
}

TEST(Loader3dsStrings, LongObjectNameIsCutAndItsObjectSkipped) {
  std::string longName(120, 'n');
  // 98 characters are still read whole. This mesh comes second, so finding it also shows that the
  // skipped object was stepped over by its own chunk length.
  std::string exact(98, 'e');
  std::vector<uint8_t> bytes = EditorFile([&](ChunkWriter& w) {
    WriteMesh(w, Triangle(longName, ""));
    WriteMesh(w, Triangle(exact, ""));
  });
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(bytes, scene));
  // The kind is read from inside the rest of the long name, so that object is skipped.
  ASSERT_EQ(scene.meshes.size(), 1u);
  EXPECT_EQ(scene.meshes[0].name, exact);
}

TEST(Loader3dsCursor, ValueEndingOnTheLastByteReadsZero) {
  // The vertex list is the last thing in the file: its final float ends on the last byte.
  ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x3D3D);
  w.Begin(0x4000);
  w.String("Last");
  w.Begin(0x4100);
  w.Begin(0x4110);
  w.U16(1);
  w.Float(1), w.Float(2), w.Float(3);
  // Closes the five open chunks, from the vertex list out to the main chunk, without adding a byte
  // after the last float.
  for (int i = 0; i < 5; ++i) w.End();
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(w.bytes, scene));
  ASSERT_EQ(scene.meshes[0].positions.size(), 1u);
  EXPECT_EQ(scene.meshes[0].positions[0].y, 2.0f);
  // The file says 3, but a value has to end before the last byte to be read; one that does not
  // comes back as zero, while y just before it is intact.
  EXPECT_EQ(scene.meshes[0].positions[0].z, 0.0f);
}

// Each case damages one part of the first mesh; the second mesh, written after it, must still
// be read whole.
struct MalformedCase {
  const char* label;
  std::function<void(ChunkWriter&)> firstObject;
  size_t firstFaces;         // faces of the first mesh after loading
  size_t firstMaterialIds;
};

// Writes a mesh of three vertices and a face list made from corners, three to a face, then lets
// faceChildren add chunks while the face list is still open. The number of corners must be a
// multiple of three, because the loop reads them in threes.
void MeshWith(ChunkWriter& w, const std::function<void(ChunkWriter&)>& faceChildren,
              std::vector<uint16_t> corners) {
  w.Begin(0x4000);
  w.String("Damaged");
  w.Begin(0x4100);
  w.Begin(0x4110);
  w.U16(3);
  for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.Float(v);
  w.End();
  w.Begin(0x4120);
  w.U16(uint16_t(corners.size() / 3));
  for (size_t i = 0; i < corners.size(); i += 3) {
    w.U16(corners[i]), w.U16(corners[i + 1]), w.U16(corners[i + 2]), w.U16(0);
  }
  faceChildren(w);
  w.End();
  w.End();
  w.End();
}

TEST(Loader3dsMalformed, DamageStaysInsideItsChunk) {
  // Returns a writer for a material group chunk. It captures by value because the returned lambda
  // outlives this call, and with it the list of face numbers.
  auto group = [](const char* name, std::vector<uint16_t> faces) {
    return [=](ChunkWriter& w) {
      w.Begin(0x4130);
      w.String(name);
      w.U16(uint16_t(faces.size()));
      for (uint16_t f : faces) w.U16(f);
      w.End();
    };
  };
  // A chunk header alone takes 6 bytes, so a child of length 2 or 0 cannot be stepped over: the
  // walk through the children ends, and the good group behind it is not reached, hence 0 material
  // ids. A child reaching past its parent ends the walk too. A length of 0xFFFFFFF0 added to a
  // 32-bit offset would wrap round to 16 bytes before it, so that case catches a bounds test made
  // by plain addition.
  const MalformedCase cases[] = {
      {"corner at the vertex count", [](ChunkWriter& w) { MeshWith(w, [](ChunkWriter&) {}, {0, 1, 2, 0, 1, 3}); }, 1, 0},
      {"corner far past the vertices", [](ChunkWriter& w) { MeshWith(w, [](ChunkWriter&) {}, {65535, 1, 2}); }, 0, 0},
      {"group face number past the faces", [&](ChunkWriter& w) { MeshWith(w, group("Mat", {0, 1, 60000}), {0, 1, 2}); }, 1, 1},
      {"group naming no material", [&](ChunkWriter& w) { MeshWith(w, group("Nothing", {0}), {0, 1, 2}); }, 1, 0},
      {"child length below 6",
       [&](ChunkWriter& w) {
         MeshWith(w, [&](ChunkWriter& c) { c.RawHeader(0x4150, 2); group("Mat", {0})(c); }, {0, 1, 2});
       },
       1, 0},
      {"child length 0",
       [&](ChunkWriter& w) { MeshWith(w, [&](ChunkWriter& c) { c.RawHeader(0x4130, 0); }, {0, 1, 2}); }, 1, 0},
      {"child past its parent",
       [&](ChunkWriter& w) {
         MeshWith(w, [&](ChunkWriter& c) { c.RawHeader(0x4150, 4000); group("Mat", {0})(c); }, {0, 1, 2});
       },
       1, 0},
      {"child length near 4 GiB",
       [&](ChunkWriter& w) { MeshWith(w, [&](ChunkWriter& c) { c.RawHeader(0x4130, 0xFFFFFFF0u); }, {0, 1, 2}); }, 1, 0},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> bytes = EditorFile([&](ChunkWriter& w) {
      MaterialDesc material;
      material.name = "Mat";
      WriteMaterial(w, material);
      c.firstObject(w);
      WriteMesh(w, Triangle("After", "Mat"));
    });
    Loader3ds scene;
    ASSERT_TRUE(LoadBytes(bytes, scene));
    ASSERT_EQ(scene.meshes.size(), 2u);
    const Mesh& damaged = scene.meshes[0];
    EXPECT_EQ(damaged.faces.size(), c.firstFaces);
    EXPECT_EQ(damaged.materialIds.size(), c.firstMaterialIds);
    EXPECT_LE(damaged.positions.size(), 3u);
    // Whatever the damage, a face that is kept names only vertices that exist.
    for (const FaceIndices& f : damaged.faceIndices) {
      EXPECT_LT(std::max({f.a, f.b, f.c}), damaged.positions.size());
    }
    const Mesh& after = scene.meshes[1];
    EXPECT_EQ(after.name, "After");
    EXPECT_EQ(after.faces.size(), 1u);
    // The second mesh finds "Mat" at index 0, so the damage before it has not disturbed the
    // matching of names either.
    EXPECT_EQ(after.materialIds, std::vector<int32_t>{0});
  }
}

TEST(Loader3dsMalformed, TruncatedFilesLoadWhatTheyHold) {
  SceneDesc spec;
  MaterialDesc material;
  material.name = "Mat";
  spec.materials.push_back(material);
  spec.meshes.push_back(Triangle("Tri", "Mat"));
  LightDesc light;
  light.name = "L";
  spec.lights.push_back(light);
  std::vector<uint8_t> whole = Build3ds(spec);
  // Cuts the file after each possible byte, so that headers, names, counts and values all get
  // split somewhere.
  for (size_t size = 1; size < whole.size(); ++size) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(size));
    Loader3ds scene;
    bool loaded = LoadBytes(cut, scene);
    // Loads once the editor chunk's id fits before the last byte (16 + 2 bytes); its length
    // may be cut off.
    EXPECT_EQ(loaded, size > 18) << size;
  }
}

// A file holding main > editor > one named object whose chunk `object` writes, then one spare
// byte: the file's last byte is never read, so without it the last value written would read 0.
std::vector<uint8_t> ObjectAtEnd(const std::function<void(ChunkWriter&)>& object) {
  ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x3D3D);
  w.Begin(0x4000);
  w.String("Short");
  object(w);
  w.End();
  w.End();
  w.End();
  // Written after all three chunks are closed, so the spare byte lies outside them and their
  // lengths stay true.
  w.U8(0);
  return w.bytes;
}

// The count is written as given and need not agree with the floats: a count of 4 with six floats
// claims four vertices and supplies two.
void Vertices(ChunkWriter& w, uint16_t count, std::vector<float> xyz) {
  w.Begin(0x4110);
  w.U16(count);
  for (float v : xyz) w.Float(v);
  w.End();
}

// Counts come from the file and size the lists; what the file cannot supply reads as zero. A
// header's id is read even where its length is cut off or below 6.
struct DamagedCase {
  const char* label;
  std::vector<uint8_t> file;
  std::function<void(const Loader3ds&)> check;
};

TEST(Loader3dsMalformed, CountsAndIdsComeFromTheFile) {
  const DamagedCase cases[] = {
      {"vertex list holding 2 of its 4",
       ObjectAtEnd([](ChunkWriter& w) {
         w.Begin(0x4100);
         Vertices(w, 4, {1, 2, 3, 4, 5, 6});
         w.End();
       }),
       [](const Loader3ds& scene) {
         // at() throws on an empty list, so a missing mesh fails the test instead of reading
         // outside the list.
         const Mesh& mesh = scene.meshes.at(0);
         ASSERT_EQ(mesh.positions.size(), 4u);
         // This keeps the count the file claims, here 4, although only two vertices were in it.
         EXPECT_EQ(mesh.fileVertexCount, 4u);
         EXPECT_EQ(mesh.positions[1].z, 6.0f);
         EXPECT_EQ(mesh.positions[3].x, 0.0f);
         // w is 1 even for a vertex the file did not supply; only x, y and z read as zero.
         EXPECT_EQ(mesh.positions[3].w, 1.0f);
       }},
      {"face list holding 1 of its 3",
       ObjectAtEnd([](ChunkWriter& w) {
         w.Begin(0x4100);
         Vertices(w, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
         w.Begin(0x4120);
         w.U16(3);
         w.U16(0), w.U16(1), w.U16(2), w.U16(0);
         w.End();
         w.End();
       }),
       [](const Loader3ds& scene) {
         const Mesh& mesh = scene.meshes.at(0);
         ASSERT_EQ(mesh.faces.size(), 3u);  // the missing two read as (0, 0, 0)
         EXPECT_EQ(mesh.faces[0].c, 2);
         EXPECT_EQ(mesh.faces[2].c, 0);
         EXPECT_EQ(mesh.faces[2].smoothingGroups, 1u);
       }},
      {"texture coordinates holding 1 of their 3, before any vertex",
       ObjectAtEnd([](ChunkWriter& w) {
         w.Begin(0x4100);
         w.Begin(0x4140);
         w.U16(3);
         w.Float(0.5f), w.Float(0.25f);
         w.End();
         w.End();
       }),
       [](const Loader3ds& scene) {
         const Mesh& mesh = scene.meshes.at(0);
         ASSERT_EQ(mesh.texCoords.size(), 3u);
         // No vertex list follows, so the count of the texture coordinates sizes the positions
         // too, and the two lists stay equally long.
         ASSERT_EQ(mesh.positions.size(), 3u);
         EXPECT_EQ(mesh.texCoords[0].v, 0.25f);
         EXPECT_EQ(mesh.texCoords[2].u, 0.0f);
       }},
      {"editor header cut inside its length",
       [] {
         ChunkWriter w;
         w.Begin(0x4D4D);
         // Written as bare numbers because Begin would reserve a whole header. The file ends after
         // the 2 bytes of the id and 2 of the 4 bytes of the length.
         w.U16(0x3D3D);
         w.U16(0x0010);  // half of the length
         w.End();
         return w.bytes;
       }(),
       [](const Loader3ds& scene) {
         EXPECT_TRUE(scene.meshes.empty() && scene.lights.empty() && scene.materials.empty());
       }},
      {"light chunk of length 0",
       EditorFile([](ChunkWriter& w) {
         w.Begin(0x4000);
         w.String("Lamp");
         // RawHeader puts down the length as given, with the light's floats right behind it. The
         // light is read despite the 0, and the next object is found through the length of the
         // object around it.
         w.RawHeader(0x4600, 0);
         w.Float(1), w.Float(2), w.Float(3);
         w.End();
         WriteMesh(w, Triangle("After", ""));
       }),
       [](const Loader3ds& scene) {
         ASSERT_EQ(scene.lights.size(), 1u);
         EXPECT_EQ(scene.lights[0].name, "Lamp");
         EXPECT_EQ(scene.lights[0].position.x, 1.0f);
         EXPECT_EQ(scene.lights[0].position.z, 3.0f);
         ASSERT_EQ(scene.meshes.size(), 1u);
         EXPECT_EQ(scene.meshes[0].name, "After");
       }},
      {"mesh chunk of length 2",
       EditorFile([](ChunkWriter& w) {
         w.Begin(0x4000);
         w.String("Empty");
         // A mesh chunk with no room for children still gives a mesh, with its name and empty
         // lists.
         w.RawHeader(0x4100, 2);
         w.End();
         WriteMesh(w, Triangle("After", ""));
       }),
       [](const Loader3ds& scene) {
         ASSERT_EQ(scene.meshes.size(), 2u);
         EXPECT_EQ(scene.meshes[0].name, "Empty");
         EXPECT_TRUE(scene.meshes[0].positions.empty());
         EXPECT_EQ(scene.meshes[1].faces.size(), 1u);
       }},
      {"vertex list of length 0 inside a mesh",
       ObjectAtEnd([](ChunkWriter& w) {
         w.Begin(0x4100);
         w.RawHeader(0x4110, 0);  // read all the same; the walk ends after it
         w.U16(2);
         for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) w.Float(v);
         w.Begin(0x4120);
         w.U16(1);
         // Corners 0 and 1 exist among the two vertices, so this face would be accepted. That the
         // mesh ends up with no faces shows that the walk stopped before this chunk.
         w.U16(0), w.U16(1), w.U16(1), w.U16(0);
         w.End();
         w.End();
       }),
       [](const Loader3ds& scene) {
         const Mesh& mesh = scene.meshes.at(0);
         ASSERT_EQ(mesh.positions.size(), 2u);
         EXPECT_EQ(mesh.positions[1].x, 4.0f);
         EXPECT_TRUE(mesh.faces.empty());
       }},
      {"vertex count far past the file, then a whole mesh",
       EditorFile([](ChunkWriter& w) {
         w.Begin(0x4000);
         w.String("Damaged");
         w.Begin(0x4100);
         // 65535 is the most a 16-bit count can claim. The list gets that size although the chunk
         // backs only its first vertex, (1, 2, 3).
         Vertices(w, 65535, {1, 2, 3});
         w.End();
         w.End();
         WriteMesh(w, Triangle("After", ""));
       }),
       [](const Loader3ds& scene) {
         ASSERT_EQ(scene.meshes.size(), 2u);
         EXPECT_EQ(scene.meshes[0].positions.size(), 65535u);
         EXPECT_EQ(scene.meshes[0].positions[0].y, 2.0f);
         EXPECT_EQ(scene.meshes[1].positions.size(), 3u);
         EXPECT_EQ(scene.meshes[1].faces.size(), 1u);
       }},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.label);
    Loader3ds scene;
    // A wrong count or length below the main chunk does not fail the load in any of these cases;
    // the damage shows only in the lists.
    ASSERT_TRUE(LoadBytes(c.file, scene));
    c.check(scene);
  }
}

// Lists past the bytes of their chunks cost memory the file does not back: a load grants four
// full lists of them; after that a count is cut to what its chunk holds.
TEST(Loader3dsMalformed, ListsBeyondTheFileAreCappedPerLoad) {
  std::vector<uint8_t> bytes = EditorFile([](ChunkWriter& w) {
    for (int i = 0; i < 6; ++i) {
      w.Begin(0x4000);
      w.String("Greedy");
      w.Begin(0x4100);
      // Each chunk claims 65535 vertices but holds 12 bytes of them, which is one vertex.
      Vertices(w, 65535, {1, 2, 3});
      w.End();
      w.End();
    }
  });
  Loader3ds scene;
  ASSERT_TRUE(LoadBytes(bytes, scene));
  ASSERT_EQ(scene.meshes.size(), 6u);
  // The allowance is shared by all meshes of one load. The first four use it up, and the other two
  // get 12 / 12 = 1 vertex each.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scene.meshes[i].positions.size(), 65535u) << i;
  for (int i = 4; i < 6; ++i) EXPECT_EQ(scene.meshes[i].positions.size(), 1u) << i;
}

TEST(Loader3dsMalformed, FuzzFindingsLoadInAControlledWay) {
  std::string folder = std::string(VEXBOLT_SOURCE_DIR) + "/tests/fuzz/regressions";
  DIR* dir = opendir(folder.c_str());
  // These files belong to the source tree, so a missing folder is a failure here and not a reason
  // to skip.
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    SCOPED_TRACE(entry->d_name);
    Loader3ds scene;
    // The result is ignored on purpose: such a file may load or be refused. What counts is that
    // the reader returns and that the lists it leaves fit together.
    scene.Load((folder + "/" + entry->d_name).c_str());
    for (const Mesh& mesh : scene.meshes) {
      // Normals run parallel to positions, one for each vertex, so both can be read with the same
      // face corner.
      ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
      for (const FaceIndices& f : mesh.faceIndices) {
        ASSERT_LT(std::max({f.a, f.b, f.c}), mesh.positions.size());
      }
    }
  }
  closedir(dir);
}

// The real-world corpus: every file loads but the empty one, and the raw counts agree with an
// independent reader's.
TEST(Loader3dsCorpus, CountsAgreeWithTheReference) {
  std::string folder = std::string(VEXBOLT_SHARED_DIR) + "/3ds-corpus";
  std::ifstream reference(folder + "/reference.tsv");
  // The corpus is optional, so a checkout without it skips this test instead of failing.
  if (!reference) GTEST_SKIP() << "no 3DS corpus at " << folder << "; skipped";
  std::string line;
  std::getline(reference, line);  // header
  int files = 0;
  while (std::getline(reference, line)) {
    std::istringstream fields(line);
    std::string file, meshes;
    // The first two columns are read as text up to their tab, because the second may hold a note
    // beginning with "(empty" in place of a number.
    std::getline(fields, file, '\t');
    std::getline(fields, meshes, '\t');
    SCOPED_TRACE(file);
    Loader3ds scene;
    bool loaded = scene.Load((folder + "/" + file).c_str());
    ++files;
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    if (meshes.rfind("(empty", 0) == 0) {
      EXPECT_FALSE(loaded);
      continue;
    }
    ASSERT_TRUE(loaded);
    size_t vertices, faces, materials, lights;
    fields >> vertices >> faces >> materials >> lights;
    EXPECT_EQ(scene.meshes.size(), std::stoul(meshes));
    EXPECT_EQ(scene.materials.size(), materials);
    EXPECT_EQ(scene.lights.size(), lights);
    size_t vertexSum = 0, faceSum = 0;
    std::string expected, found;
    for (const Mesh& mesh : scene.meshes) {
      // The sums use the counts stated in the file, since the reader's own lists can differ:
      // splitting adds vertices and bad faces are dropped.
      vertexSum += mesh.fileVertexCount;
      faceSum += mesh.fileFaceCount;
      EXPECT_GE(mesh.positions.size(), mesh.fileVertexCount);  // only the split adds vertices
      // Builds "name:vertices:faces" for each mesh in file order, joined by blanks, to be compared
      // with the last column as one string.
      found += (found.empty() ? "" : " ") + mesh.name + ":" +
               std::to_string(mesh.fileVertexCount) + ":" + std::to_string(mesh.fileFaceCount);
    }
    // std::ws skips the tab left behind the last number; getline then takes the rest of the line
    // with its blanks, which >> would stop at.
    std::getline(fields >> std::ws, expected);
    EXPECT_EQ(vertexSum, vertices);
    EXPECT_EQ(faceSum, faces);
    EXPECT_EQ(found, expected);
  }
  // A reference with no rows would pass the loop without checking anything, so at least ten files
  // must have been seen.
  EXPECT_GE(files, 10);
}

}  // namespace
