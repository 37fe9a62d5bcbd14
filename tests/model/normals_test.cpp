// Mesh::ComputeNormals on meshes built in memory.
#include <gtest/gtest.h>


#include "model/scene.h"

namespace {

// A mesh from x, y, z triples and a, b, c, smoothing-set quadruples.
Mesh MakeMesh(const std::vector<float>& xyz, const std::vector<uint32_t>& faces) {
  Mesh mesh;
  mesh.SetVertexCount(xyz.size() / 3);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    mesh.positions[i] = Position{xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2], 1.0f};
    mesh.texCoords[i] = TexCoord{float(i), 0};
  }
  mesh.SetFaceCount(faces.size() / 4);
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    Face& face = mesh.faces[f];
    face.a = uint16_t(faces[f * 4]);
    face.b = uint16_t(faces[f * 4 + 1]);
    face.c = uint16_t(faces[f * 4 + 2]);
    face.smoothingGroups = faces[f * 4 + 3];
  }
  return mesh;
}

void ExpectVec(const Vec3& v, float x, float y, float z) {
  const float tolerance = 1e-6f;  // single-precision rounding of a normalised sum
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

const std::vector<float> kCubeCorners = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                         0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};

// Six sides, two triangles each, wound outwards; side s has smoothing set `sets[s]`.
std::vector<uint32_t> CubeFaces(const uint32_t sets[6]) {
  const uint32_t sides[6][6] = {{0, 2, 1, 0, 3, 2}, {4, 5, 6, 4, 6, 7}, {0, 1, 5, 0, 5, 4},
                                {1, 2, 6, 1, 6, 5}, {2, 3, 7, 2, 7, 6}, {3, 0, 4, 3, 4, 7}};
  std::vector<uint32_t> faces;
  for (int s = 0; s < 6; ++s) {
    for (int t = 0; t < 2; ++t) {
      faces.insert(faces.end(), {sides[s][t * 3], sides[s][t * 3 + 1], sides[s][t * 3 + 2], sets[s]});
    }
  }
  return faces;
}

TEST(MeshNormals, CubeWithSixSetsIsFlat) {
  const uint32_t sets[6] = {1, 2, 4, 8, 16, 32};
  Mesh mesh = MakeMesh(kCubeCorners, CubeFaces(sets));
  mesh.ComputeNormals();
  ASSERT_EQ(mesh.positions.size(), 24u);
  ASSERT_EQ(mesh.normals.size(), 24u);
  ASSERT_EQ(mesh.texCoords.size(), 24u);
  ExpectVec(mesh.faces[0].normal, 0, 0, -1);
  ExpectVec(mesh.faces[2].normal, 0, 0, 1);
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    const FaceIndices& corners = mesh.faceIndices[f];
    EXPECT_EQ(corners.a, mesh.faces[f].a);
    for (uint16_t v : {corners.a, corners.b, corners.c}) {
      const Vec3& n = mesh.faces[f].normal;
      ExpectVec(mesh.normals[v], n.x, n.y, n.z);
      // A copy keeps the position and texture coordinate (u = original index) of its vertex.
      size_t original = size_t(mesh.texCoords[v].u);
      EXPECT_EQ(mesh.positions[v].x, kCubeCorners[original * 3]);
      EXPECT_EQ(mesh.positions[v].z, kCubeCorners[original * 3 + 2]);
    }
  }
}

TEST(MeshNormals, OneSetSmoothsSharedCorners) {
  const uint32_t sets[6] = {1, 1, 1, 1, 1, 1};
  Mesh mesh = MakeMesh(kCubeCorners, CubeFaces(sets));
  mesh.ComputeNormals();
  ASSERT_EQ(mesh.positions.size(), 8u);
  // Corner 0 is used by two triangles facing -z, two facing -y and one facing -x: the sum
  // (-1, -2, -2) normalised; a face counts once per triangle, not per side.
  ExpectVec(mesh.normals[0], -1.0f / 3, -2.0f / 3, -2.0f / 3);
}

TEST(MeshNormals, SplitByExactSet) {
  struct Case {
    const char* label;
    uint32_t sets[3];
    size_t vertices;
    uint16_t cornerOfFace[3];  // the shared corner as each face names it afterwards
  };
  // Three triangles fanning around vertex 0.
  const std::vector<float> fan = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  const Case cases[] = {
      // Vertex 0 is shared by all three faces; 1, 2 and 3 by two each and split too.
      {"1-2-1: the second face moves to a copy", {1, 2, 1}, 7, {0, 4, 0}},
      {"1 and 3 share a bit but differ", {1, 3, 3}, 7, {0, 4, 4}},
      {"0 is a set like any other", {0, 0, 0}, 4, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Mesh mesh = MakeMesh(fan, {0, 1, 2, c.sets[0], 0, 2, 3, c.sets[1], 0, 3, 1, c.sets[2]});
    mesh.ComputeNormals();
    EXPECT_EQ(mesh.positions.size(), c.vertices);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(mesh.faceIndices[f].a, c.cornerOfFace[f]);
  }
}

TEST(MeshNormals, DegenerateFacesAndUnusedVertices) {
  // Face 1 names vertex 0 twice; vertex 3 is used by no face.
  Mesh mesh = MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5}, {0, 1, 2, 1, 0, 0, 1, 1});
  mesh.ComputeNormals();
  EXPECT_EQ(mesh.faces[1].normal.x, 0.0f);
  EXPECT_EQ(mesh.faces[1].normal.y, 0.0f);
  EXPECT_EQ(mesh.faces[1].normal.z, 0.0f);
  ExpectVec(mesh.normals[0], 0, 0, 1);
  ExpectVec(mesh.normals[3], 0, 0, 0);

  Mesh empty = MakeMesh({0, 0, 0}, {});
  empty.ComputeNormals();
  ExpectVec(empty.normals[0], 0, 0, 0);
  EXPECT_TRUE(empty.faceIndices.empty());
}

TEST(MeshNormals, BadCornersAreDroppedAndTheSplitStopsAtTheIndexLimit) {
  Mesh bad = MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 1, 0, 1, 3, 1, 2, 1, 0, 1});
  bad.ComputeNormals();
  ASSERT_EQ(bad.faces.size(), 2u);
  ASSERT_EQ(bad.faceIndices.size(), 2u);
  EXPECT_EQ(bad.faceIndices[1].a, 2);

  // 65535 vertices, each used by two sets: only one copy fits in 16-bit indices.
  std::vector<float> xyz(65535 * 3, 0.0f);
  std::vector<uint32_t> faces;
  for (uint32_t v = 0; v < 65535; ++v) faces.insert(faces.end(), {v, v, v, 1, v, v, v, 2});
  Mesh full = MakeMesh(xyz, faces);
  full.ComputeNormals();
  EXPECT_EQ(full.positions.size(), 65536u);
  EXPECT_EQ(full.normals.size(), 65536u);
  EXPECT_EQ(full.faceIndices[1].a, 65535);  // the one copy, made for vertex 0
  EXPECT_EQ(full.faceIndices[3].a, 1);      // vertex 1 found no room and stays shared
}

}  // namespace
