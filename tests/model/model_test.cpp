// Model::Build and the model library: the compiled display list is read back through GL's
// feedback mode in a hidden window.
#include "model/model.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "model_fixtures.h"
#include "tests/render/gl_context.h"
#include "tests/render/tiff_fixture.h"
#include "tests/temp_folder.h"

namespace {

struct FedVertex {
  float x, y, z;  // object coordinates recovered from the window coordinates
  float brightness;  // red of the lit colour
};

// Calls the model's list under an orthographic view of the cube [-10, 10]^3 on a 100 x 100
// viewport, lit by one white directional light along world +y, and returns its vertices.
std::vector<FedVertex> Feedback(const Model& model) {
  glViewport(0, 0, 100, 100);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const float up[4] = {0, 1, 0, 0};
  const float white[4] = {1, 1, 1, 1};
  const float black[4] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, up);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_SPECULAR, black);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glEnable(GL_LIGHT0);
  glDisable(GL_CULL_FACE);

  std::vector<GLfloat> buffer(4096);
  glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  glScalef(model.scale, model.scale, model.scale);
  glCallList(model.displayList);
  int count = glRenderMode(GL_RENDER);

  std::vector<FedVertex> vertices;
  for (int i = 0; i < count;) {
    GLfloat token = buffer[i++];
    EXPECT_EQ(token, GL_POLYGON_TOKEN);
    if (token != GL_POLYGON_TOKEN) break;
    int n = int(buffer[i++]);
    for (int k = 0; k < n; ++k, i += 7) {
      // Window x = (x + 10) * 5; depth = (1 - z / 10) / 2 for this orthographic volume.
      vertices.push_back(FedVertex{buffer[i] / 5 - 10, buffer[i + 1] / 5 - 10,
                                   (1 - 2 * buffer[i + 2]) * 10, buffer[i + 3]});
    }
  }
  return vertices;
}

std::string WriteFixture(const std::string& name, const SceneDesc& spec) {
  std::string path = FixturePath(name);
  EXPECT_TRUE(Write3ds(path, spec));
  return path;
}

MaterialDesc WhiteMaterial(const std::string& name) {
  MaterialDesc m;
  m.name = name;
  for (int i = 0; i < 3; ++i) m.ambient[i] = 0, m.diffuse[i] = 1, m.specular[i] = 0;
  return m;
}

// One white material and one triangle of it at `positions` (x, y, z per vertex, file axes).
SceneDesc WhiteTriangle(const std::string& name, const std::vector<float>& positions) {
  SceneDesc spec;
  spec.materials.push_back(WhiteMaterial("White"));
  spec.meshes.push_back(Triangle(name, "White"));
  spec.meshes[0].positions = positions;
  return spec;
}

class ModelGl : public testing::Test {
 protected:
  void SetUp() override {
    if (!EnsureGlContext()) GTEST_SKIP() << "no X display (DISPLAY unset); GL tests skipped";
  }
};

TEST_F(ModelGl, ListMapsFileAxesToWorldAxes) {
  // One triangle lying in the file's x-y plane: its normal is file +z, world +y.
  SceneDesc spec = WhiteTriangle("Tri", {1, 2, 3, 2, 2, 3, 1, 3, 3});
  MeshDesc hidden = spec.meshes[0];  // no material group: measured but not drawn
  hidden.name = "Hidden";
  hidden.material = "";
  hidden.positions = {-4, -5, -6, -4, -5, -6, -4, -5, -6};
  spec.meshes.push_back(hidden);

  Model model;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(model.Build(WriteFixture("axes.3ds", spec).c_str(), 1.0f));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Building display list for "),
            std::string::npos);
  ASSERT_NE(model.displayList, 0u);

  std::vector<FedVertex> vertices = Feedback(model);
  ASSERT_EQ(vertices.size(), 3u);  // only the material mesh is drawn
  const float tolerance = 0.01f;   // window coordinates are quantised by the rasteriser
  EXPECT_NEAR(vertices[0].x, -1, tolerance);
  EXPECT_NEAR(vertices[0].y, 3, tolerance);
  EXPECT_NEAR(vertices[0].z, 2, tolerance);
  EXPECT_NEAR(vertices[1].x, -2, tolerance);
  EXPECT_NEAR(vertices[2].y, 3, tolerance);
  EXPECT_NEAR(vertices[2].z, 3, tolerance);
  // Fully lit by a light along world +y: the normal arrived as (0, 1, 0).
  for (const FedVertex& v : vertices) EXPECT_NEAR(v.brightness, 1.0f, tolerance);

  // The box holds the origin and both meshes: file x -4..2, y -5..3, z -6..3.
  EXPECT_FLOAT_EQ(model.extentX, 6);
  EXPECT_FLOAT_EQ(model.extentY, 9);
  EXPECT_FLOAT_EQ(model.extentZ, 8);
  EXPECT_EQ(model.scene.materials[0].textureSlot, -1);
}

