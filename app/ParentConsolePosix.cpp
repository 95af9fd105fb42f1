#include "ParentConsole.h"

// A POSIX program's standard streams are those it was started with: nothing to connect.
void UseParentConsole() {}
