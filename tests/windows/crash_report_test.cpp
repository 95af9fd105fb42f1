// What a crash of the program leaves: no crash box and no report of Windows Error Reporting,
// which would hold the process's memory and so the password.
#include "settings/Secrets.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// No crash box, no crash report: the error mode, and the exclusion from Windows Error Reporting.
TEST(CrashReports, NoneOfThisProgram) {
    ForbidCoreDumps();
    EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0u);
    EXPECT_NE(GetErrorMode() & SEM_FAILCRITICALERRORS, 0u);
    DWORD value = 0, size = sizeof value;
    const LSTATUS found =
        RegGetValueA(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\Windows Error Reporting\\ExcludedApplications",
                     "brevikon_platform_test.exe", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // Wine has the call but keeps no list of excluded programs (nor any crash reports).
    const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    if (found == ERROR_FILE_NOT_FOUND && wine)
        GTEST_SKIP() << "Wine's WerAddExcludedApplication records no exclusion";
    ASSERT_EQ(found, ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
}

} // namespace
