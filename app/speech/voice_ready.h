#pragma once
// Readies the sound output ahead of a screen's first sound: the media backend's first
// set-up (a second and more on some machines) is paid while the screen loads, not inside
// the short pause before its first sound.

// Soon after the caller's turn of the event loop (its requests go out first), once per set
// of services. The set-up must happen on this thread: the backend's objects live here.
void readyVoice();
