#pragma once
// What assistive technology (a screen reader, through the desktop's accessibility bus)
// sees of the kit's painted components: pressables as buttons, choices, toggles or tabs
// with a press action that taps them; texts as labels or headings; the lazy list as a
// list; a bottom sheet as a dialog; bars and rings as progress with their value.

// Installs the kit's interfaces; once is enough, later calls do nothing.
void pmInstallAccessibility();
