#pragma once
// Readies the sound output ahead of a screen's first sound: the media backend's first
// set-up (a second and more on some machines) is paid while the screen loads, not inside
// the short pause before its first sound.

// Soon after the caller's turn of the event loop (its requests go out first), once per set
// of services. The set-up must happen on this thread: the backend's objects live here.
void readyVoice();

// Opens the French speech voice ahead of its first sentence: the first opening starts the
// speech service and reads its voices (seconds), which a first "Listen" would otherwise
// wait for in silence. The engine opens on a thread of its own and nothing is spoken; a
// sentence asked for meanwhile waits for the opening and is then heard at once. Soon after
// the caller's turn of the event loop, once per speech engine.
void readySpeech();