TEST_F(ModelGl, ExtentsStartAtTheOriginAndIncludeTheScale) {
  const SceneDesc spec = WhiteTriangle("Bar", {2, 1, 1, 5, 1, 1, 5, 2, 1});
  Model model;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(model.Build(WriteFixture("extents.3ds", spec).c_str(), 0.5f));
  testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(model.extentX, 2.5f);
  EXPECT_FLOAT_EQ(model.extentY, 0.5f);
  EXPECT_FLOAT_EQ(model.extentZ, 1.0f);
  EXPECT_EQ(model.scale, 0.5f);
}

// Texture names come from the model file. A subfolder of "textures/" is fine; a name that could
// leave that folder is refused like a texture that fails to load, without opening anything, even
// though "secret.tif" exists just outside it.
class ModelTextureNames : public ModelGl {
 protected:
  void SetUp() override {
    ModelGl::SetUp();
    if (IsSkipped()) return;
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
    std::filesystem::create_directories(dir + "/textures/sub");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (const char* file : {"secret.tif", "textures/sub/wall.tif", "textures/a..b.tif",
                             "textures/back\\slash.tif"}) {
      ASSERT_TRUE(WriteTiff(file, TiffFixture{}));
    }
  }
  void TearDown() override {
    if (dir.empty()) return;
    std::filesystem::current_path(previous);
  }

  TempFolder folder{"vexbolt-model-textures"};  // removed with everything in it when the test ends

  std::string dir;
  std::filesystem::path previous;
};

TEST_F(ModelTextureNames, SubfoldersLoadAndEscapesAreRefusedAndNoneChangesTheExtents) {
  struct Case {
    const char* name;
    bool loads;
    bool opened;  // the texture loader was asked for the file
  };
  const Case cases[] = {
      {"sub/wall.tif", true, true},
      {"a..b.tif", true, true},           // ".." inside a name is no path component
      {"back\\slash.tif", true, true},  // '\\' is an ordinary character
      {"sub/missing.tif", false, true},
      {"../secret.tif", false, false},
      {"s/../../secret.tif", false, false},
      {"/secret.tif", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneDesc spec;
    MaterialDesc material = WhiteMaterial("Textured");
    material.textureFile = c.name;
    spec.materials.push_back(material);
    spec.meshes.push_back(Triangle("Tri", "Textured"));
    Model model;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(model.Build(WriteFixture("named.3ds", spec).c_str(), 2.0f), c.loads);
    std::string err = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    const std::string path = std::string("textures/") + c.name;
    EXPECT_EQ(err.rfind("loading... " + path + "\n", 0), 0u) << err;
    EXPECT_EQ(err.find("loading TIFF texture: " + path) != std::string::npos, c.opened) << err;
    EXPECT_EQ(err.find("Error loading texture " + path + "\n") != std::string::npos, !c.loads) << err;
    EXPECT_EQ(model.displayList != 0, c.loads);
    EXPECT_EQ(model.scene.materials[0].textureSlot, c.loads ? 0 : -1);
    // The bombs' collision boxes come from the extents: no picture file may change them.
    EXPECT_FLOAT_EQ(model.extentX, 2.0f);
    EXPECT_FLOAT_EQ(model.extentZ, 2.0f);
    if (c.loads) {
      // GL holds the image; the model keeps its size but not a second copy of its pixels.
      EXPECT_EQ(model.textures[0].pixels, nullptr);
      EXPECT_GT(model.textures[0].width, 0);
      EXPECT_TRUE(glIsTexture(model.textures[0].textureId));
    }
  }
}

TEST(ModelTextures, UnreadableFileFailsSilently) {
  Model model;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_FALSE(model.Build(FixturePath("missing.3ds").c_str(), 2.0f));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(model.displayList, 0u);
}

TEST(ModelLibraryTest, SlotsOutsideTheRangeGiveThePipeBomb) {
  ModelLibrary& library = ModelLibrary::Instance();
  EXPECT_EQ(&library, &ModelLibrary::Instance());
  EXPECT_EQ(&library.GetModel(-1), &library.models[PipeBombModel]);
  EXPECT_EQ(&library.GetModel(4), &library.models[PipeBombModel]);
  EXPECT_EQ(&library.GetModel(HealthCrossModel), &library.models[3]);
}

}  // namespace
