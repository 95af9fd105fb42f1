// On Windows the controls take a new state at once: there are no transitions to take out.
#include "Transitions.h"

void DisableStateTransitions() {}
