// A headless screen for tests: the console layer set up on an 80 x 26
// in-memory console (25 text lines and the label line) with the built-in
// settings. A test scripts the user's keys on `con`, runs the code under
// test, and reads rows back as UTF-8 text and attributes.
//
//   class MyScreenTest : public HeadlessScreen {};
//   TEST_F(MyScreenTest, Quits) {
//       con.key(TermKey::f1);
//       EXPECT_EQ(run_my_screen(), 0);
//       EXPECT_EQ(row(1).substr(0, 4), "LOG1");
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "platform/console/headless_console.h"
#include "platform/console/termination.h"
#include "platform/encoding.h"
#include "reset_state.h"
#include "screen/console.h"
#include "screen/screen_state.h"

namespace rova {

class HeadlessScreen : public ::testing::Test {
protected:
    // Every layer the test program has back to its start state, before the
    // console is set up and after it is given back. A fixture of a higher
    // layer names its own.
    virtual void reset_layers() { reset_state<Layer::screen>(); }

    void SetUp() override {
        reset_layers();
        con_use_device(&con);
        ASSERT_EQ(con_setup(2), 1);
        screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
        screen_state.start_lines = screen_state.screen_lines;
        con_clear_screen();
    }

    void TearDown() override {
        con_restore(0);
        termination_reset();
        con_use_device(nullptr);
        reset_layers();
    }

    // Row r (1-based) as UTF-8, trailing blanks cut.
    std::string row(int r) const { return con.row_text(r); }
    // The message line.
    std::string message_row() const { return con.row_text(screen_state.screen_lines - 1); }
    // UTF-8 text of a test as the program's Shift-JIS.
    static std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }

    HeadlessConsole con{26};
};

}  // namespace rova
