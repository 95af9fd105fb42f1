// The program's dialogs on the display, with the program's own texts and pictures, and a server
// that refuses at once, so that any OK ends quickly with the no-connection box.
#pragma once

#include "framework/Resources.h"
#include "framework/StringTable.h"
#include "tests/support/GuiTest.h"
#include "ui/MessageTexts.h"
#include "ui/resources/EmbeddedResources.h"

#include <cstdlib>
#include <gtest/gtest.h>

class ProgramDialog : public testing::Test {
protected:
    void SetUp() override {
        SetStringTable(MessageTextTable());
        SetResourceLoader(&EmbeddedResource);
        setenv("BREVIKON_SERVER", "127.0.0.1:1", 1);
    }
    void TearDown() override { unsetenv("BREVIKON_SERVER"); }

    ModalRecorder recorder;
};
