// What a screen reader learns about the log-in dialog and the message boxes over AT-SPI: each
// field named by its label, the address field described by its hint, the check box by its text,
// the logo by its name, the window a dialog, a box an alert; and no relation between the objects
// besides the ones the template means; while the log-in runs, the dialog is busy. Roles are
// compared by their AT-SPI constants, whatever name a version of AT-SPI gives them. A reader of
// the accessibility bus (atspi_tree.py) runs beside the dialog.
#include "dialog_fixture.h"
#include "tests/support/ExpectedTexts.h"
#include "tests/support/ScriptedPop3Peer.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <wx/evtloop.h>

namespace {

using namespace expected_text;

using Accessibility = ProgramDialog;

// AT-SPI's role constants (atspi-constants.h) by their numbers, which every version keeps, and the
// names this test gives them: versions differ in the role's own name and even the constant's
// ("push button" and ATSPI_ROLE_PUSH_BUTTON on Debian 12, "button" and ATSPI_ROLE_BUTTON on 13).
enum Role : int {
    kAlert = 2,
    kCheckBox = 7,
    kDialog = 16,
    kIcon = 26,
    kLabel = 29,
    kPasswordText = 40,
    kPushButton = 43,
    kText = 61,
};
constexpr std::pair<Role, const char*> kRoleNames[] = {
    {kAlert, "alert"},   {kCheckBox, "check box"},
    {kDialog, "dialog"}, {kIcon, "icon"},
    {kLabel, "label"},   {kPasswordText, "password text"},
    {kText, "text"},     {kPushButton, "push button"},
};

// The role as this test names it, or as the reader's AT-SPI spells it.
std::string RoleName(int role, const std::string& spelled) {
    for (const auto& [constant, name] : kRoleNames)
        if (constant == role)
            return name;
    return spelled;
}

// AT-SPI's state constant for an object that is busy (ATSPI_STATE_BUSY).
constexpr int kBusyState = 3;

struct AtspiObject {
    int role = -1;
    std::string roleName, name, description, relations;
    std::vector<int> states;

    bool Busy() const {
        return std::find(states.begin(), states.end(), kBusyState) != states.end();
    }
    // The window's own entry only: the name of the application that holds it.
    std::string application;
};

// The reader's account of the window titled `title`, read while the dialog stays responsive;
// `options` go to the reader before the title.
std::vector<AtspiObject> ReadTree(const std::string& title, const std::string& options = "") {
    std::atomic<bool> done{false};
    std::string output;
    std::thread reader([&] {
        const std::string command = std::string("/usr/bin/python3 ") + BREVIKON_ATSPI_TREE + " " +
                                    options + " '" + title + "' 10";
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            pclose(pipe);
        }
        done = true;
    });
    while (!done)
        Pump(std::chrono::milliseconds(20));
    reader.join();
    std::vector<AtspiObject> tree;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        fields.resize(7);
        const int role = std::atoi(fields[0].c_str());
        std::vector<int> states;
        std::istringstream numbers(fields[5]);
        for (std::string number; std::getline(numbers, number, ',');)
            states.push_back(std::atoi(number.c_str()));
        tree.push_back(
            {role, RoleName(role, fields[1]), fields[2], fields[3], fields[4], states, fields[6]});
    }
    return tree;
}

std::string Describe(const std::vector<AtspiObject>& tree) {
    std::string text;
    for (const AtspiObject& a : tree)
        text += a.roleName + " \"" + a.name + "\" (" + a.description + ") [" + a.relations + "]\n";
    return text;
}

// The first object of that role, or an empty one.
AtspiObject WithRole(const std::vector<AtspiObject>& tree, Role role) {
    for (const AtspiObject& a : tree)
        if (a.role == role)
            return a;
    return {};
}

