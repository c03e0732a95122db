#pragma once
// Five flat discs ray-cast at 80 x 50 with a depth buffer: every pixel's ray is cut with each disc's
// plane, a hit inside the radius and nearer than the pixel's depth wins, and the pixel gets a shade
// level from the squared cosine between the ray and the disc's normal.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "raster/disc_tables.h"

namespace fl {

constexpr int DISC_IMAGE_WIDTH = 80;
constexpr int DISC_IMAGE_HEIGHT = 50;
constexpr int DISC_PIXELS = DISC_IMAGE_WIDTH * DISC_IMAGE_HEIGHT;

struct DiscVector {
    std::int32_t x = 0, y = 0, z = 0;
};

extern std::uint8_t disc_angle_a;
extern std::uint8_t disc_angle_b;
extern std::uint8_t disc_angle_c;
extern DiscVector disc_centre;
extern std::array<std::int32_t, 9> disc_matrix;  // m00 .. m22, row by row
extern DiscVector disc_axis_u;
extern DiscVector disc_axis_v;
extern DiscVector disc_axis_w;

// Plane values of the disc being drawn.
extern DiscVector disc_normal;
extern std::int32_t disc_nzr;            // P(nz, RAY_Z)
extern std::int64_t disc_numerator_1024;  // N x 1024

// The depth of every pixel. The scenes clear the depths before each frame and never look at them
// after it, so some are left owed until the first look: a fill, and a frame put back from the frame
// cache, which the look settles by casting that frame again (settle_disc_depths). Nothing can tell
// owed depths from written ones.
class DiscDepths {
public:
    std::int32_t& operator[](std::size_t i) { return data()[i]; }
    std::int32_t* data() {
        if (owed_) settle();
        return values_.data();
    }
    void fill(std::int32_t value);
    // A frame put back owes every depth (a fill still owed is overwritten).
    void owe_frame() {
        owed_fill_.reset();
        owed_ = true;
    }

private:
    void settle();

    std::array<std::int32_t, DISC_PIXELS> values_{};
    bool owed_ = false;
    std::optional<std::int32_t> owed_fill_;  // otherwise a frame is owed
};

extern std::array<std::uint8_t, DISC_PIXELS> disc_image;
extern DiscDepths disc_depth;

void init_discs();
void clear_disc_buffers();
void draw_disc_fan();
void draw_disc_scatter();

// One disc with the current angles and centre, over what the buffers already hold.
void draw_disc();
void build_disc_matrix();
void rotate_by_disc_matrix(DiscVector& r);
void prepare_disc_plane();
void cast_disc_rays();
void cast_disc_ray(int pixel, std::int32_t rx, std::int32_t ry);

// Index into disc_level_table for a hit with shade dot product s and squared length q.
int disc_shade_index(std::int32_t s, std::int32_t q);

}  // namespace fl
