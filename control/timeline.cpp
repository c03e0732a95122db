#include "control/timeline.h"

#include <algorithm>
#include <cstring>

#include "control/demo.h"
#include "control/scenes.h"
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

constexpr int INTRO_FRAMES = 30;  // one per background level; the picture is whole from level 18 on
// Page 1's fourth line is never shown (docs/fidelity.md).
constexpr std::int32_t SCENE_1_TYPED = 3 * LINE_CHARS;
constexpr int GOODBYE_HOLD_REFRESHES = 70;  // about one second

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

void begin(Stage stage) { platform::report_scene(stage_info(stage).label); }

// A scene of standard frames: its label, its entry actions once, then the frame's steps, end_frame and
// the threshold test until the scene's tick. False when a frame saw Escape. The test comes after the
// frame, so a late scene is shortened to one frame, never skipped (docs/fidelity.md).
template <Stage S, typename Entry, typename Frame>
bool run_scene(Entry entry, Frame frame) {
    static_assert(stage_info(S).reads_escape && stage_info(S).end_tick != 0, "a scene of standard frames");
    begin(S);
    entry();
    do {
        frame();
        if (end_frame()) return false;
    } while (!threshold_passed(stage_info(S).end_tick));
    return true;
}

void no_entry() {}

void bob_with_angle_x() { camera_offset.y.store(sin_table[angle_x] >> 4); }

void orbit_step(std::uint8_t p, std::uint8_t q) {
    orbit_phase_x = static_cast<std::uint8_t>(orbit_phase_x + p);
    camera_offset.x.store(sin_table[orbit_phase_x] >> 5);
    orbit_phase_y = static_cast<std::uint8_t>(orbit_phase_y + q);
    camera_offset.y.store(sin_table[orbit_phase_y] >> 5);
}

void show_disc_picture() {
    std::memcpy(back_buffer.data(), disc_image.data(), disc_image.size());
    upscale_colour_offset = RAMP_FIRST_ENTRY;
    upscale_4x();
}

void blank_two_refreshes() {
    wait_vertical_retrace();
    wait_vertical_retrace();
}

void change_9_10() {
    begin(Stage::change_9_10);
    set_pel_mask(0);
    load_scene_palette(Ramp::two);
    blank_two_refreshes();
    clear_screen();
    init_discs();
    set_pel_mask(255);
    set_dac_entry(0, 0, 0, 0);
}

void white_flash(Stage stage) {
    begin(stage);
    set_pel_mask(0);
    set_dac_entry(0, 63, 63, 63);
    blank_two_refreshes();
    clear_screen();
    set_pel_mask(255);
    set_dac_entry(0, 0, 0, 0);
}

void change_14_15() {
    begin(Stage::change_14_15);
    set_pel_mask(0);
    set_dac_entry(0, 63, 63, 63);
    blank_two_refreshes();
    load_scene_palette(Ramp::three);
    clear_screen();
    init_discs();
    set_pel_mask(255);
    set_dac_entry(0, 0, 0, 0);
}

// Scenes 11 to 14: the orbiting mesh_5 under a credit page.
template <Stage S, std::uint8_t P, std::uint8_t Q, typename Entry>
bool credit_scene(Entry entry) {
    return run_scene<S>(entry, [] {
        orbit_step(P, Q);
        camera_offset.z.store(6000);
        copy_background();
        type_to(PAGE_BYTES);
        draw_mesh_5();
        draw_text_page();
    });
}

void show_page(int page) { current_text_page = text_page(page); }

// Scenes 1 to 9, the meshes under the typed pages. False when a frame saw Escape.
bool run_mesh_scenes();
// Change 9-10 to scene 15: the discs and the credits. False when a frame saw Escape.
bool run_disc_and_credit_scenes();
// Change 15-16 and scenes 16 and 17, the plasma and the swarm, where nothing reads Escape.
void run_plasma_and_swarm();

}  // namespace

void run_intro() {
    show_page(0);
    for (int level = 0; level < INTRO_FRAMES; ++level) {
        reveal_background(static_cast<std::uint8_t>(level));
        draw_text_page();
        present_frame();
        wait_vertical_retrace();
    }
}

bool run_timed_scenes() {
    if (!run_mesh_scenes() || !run_disc_and_credit_scenes()) return false;
    run_plasma_and_swarm();
    return true;
}

void run_closing_sequence() {
    begin(Stage::closing);
    music_stop();
    text_reveal_count = PAGE_BYTES;
    read_screen();
    show_page(GOODBYE_PAGE);
    draw_text_page();
    present_frame();
    for (int i = 0; i < GOODBYE_HOLD_REFRESHES; ++i) wait_vertical_retrace();
    fill_back_buffer(BACKGROUND_KEY);
    show_page(CLOSING_PAGE);
    text_origin = CLOSING_TEXT_ORIGIN;
    text_line_count = CLOSING_PAGE_LINES;
    text_reveal_count = 0;
    // One more character each frame; the page's last cell is never drawn (docs/fidelity.md).
    for (int i = 0; i < CLOSING_PAGE_BYTES; ++i) {
        draw_text_page();
        present_frame();
        wait_vertical_retrace();
        ++text_reveal_count;
    }
}

