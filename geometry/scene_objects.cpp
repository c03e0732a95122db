#include "geometry/scene_objects.h"

namespace fl {

void draw_mesh_1() {}
void draw_mesh_2() {}
void draw_mesh_3() {}
void draw_mesh_4() {}
void draw_mesh_5() {}

}  // namespace fl
