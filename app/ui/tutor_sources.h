#pragma once
// The tutors of the server and the app's voice, as TutorVoices takes them.

#include "app/ui/kit/choices.h"

kit::TutorSources pmTutorSources();