namespace {

bool run_mesh_scenes() {
    if (!run_scene<Stage::scene_1>(
            [] {
                text_reveal_count = 0;
                show_page(1);
            },
            [] {
                type_to(SCENE_1_TYPED);
                copy_background();
                draw_text_page();
            }))
        return false;

    if (!run_scene<Stage::scene_2>(no_entry, [] {
            erase_text();
            copy_background();
            draw_text_page();
        }))
        return false;

    if (!run_scene<Stage::scene_3>(
            [] {
                enter_moving_scene(0, -350, 8000, nullptr, hook_drift_down);
                show_page(2);
            },
            [] {
                type_to(PAGE_BYTES);
                copy_background();
                odd_face_colour_offset = 64;
                draw_mesh_1();
                draw_text_page();
            }))
        return false;

    if (!run_scene<Stage::scene_4>([] { enter_moving_scene(-200, 0, 7000, &mesh_2, hook_drift_right); },
                                   [] {
                                       erase_text();
                                       copy_background();
                                       odd_face_colour_offset = 0;
                                       draw_mesh_2();
                                       draw_text_page();
                                   }))
        return false;

    if (!run_scene<Stage::scene_5>(
            [] {
                enter_moving_scene(200, 0, 5000, &mesh_3, hook_drift_left);
                show_page(3);
            },
            [] {
                type_to(PAGE_BYTES);
                copy_background();
                odd_face_colour_offset = 0;
                draw_mesh_3();
                draw_text_page();
            }))
        return false;

    if (!run_scene<Stage::scene_6>([] { enter_moving_scene(-250, 0, 7000, &mesh_4, hook_drift_right); },
                                   [] {
                                       copy_background();
                                       erase_text();
                                       odd_face_colour_offset = 0;
                                       draw_mesh_4();
                                       draw_text_page();
                                   }))
        return false;

    if (!run_scene<Stage::scene_7>(
            [] {
                enter_moving_scene(250, 0, 7000, nullptr, hook_drift_left);
                show_page(4);
            },
            [] {
                copy_background();
                type_to(PAGE_BYTES);
                odd_face_colour_offset = 0;
                draw_mesh_4();
                draw_text_page();
            }))
        return false;

    if (!run_scene<Stage::scene_8>([] { enter_moving_scene(-250, 0, 7000, nullptr, hook_settle_x); },
                                   [] {
                                       copy_background();
                                       erase_text();
                                       bob_with_angle_x();
                                       odd_face_colour_offset = 0;
                                       draw_mesh_4();
                                       draw_text_page();
                                   }))
        return false;

    return run_scene<Stage::scene_9>(
            [] {
                set_tick_hook(null_hook);
                show_page(5);
            },
            [] {
                copy_background();
                type_to(PAGE_BYTES);
                bob_with_angle_x();
                odd_face_colour_offset = 0;
                draw_mesh_4();
                draw_text_page();
                camera_offset.z.store(camera_offset.z.load() + 1500);
            });
}

bool run_disc_and_credit_scenes() {
    change_9_10();
    if (!run_scene<Stage::scene_10>([] { show_page(10); },
                                    [] {
                                        clear_disc_buffers();
                                        draw_disc_fan();
                                        show_disc_picture();
                                        draw_text_page();
                                    }))
        return false;

    white_flash(Stage::change_10_11);
    if (!credit_scene<Stage::scene_11, 2, 5>([] {
            select_mesh(mesh_5);
            orbit_phase_x = 0;
            orbit_phase_y = 0;
            show_page(6);
        }))
        return false;
    if (!credit_scene<Stage::scene_12, 2, 5>([] { show_page(7); })) return false;
    if (!credit_scene<Stage::scene_13, 3, 6>([] { show_page(8); })) return false;
    if (!credit_scene<Stage::scene_14, 4, 7>([] { show_page(9); })) return false;

    change_14_15();
    return run_scene<Stage::scene_15>(no_entry, [] {
        clear_disc_buffers();
        draw_disc_scatter();
        show_disc_picture();
    });
}

void run_plasma_and_swarm() {
    white_flash(Stage::change_15_16);
    ramp_fade = 0;

    // From here on no frame tests Escape.
    static_assert(!stage_info(Stage::scene_16).reads_escape && !stage_info(Stage::scene_17).reads_escape);
    begin(Stage::scene_16);
    do {
        draw_ring_plasma_under_background();
        present_frame();
        load_ramp_faded(ramp_fade);
        wait_vertical_retrace();
        plasma_scroll_u = static_cast<std::uint8_t>(plasma_scroll_u + 4);
        plasma_scroll_v = static_cast<std::uint8_t>(plasma_scroll_v + 4);
        ramp_fade = static_cast<std::uint8_t>(ramp_fade + 1);
    } while (!threshold_passed(stage_info(Stage::scene_16).end_tick));

    begin(Stage::scene_17);
    load_ramp_faded(0);
    // No retrace wait here: the closing sequence's first present waits one refresh (docs/fidelity.md).
    do {
        fill_back_buffer(SWARM_KEY);
        draw_line_swarm();
        replace_key_with_background();
        present_frame();
    } while (!threshold_passed(stage_info(Stage::scene_17).end_tick));
}

}  // namespace

}  // namespace fl
