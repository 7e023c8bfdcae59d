#pragma once

class EngineView;

// Registers the seven platform services with the view's registry, in their fixed order:
// audio session, local notifications, time zone, speech synthesis, audio player,
// audio recorder, key-value store.
void registerPlatformServices(EngineView* view);
