// What a screen reader learns about the log-in dialog over AT-SPI: each field named by its label,
// the address field described by its hint, the check box by its text, the logo by its name, the
// window a dialog. A reader of the accessibility bus (atspi_tree.py) runs beside the dialog.
#include "dialog_fixture.h"
#include "ui/CLoginDlg.h"
#include "ui/ResourceIds.h"

#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Accessibility = ProgramDialog;

struct AtspiObject {
    std::string role, name, description, labelledBy, describedBy;
};

// The reader's account of the window titled `title`, read while the dialog stays responsive.
std::vector<AtspiObject> ReadTree(const std::string& title) {
    std::atomic<bool> done{false};
    std::string output;
    std::thread reader([&] {
        const std::string command =
            std::string("/usr/bin/python3 ") + BREVIKON_ATSPI_TREE + " '" + title + "' 10";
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
        fields.resize(5);
        tree.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return tree;
}

std::string Describe(const std::vector<AtspiObject>& tree) {
    std::string text;
    for (const AtspiObject& a : tree)
        text += a.role + " \"" + a.name + "\" (" + a.description + ") labelled by [" +
                a.labelledBy + "] described by [" + a.describedBy + "]\n";
    return text;
}

// The first object of that role, or an empty one.
AtspiObject WithRole(const std::vector<AtspiObject>& tree, const std::string& role) {
    for (const AtspiObject& a : tree)
        if (a.role == role)
            return a;
    return {};
}

TEST_F(Accessibility, TheFieldsAreNamedByTheirLabelsAndTheWindowIsADialog) {
    CLoginDlg dialog;
    std::vector<AtspiObject> tree;
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        tree = ReadTree("VELDRA Brevikon");
        Click(window, IDCANCEL);
    });
    ASSERT_FALSE(tree.empty()) << "the reader found no window";
    SCOPED_TRACE(Describe(tree));
    EXPECT_EQ(tree[0].role, "dialog");
    EXPECT_EQ(tree[0].name, "VELDRA Brevikon");

    const AtspiObject address = WithRole(tree, "text");
    EXPECT_EQ(address.name, "Ihre E-Mail-Adresse");
    EXPECT_EQ(address.labelledBy, "Ihre E-Mail-Adresse");
    EXPECT_EQ(address.description, "(z.B.: kunde@veldra.example)");
    EXPECT_EQ(address.describedBy, "(z.B.: kunde@veldra.example)");

    const AtspiObject password = WithRole(tree, "password text");
    EXPECT_EQ(password.name, "Kennwort für diese E-Mail-Adresse");
    EXPECT_EQ(password.labelledBy, "Kennwort für diese E-Mail-Adresse");
    EXPECT_EQ(password.describedBy, "");

    EXPECT_EQ(WithRole(tree, "check box").name, "Save Password");
    EXPECT_EQ(WithRole(tree, "icon").name, "VELDRA");
}

TEST_F(Accessibility, AMessageBoxIsAnAlertThatReadsItsBody) {
    CLoginDlg dialog;
    std::vector<AtspiObject> tree;
    recorder.onShownBox = [&](wxDialog& box) {
        tree = ReadTree("Konnte keine Verbindung zum POP3-Server aufbauen!");
        box.EndModal(wxID_OK);
    };
    RunDialog(recorder, dialog, [&](wxDialog& window) {
        dialog.MessageBoxA("Netzwerkfehler", "Konnte keine Verbindung zum POP3-Server aufbauen!");
        Click(window, IDCANCEL);
    });
    recorder.onShownBox = nullptr;
    ASSERT_FALSE(tree.empty()) << "the reader found no box";
    SCOPED_TRACE(Describe(tree));
    EXPECT_EQ(tree[0].role, "alert");
    EXPECT_EQ(WithRole(tree, "label").name, "Netzwerkfehler");
    EXPECT_EQ(WithRole(tree, "push button").name, "OK");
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
    EXPECT_EQ(WithRole(tree, "text").name, "Name");
    EXPECT_EQ(WithRole(tree, "push button").name, "OK");
}

} // namespace
