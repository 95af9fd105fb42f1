// The toolkit's animated transitions between the states of a control (focused, pressed, greyed
// out, in a window in the background), which the program's windows do without.
#pragma once

// From now on the program's controls change their looks at once, in a single frame. Called once
// the toolkit has started, before the first window opens.
void DisableStateTransitions();
