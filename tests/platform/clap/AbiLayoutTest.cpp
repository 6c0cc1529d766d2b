// Our CLAP declarations must match the published ABI byte for byte: sizes and offsets of the
// records hosts and plug-ins exchange (x86-64, LP64).

#include "platform/clap/ext.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace {

TEST(ClapAbi, RecordSizesAndOffsetsMatchThePublishedLayout) {
    struct Case {
        const char* name;
        size_t actual, expected;
    };
    const Case cases[] = {
        {"clap_version", sizeof(clap_version_t), 12},
        {"clap_plugin_entry", sizeof(clap_plugin_entry_t), 40},
        {"clap_plugin_descriptor", sizeof(clap_plugin_descriptor_t), 88},
        {"clap_plugin", sizeof(clap_plugin_t), 96},
        {"clap_host", sizeof(clap_host_t), 88},
        {"clap_event_header", sizeof(clap_event_header_t), 16},
        {"clap_event_note", sizeof(clap_event_note_t), 40},
        {"clap_event_note_expression", sizeof(clap_event_note_expression_t), 40},
        {"clap_event_param_value", sizeof(clap_event_param_value_t), 56},
        {"clap_event_param_mod", sizeof(clap_event_param_mod_t), 56},
        {"clap_event_param_gesture", sizeof(clap_event_param_gesture_t), 20},
        {"clap_event_transport", sizeof(clap_event_transport_t), 104},
        {"clap_event_midi", sizeof(clap_event_midi_t), 24},
        {"clap_event_midi_sysex", sizeof(clap_event_midi_sysex_t), 40},
        {"clap_event_midi2", sizeof(clap_event_midi2_t), 36},
        {"clap_audio_buffer", sizeof(clap_audio_buffer_t), 32},
        {"clap_process", sizeof(clap_process_t), 64},
        {"clap_param_info", sizeof(clap_param_info_t), 1320},
        {"clap_audio_port_info", sizeof(clap_audio_port_info_t), 288},
        {"clap_note_port_info", sizeof(clap_note_port_info_t), 268},
        {"clap_remote_controls_page", sizeof(clap_remote_controls_page_t), 552},
        {"clap_voice_info", sizeof(clap_voice_info_t), 16},
        {"clap_window", sizeof(clap_window_t), 16},
        {"clap_gui_resize_hints", sizeof(clap_gui_resize_hints_t), 12},
        {"note.velocity", offsetof(clap_event_note_t, velocity), 32},
        {"param_value.cookie", offsetof(clap_event_param_value_t, cookie), 24},
        {"param_value.value", offsetof(clap_event_param_value_t, value), 48},
        {"transport.tempo", offsetof(clap_event_transport_t, tempo), 40},
        {"transport.bar_number", offsetof(clap_event_transport_t, bar_number), 96},
        {"process.in_events", offsetof(clap_process_t, in_events), 48},
        {"param_info.name", offsetof(clap_param_info_t, name), 16},
        {"param_info.min_value", offsetof(clap_param_info_t, min_value), 1296},
        {"remote_page.param_ids", offsetof(clap_remote_controls_page_t, param_ids), 516},
        {"midi_sysex.buffer", offsetof(clap_event_midi_sysex_t, buffer), 24},
        {"clap_plugin_gui", sizeof(clap_plugin_gui_t), 120},
        {"plugin_gui.set_parent", offsetof(clap_plugin_gui_t, set_parent), 80},
        {"plugin_gui.hide", offsetof(clap_plugin_gui_t, hide), 112},
        {"clap_host_gui", sizeof(clap_host_gui_t), 40},
        {"host_gui.request_resize", offsetof(clap_host_gui_t, request_resize), 8},
        {"window.x11", offsetof(clap_window_t, x11), 8},
        {"resize_hints.aspect_ratio_width", offsetof(clap_gui_resize_hints_t, aspect_ratio_width),
         4},
        {"clap_plugin_timer_support", sizeof(clap_plugin_timer_support_t), 8},
        {"clap_host_timer_support", sizeof(clap_host_timer_support_t), 16},
        {"clap_plugin_posix_fd_support", sizeof(clap_plugin_posix_fd_support_t), 8},
        {"clap_host_posix_fd_support", sizeof(clap_host_posix_fd_support_t), 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
}

TEST(ClapAbi, IdentifiersAreThePublishedStrings) {
    EXPECT_STREQ(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory");
    EXPECT_STREQ(CLAP_EXT_REMOTE_CONTROLS, "clap.remote-controls/2");
    EXPECT_STREQ(CLAP_EXT_REMOTE_CONTROLS_COMPAT, "clap.remote-controls.draft/2");
    EXPECT_STREQ(CLAP_EXT_PRESET_LOAD, "clap.preset-load/2");
    EXPECT_STREQ(CLAP_EXT_PRESET_LOAD_COMPAT, "clap.preset-load.draft/2");
    EXPECT_STREQ(CLAP_EXT_THREAD_CHECK, "clap.thread-check");
    EXPECT_STREQ(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support");
    EXPECT_STREQ(CLAP_EXT_TIMER_SUPPORT, "clap.timer-support");
    EXPECT_STREQ(CLAP_EXT_GUI, "clap.gui");
    EXPECT_STREQ(CLAP_WINDOW_API_X11, "x11");
    EXPECT_EQ(CLAP_POSIX_FD_READ | CLAP_POSIX_FD_WRITE << 4 | CLAP_POSIX_FD_ERROR << 8, 0x421);
    EXPECT_EQ(CLAP_PARAM_IS_ENUM, 1 << 16);
    EXPECT_EQ(CLAP_EVENT_MIDI2, 12);
}

} // namespace
