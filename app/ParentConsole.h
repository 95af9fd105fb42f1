// Where the lines of --batch, --help, --version and a refused command line go when the program
// has no console of its own.
//
// On Windows brevikon.exe is a windowed program (GUI subsystem): started from a console, it gets
// none of its own, and its standard streams lead nowhere unless they were redirected. There each
// of standard output and standard error that is not redirected goes to the console of the
// process that started the program (AttachConsole with ATTACH_PARENT_PROCESS), whose code page
// the lines are then written in (app/LocaleText.h); started from Explorer or a scheduled task,
// with neither a console nor a redirection, it goes to NUL, so that the lines are dropped
// without a write error and the exit status is the outcome's. Elsewhere the streams are left as
// they are.
#pragma once

// Connects standard output and standard error as above. Called before the first line is written.
void UseParentConsole();
