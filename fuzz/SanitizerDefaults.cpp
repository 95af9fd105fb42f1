// Built into every program of a sanitizer build (BREVIKON_SANITIZE=ON): the leak checker's
// suppressions, so that they hold however a program is started (ctest, by hand, in CI).
//
// Only libraries outside the program are named. fontconfig, which the toolkit loads for the first
// window, keeps its font configuration until the process ends and loses track of a part of it;
// those blocks are none of the program's. (What the toolkit's own start loses, AfxWinMain keeps
// the leak checker from counting.) Any other leak is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// The table of suppressed blocks would follow every GUI test's output; a real leak still shows.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
