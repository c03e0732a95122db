#pragma once
// One table of operations per output, chosen by function 1: the rows, effects and the call
// interface speak to a channel's virtual voice (ChannelState) and tell the output what changed.
// The GUS turns that into card traffic (some of it at the end of the row); the software-mixed
// devices keep what their mixer reads. Each output keeps its own per-channel state.
#include <cstdint>

#include "music/player/player_call.h"
#include "music/player/player_state.h"

namespace fl {

struct VoiceOutput {
    // ---- The call interface ----
    // Function 1 after the flags, device, port and IRQ are stored. Returns the carry.
    bool (*init)(const PlayerRegisters& regs);
    // Function 7 after the module is read.
    void (*module_loaded)();
    // Function 2 after the first row is read.
    void (*start)();
    // Function 3 after the sound vector is restored.
    void (*stop)();
    // Functions 4 and 10.
    void (*poll)();
    void (*amplification_changed)();

    // ---- A pattern cell ----
    void (*note_off)(std::uint8_t channel);
    // A note or instrument (not a note off): `restart` when the sample starts over at the channel's
    // period (a note without effect G).
    void (*note)(std::uint8_t channel, bool restart);
    void (*volume_given)(std::uint8_t channel);
    // Effect O set the channel's sample offset.
    void (*offset_given)(std::uint8_t channel);
    // Effect SD on its row: the note waits for the tick that starts it.
    void (*hold)(std::uint8_t channel);
    // Effect T gave a new tick rate.
    void (*tempo_changed)();
    // After the last cell of a row.
    void (*end_of_row)();

    // ---- The tick effects ----
    void (*set_pitch)(std::uint8_t channel, std::uint16_t period);
    void (*ramp_to_volume)(std::uint8_t channel);
    void (*cut)(std::uint8_t channel);
    // Retrigger: start again from the channel's sample offset at its volume.
    void (*retrigger)(std::uint8_t channel);
    // Delayed note: start at the channel's period, sample offset and volume.
    void (*delayed_start)(std::uint8_t channel);

    // For observers: whether the voice sounds a note.
    bool (*active)(std::uint8_t channel);
};

// The entries an output has nothing to do for.
inline void no_work() {}
inline void no_work_for(std::uint8_t) {}

extern const VoiceOutput GUS_OUTPUT;
extern const VoiceOutput SOFTWARE_OUTPUT;

inline const VoiceOutput& voice_output() { return *module_player.output; }

}  // namespace fl
