// brevikon-batch: the batch log-in of `brevikon --batch` (app/BatchLogIn.h), in a program of its
// own that loads no window library. Only the command starts it (app/FrontPosix.cpp), once it has
// read --batch on the command line.
#include "app/BatchLogIn.h"
#include "app/LoginSettings.h"
#include "app/Output.h"
#include "settings/Secrets.h"

#include <cstdio>

int main() {
    ForbidCoreDumps();
    IgnoreBrokenPipes();
    HoldClosedStandardStreams();
    LoginSettings settings;
    return RunBatchLogIn(settings, stdout, stderr);
}
