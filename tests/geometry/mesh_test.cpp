#include "geometry/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "assets.h"

namespace fl {
namespace {

std::int32_t word_at(std::size_t byte_offset) {
    const auto& bytes = assets::meshes_bin;
    std::uint32_t w = 0;
    for (int i = 3; i >= 0; --i) w = w << 8 | bytes[byte_offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(w);
}

const Mesh* const SCENE_MESHES[] = {&mesh_1, &mesh_2, &mesh_3, &mesh_4, &mesh_5};

TEST(MeshRecords, FieldsSitAtTheirOffsetsBackToBack) {
    const std::array<std::pair<std::int32_t, std::int32_t>, 5> counts{{{256, 512}, {164, 316}, {144, 284}, {98, 184}, {80, 140}}};
    std::size_t start = 0;
    for (std::size_t m = 0; m < 5; ++m) {
        const Mesh& mesh = *SCENE_MESHES[m];
        const std::size_t v = static_cast<std::size_t>(mesh.vertex_count);
        const std::size_t f = static_cast<std::size_t>(mesh.face_count);
        ASSERT_EQ((std::pair{mesh.vertex_count, mesh.face_count}), counts[m]) << "mesh " << m + 1;
        EXPECT_EQ(word_at(start), mesh.vertex_count);
        EXPECT_EQ(word_at(start + 4), mesh.face_count);
        const std::pair<std::span<const std::int32_t>, std::size_t> fields[] = {
            {mesh.x, 8},
            {mesh.normal_x, 8 + 4 * v},
            {mesh.y, 8 + 4 * v + 4 * f},
            {mesh.normal_y, 8 + 8 * v + 4 * f},
            {mesh.z, 8 + 8 * v + 8 * f},
            {mesh.normal_z, 8 + 12 * v + 8 * f},
            {mesh.faces, 8 + 12 * v + 12 * f},
        };
        for (const auto& [field, offset] : fields)
            for (std::size_t i = 0; i < field.size(); ++i)
                ASSERT_EQ(field[i], word_at(start + offset + 4 * i)) << "mesh " << m + 1 << " offset " << offset;
        start += 8 + 12 * v + 24 * f;
    }
    EXPECT_EQ(start, assets::meshes_bin.size());
}

TEST(MeshRecords, EveryNormalPointsInwardsAtLength102) {
    for (std::size_t m = 0; m < 5; ++m) {
        const Mesh& mesh = *SCENE_MESHES[m];
        for (std::size_t j = 0; j < static_cast<std::size_t>(mesh.face_count); ++j) {
            std::int64_t p[3][3];
            for (std::size_t c = 0; c < 3; ++c) {
                const auto i = static_cast<std::size_t>(mesh.faces[3 * j + c]);
                p[c][0] = mesh.x[i], p[c][1] = mesh.y[i], p[c][2] = mesh.z[i];
            }
            const std::int64_t a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const std::int64_t b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double n[3] = {static_cast<double>(a[1] * b[2] - a[2] * b[1]),
                                 static_cast<double>(a[2] * b[0] - a[0] * b[2]),
                                 static_cast<double>(a[0] * b[1] - a[1] * b[0])};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            ASSERT_GT(length, 0) << "mesh " << m + 1 << " face " << j;
            const std::int32_t stored[3] = {mesh.normal_x[j], mesh.normal_y[j], mesh.normal_z[j]};
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(stored[k], std::lround(-102.4 * n[k] / length)) << "mesh " << m + 1 << " face " << j;
            EXPECT_LT(stored[0] * n[0] + stored[1] * n[1] + stored[2] * n[2], 0) << "mesh " << m + 1 << " face " << j;
        }
    }
}

TEST(MeshRecords, DamagedRecordsAreRefused) {
    // One valid record: a single face over three vertices.
    const std::vector<std::int32_t> good = {3, 1, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 102, 0, 1, 2};
    ASSERT_TRUE(read_mesh_records(good).has_value());
    EXPECT_EQ(read_mesh_records(good)->at(0).faces[2], 2);
    auto with = [&](std::size_t at, std::int32_t value) {
        std::vector<std::int32_t> w = good;
        w[at] = value;
        return w;
    };
    std::vector<std::int32_t> trailing = good;
    trailing.push_back(3);
    std::vector<std::int32_t> cut(good.begin(), good.end() - 1);
    std::vector<std::int32_t> too_many_faces = good;
    too_many_faces[1] = MESH_MAX_FACES + 1;
    const std::vector<std::int32_t> cases[] = {
        with(0, 0), with(0, MESH_MAX_VERTICES + 1), with(1, 0), too_many_faces, with(16, 3), with(14, -1), trailing, cut,
    };
    for (const auto& words : cases) EXPECT_FALSE(read_mesh_records(words).has_value());
}

}  // namespace
}  // namespace fl
