#pragma once
// Gouraud-shaded triangle filler: the shade is interpolated down the sides and again along each span,
// and written as the palette index itself.
#include "raster/edge_walker.h"

namespace fl {

// Fills the triangle of triangle_params into back_buffer, clipped to the screen. The bottom vertex's
// row and each span's larger column are left out.
void fill_shaded_triangle();

// The filler's forms: wide for processors with AVX-512 (BW and VL) and BMI2, narrow for any.
// fill_shaded_triangle takes the wide one where the processor has it; both draw the same.
enum class FillerForm { wide, narrow };
bool filler_form_available(FillerForm form);
void fill_shaded_triangle(FillerForm form);

}  // namespace fl
