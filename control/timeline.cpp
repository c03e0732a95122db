#include "control/timeline.h"

#include <algorithm>
#include <cstring>

#include "control/demo.h"
#include "control/tick_clock.h"
#include "geometry/line_swarm.h"
#include "geometry/mesh.h"
#include "geometry/render_pipeline.h"
#include "geometry/scene_objects.h"
#include "geometry/trig.h"
#include "music/music.h"
#include "platform/host.h"
#include "raster/discs.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"
#include "screen/plasma.h"
#include "screen/text_page.h"
#include "screen/upscale.h"
#include "screen/vga_output.h"

namespace fl {

std::uint8_t orbit_phase_x = 0;
std::uint8_t orbit_phase_y = 0;

namespace {

void type_to(std::int32_t limit) { text_reveal_count = std::min(text_reveal_count + 1, limit); }
void erase_text() { text_reveal_count = std::max(text_reveal_count - 1, 0); }

// Camera values and the new hook take effect together: no tick runs the old hook on the new values.
void enter_moving_scene(std::int32_t x, std::int32_t y, std::int32_t z, const Mesh* mesh, TickHook hook) {
    platform::cli();
    camera_offset.x.store(x);
    camera_offset.y.store(y);
    camera_offset.z.store(z);
    if (mesh) select_mesh(*mesh);
    tick_hook.store(hook);
    platform::sti();
}

bool threshold_passed(std::uint32_t threshold) { return tick_count.load(std::memory_order_acquire) >= threshold; }

// The standard frame loop: the scene's steps, then end_frame and the threshold test. False on Escape.
template <typename Frame>
bool run_frames(std::uint32_t threshold, Frame frame) {
    do {
        frame();
        if (end_frame()) return false;
    } while (!threshold_passed(threshold));
    return true;
}

void bob_with_angle_x() { camera_offset.y.store(sin_table[angle_x] >> 4); }

void orbit_step(std::uint8_t p, std::uint8_t q) {
    orbit_phase_x = static_cast<std::uint8_t>(orbit_phase_x + p);
    camera_offset.x.store(sin_table[orbit_phase_x] >> 5);
    orbit_phase_y = static_cast<std::uint8_t>(orbit_phase_y + q);
    camera_offset.y.store(sin_table[orbit_phase_y] >> 5);
}

void show_disc_picture() {
    std::memcpy(back_buffer.data(), disc_image.data(), disc_image.size());
    upscale_colour_offset = 64;
    upscale_4x();
}

void blank_two_refreshes() {
    wait_vertical_retrace();
    wait_vertical_retrace();
}

void change_9_10() {
    platform::report_scene("9-10");
    set_pel_mask(0);
    load_scene_palette(Ramp::two);
    blank_two_refreshes();
    clear_screen();
    init_discs();
    set_pel_mask(255);
    set_dac_entry(0, 0, 0, 0);
}

void white_flash(const char* label) {
    platform::report_scene(label);
    set_pel_mask(0);
    set_dac_entry(0, 63, 63, 63);
    blank_two_refreshes();
    clear_screen();
    set_pel_mask(255);
    set_dac_entry(0, 0, 0, 0);
}

void change_14_15() {
    platform::report_scene("14-15");
    set_pel_mask(0);
    set_dac_entry(0, 63, 63, 63);
    blank_two_refreshes();
    load_scene_palette(Ramp::three);
    clear_screen();
    init_discs();
    set_pel_mask(255);
    set_dac_entry(0, 0, 0, 0);
}

bool credit_scene(std::uint32_t threshold, std::uint8_t p, std::uint8_t q) {
    return run_frames(threshold, [p, q] {
        orbit_step(p, q);
        camera_offset.z.store(6000);
        copy_background();
        type_to(40);
        draw_mesh_5();
        draw_text_page();
    });
}

}  // namespace

void run_intro() {
    current_text_page = text_page(0);
    for (int level = 0; level < 30; ++level) {
        reveal_background(static_cast<std::uint8_t>(level));
        draw_text_page();
        present_frame();
        wait_vertical_retrace();
    }
}

bool run_timed_scenes() {
    platform::report_scene("1");
    text_reveal_count = 0;
    current_text_page = text_page(1);
    if (!run_frames(64, [] {
            type_to(30);
            copy_background();
            draw_text_page();
        }))
        return false;

    platform::report_scene("2");
    if (!run_frames(128, [] {
            erase_text();
            copy_background();
            draw_text_page();
        }))
        return false;

    platform::report_scene("3");
    enter_moving_scene(0, -350, 8000, nullptr, hook_drift_down);
    current_text_page = text_page(2);
    if (!run_frames(384, [] {
            type_to(40);
            copy_background();
            odd_face_colour_offset = 64;
            draw_mesh_1();
            draw_text_page();
        }))
        return false;

    platform::report_scene("4");
    enter_moving_scene(-200, 0, 7000, &mesh_2, hook_drift_right);
    if (!run_frames(512, [] {
            erase_text();
            copy_background();
            odd_face_colour_offset = 0;
            draw_mesh_2();
            draw_text_page();
        }))
        return false;

    platform::report_scene("5");
    enter_moving_scene(200, 0, 5000, &mesh_3, hook_drift_left);
    current_text_page = text_page(3);
    if (!run_frames(640, [] {
            type_to(40);
            copy_background();
            odd_face_colour_offset = 0;
            draw_mesh_3();
            draw_text_page();
        }))
        return false;

    platform::report_scene("6");
    enter_moving_scene(-250, 0, 7000, &mesh_4, hook_drift_right);
    if (!run_frames(768, [] {
            copy_background();
            erase_text();
            odd_face_colour_offset = 0;
            draw_mesh_4();
            draw_text_page();
        }))
        return false;

    platform::report_scene("7");
    enter_moving_scene(250, 0, 7000, nullptr, hook_drift_left);
    current_text_page = text_page(4);
    if (!run_frames(896, [] {
            copy_background();
            type_to(40);
            odd_face_colour_offset = 0;
            draw_mesh_4();
            draw_text_page();
        }))
        return false;

    platform::report_scene("8");
    enter_moving_scene(-250, 0, 7000, nullptr, hook_settle_x);
    if (!run_frames(1152, [] {
            copy_background();
            erase_text();
            bob_with_angle_x();
            odd_face_colour_offset = 0;
            draw_mesh_4();
            draw_text_page();
        }))
        return false;

    platform::report_scene("9");
    set_tick_hook(null_hook);
    current_text_page = text_page(5);
    if (!run_frames(1280, [] {
            copy_background();
            type_to(40);
            bob_with_angle_x();
            odd_face_colour_offset = 0;
            draw_mesh_4();
            draw_text_page();
            camera_offset.z.store(camera_offset.z.load() + 1500);
        }))
        return false;

    change_9_10();

    platform::report_scene("10");
    current_text_page = text_page(10);
    if (!run_frames(1792, [] {
            clear_disc_buffers();
            draw_disc_fan();
            show_disc_picture();
            draw_text_page();
        }))
        return false;

    white_flash("10-11");

    platform::report_scene("11");
    select_mesh(mesh_5);
    orbit_phase_x = 0;
    orbit_phase_y = 0;
    current_text_page = text_page(6);
    if (!credit_scene(1920, 2, 5)) return false;
    platform::report_scene("12");
    current_text_page = text_page(7);
    if (!credit_scene(2048, 2, 5)) return false;
    platform::report_scene("13");
    current_text_page = text_page(8);
    if (!credit_scene(2176, 3, 6)) return false;
    platform::report_scene("14");
    current_text_page = text_page(9);
    if (!credit_scene(2304, 4, 7)) return false;

    change_14_15();

    platform::report_scene("15");
    if (!run_frames(2560, [] {
            clear_disc_buffers();
            draw_disc_scatter();
            show_disc_picture();
        }))
        return false;

    white_flash("15-16");
    ramp_fade = 0;

    // From here on no frame tests Escape.
    platform::report_scene("16");
    do {
        draw_ring_plasma();
        overlay_background();
        present_frame();
        load_ramp_faded(ramp_fade);
        wait_vertical_retrace();
        plasma_scroll_u = static_cast<std::uint8_t>(plasma_scroll_u + 4);
        plasma_scroll_v = static_cast<std::uint8_t>(plasma_scroll_v + 4);
        ramp_fade = static_cast<std::uint8_t>(ramp_fade + 1);
    } while (!threshold_passed(2688));

    platform::report_scene("17");
    load_ramp_faded(0);
    do {
        fill_back_buffer(SWARM_KEY);
        draw_line_swarm();
        replace_key_with_background();
        present_frame();
    } while (!threshold_passed(2816));
    return true;
}

void run_closing_sequence() {
    platform::report_scene("closing");
    music_stop();
    text_reveal_count = 40;
    read_screen();
    current_text_page = text_page(11);
    draw_text_page();
    present_frame();
    for (int i = 0; i < 70; ++i) wait_vertical_retrace();
    fill_back_buffer(BACKGROUND_KEY);
    current_text_page = text_page(CLOSING_PAGE);
    text_origin = 1640;
    text_line_count = 7;
    text_reveal_count = 0;
    for (int i = 0; i < 70; ++i) {
        draw_text_page();
        present_frame();
        wait_vertical_retrace();
        ++text_reveal_count;
    }
}

}  // namespace fl