// Every relation in the tree, one line each: "role name -> relation:target".
std::vector<std::string> Relations(const std::vector<AtspiObject>& tree) {
    std::vector<std::string> lines;
    for (const AtspiObject& a : tree) {
        std::istringstream parts(a.relations);
        for (std::string relation; std::getline(parts, relation, '|');)
            lines.push_back(a.roleName + " " + a.name + " -> " + relation);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The built program, against `server`, until the object goes.
class StartedProgram {
public:
    explicit StartedProgram(const std::string& server) : m_pid(fork()) {
        if (m_pid == 0) {
            setenv("BREVIKON_SERVER", server.c_str(), 1);
            execl(BREVIKON_BINARY, "brevikon", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~StartedProgram() {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // Presses `key` in the program's window titled `title`, as the user does on the keyboard.
    void PressKey(const std::string& title, const std::string& key) const {
        const std::string command = "xdotool search --sync --onlyvisible --pid " +
                                    std::to_string(m_pid) + " --name '^" + title +
                                    "$' windowfocus key " + key;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }

private:
    pid_t m_pid;
    // The reader asks every program on the bus, this one too: it answers from an event loop.
    wxEventLoop m_loop;
    wxEventLoopActivator m_active{&m_loop};
};

// What the reader finds of the built program's dialog, which the program shows on its own.
std::vector<AtspiObject> ProgramDialogTree() {
    const StartedProgram program("127.0.0.1:1");
    return ReadTree("VELDRA Brevikon");
}

void ExpectTheLogInDialogsAccount(const std::vector<AtspiObject>& tree) {
    ASSERT_FALSE(tree.empty()) << "the reader found no window";
    SCOPED_TRACE(Describe(tree));
    EXPECT_EQ(tree[0].role, kDialog);
    EXPECT_EQ(tree[0].name, "VELDRA Brevikon");

    const AtspiObject address = WithRole(tree, kText);
    EXPECT_EQ(address.name, "Ihre E-Mail-Adresse");
    EXPECT_EQ(address.description, "(z.B.: kunde@veldra.example)");
    EXPECT_EQ(WithRole(tree, kPasswordText).name, "Kennwort für diese E-Mail-Adresse");
    EXPECT_EQ(WithRole(tree, kCheckBox).name, "Save Password");
    EXPECT_EQ(WithRole(tree, kIcon).name, "VELDRA");
    EXPECT_EQ(WithRole(tree, kPushButton).name, "OK");

    // Exactly the relations the template means, both ways, and no other.
    const std::vector<std::string> expected = {
        "label (z.B.: kunde@veldra.example) -> description-for:Ihre E-Mail-Adresse",
        "label Ihre E-Mail-Adresse -> label-for:Ihre E-Mail-Adresse",
        "label Kennwort für diese E-Mail-Adresse -> label-for:Kennwort für diese E-Mail-Adresse",
        "password text Kennwort für diese E-Mail-Adresse -> labelled-by:Kennwort für diese "
        "E-Mail-Adresse",
        "text Ihre E-Mail-Adresse -> described-by:(z.B.: kunde@veldra.example)",
        "text Ihre E-Mail-Adresse -> labelled-by:Ihre E-Mail-Adresse",
    };
    EXPECT_EQ(Relations(tree), expected);
}

// The dialog made here, and the same dialog as the built program shows it.
TEST_F(Accessibility, TheFieldsAreNamedByTheirLabelsAndTheWindowIsADialog) {
    CLoginDlg dialog;
    std::vector<AtspiObject> tree;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        tree = ReadTree("VELDRA Brevikon");
        Click(window, IDCANCEL);
    });
    {
        SCOPED_TRACE("the dialog made by the test");
        ExpectTheLogInDialogsAccount(tree);
    }
    SCOPED_TRACE("the built program's dialog");
    const std::vector<AtspiObject> program = ProgramDialogTree();
    ExpectTheLogInDialogsAccount(program);
    // The reader names the program as people do, not by its id on the desktop.
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program[0].application, "VELDRA Brevikon");
}

// While the log-in runs (the server keeps silent), the built program's dialog is busy for a screen
// reader; once it is over (the server has hung up and the box says so), the dialog is busy no
// longer, and neither is the box.
TEST_F(Accessibility, TheDialogIsBusyWhileTheLogInRuns) {
    using namespace pop3test;
    std::optional<ScriptedPop3Peer> peer(std::in_place, std::vector<Step>{Pause(Millis(20000))});
    const StartedProgram program("127.0.0.1:" + std::to_string(peer->Port()));
    const std::vector<AtspiObject> before = ReadTree("VELDRA Brevikon");
    ASSERT_FALSE(before.empty()) << "the reader found no dialog";
    EXPECT_FALSE(before[0].Busy());
    program.PressKey("VELDRA Brevikon", "Return"); // the default button, OK
    const std::vector<AtspiObject> during = ReadTree("VELDRA Brevikon", "--until-busy");
    ASSERT_FALSE(during.empty()) << "the reader found no dialog";
    EXPECT_TRUE(peer->ClientConnected()) << "OK started the log-in";
    EXPECT_TRUE(during[0].Busy()) << Describe(during);

    peer.reset(); // hangs up before its greeting
    const std::vector<AtspiObject> box = ReadTree(kCommError);
    ASSERT_FALSE(box.empty()) << "the reader found no box";
    EXPECT_FALSE(box[0].Busy());
    const std::vector<AtspiObject> after = ReadTree("VELDRA Brevikon");
    ASSERT_FALSE(after.empty()) << "the reader found no dialog";
    EXPECT_FALSE(after[0].Busy());
}

// Every box the dialog shows is an alert that reads its body, with no relation to anything: none
// to the dialog behind it, and none between its own body and button.
TEST_F(Accessibility, AMessageBoxIsAnAlertThatReadsItsBody) {
    CLoginDlg dialog;
    std::vector<std::vector<AtspiObject>> trees;
    recorder.onShownBox = [&](wxDialog& box) {
        trees.push_back(ReadTree(std::string(box.GetTitle().utf8_str())));
        box.EndModal(wxID_OK);
    };
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        dialog.MessageBoxA(kNetError, kNoConnection);
        dialog.MessageBoxA("Anmeldung erfolgreich", "Brevikon");
        Click(window, IDOK);
    });
    recorder.onShownBox = nullptr;
    ASSERT_EQ(trees.size(), 3u) << "two boxes, and the one of the log-in";
    for (const std::vector<AtspiObject>& tree : trees) {
        ASSERT_FALSE(tree.empty()) << "the reader found no box";
        SCOPED_TRACE(Describe(tree));
        EXPECT_EQ(tree[0].role, kAlert);
        EXPECT_FALSE(WithRole(tree, kLabel).name.empty());
        EXPECT_EQ(WithRole(tree, kPushButton).name, "OK");
        EXPECT_EQ(Relations(tree), std::vector<std::string>());
    }
    EXPECT_EQ(WithRole(trees[0], kLabel).name, kNetError);
}

// A table that points past the template's controls, or names nothing, is left out where it
// does: the dialog opens all the same, with what the good entries say.
TEST_F(Accessibility, EntriesThatPointPastTheControlsAreLeftOut) {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
    static constexpr ControlTemplate kControls[] = {
        {ControlKind::Edit, 1000, "", 10, 20, 100, 12, kChild | WS_TABSTOP},
        {ControlKind::Static, -1, "Name", 10, 8, 100, 8, kChild},
        {ControlKind::PushButton, IDOK, "OK", 120, 20, 50, 14, kChild | WS_TABSTOP},
    };
    static constexpr AccessibleTemplate kTable[] = {
        {Accessible::LabelFor, 1, 7},       {Accessible::LabelFor, -3, 0},
        {Accessible::DescriptionFor, 9, 0}, {Accessible::Name, 2, -1, nullptr},
        {Accessible::LabelFor, 1, 0},
    };
    static constexpr DialogTemplate kTemplate = {1, "Probe",   180,   40, WS_POPUP | WS_CAPTION,
                                                 0, kControls, kTable};
    CDialog dialog(kTemplate);
    std::vector<AtspiObject> tree;
    const INT_PTR result = RunDialog(recorder, dialog, [&](wxDialog& window) {
        tree = ReadTree("Probe");
        window.Close();
    });
    EXPECT_EQ(result, IDCANCEL);
    SCOPED_TRACE(Describe(tree));
    EXPECT_EQ(WithRole(tree, kText).name, "Name");
    EXPECT_EQ(WithRole(tree, kPushButton).name, "OK");
}

} // namespace
