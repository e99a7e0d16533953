// The frame setup behind F10 of the setup form: twelve frame samples with a radio
// group to choose the frame type of application windows, and the effects menu that
// switches the window shadow and the growing effect. Changes go to the shell's display
// settings and the in-memory SetupRecord; the setup form writes the record.
#pragma once

#include "ui/keys.h"

namespace kelmor {

// The radio group's exit keys: Enter, keypad Enter, F1, F3, F4, Esc.
extern const KeyCode kFrameExitKeys[];

void frame_setup();
void frame_effects();

}  // namespace kelmor
