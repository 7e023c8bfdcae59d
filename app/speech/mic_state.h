#pragma once
// Where a microphone cycle stands; the microphone button shows it.

enum class MicState { ready, recording, thinking, waiting };
