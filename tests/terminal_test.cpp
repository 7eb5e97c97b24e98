// Every program of the table at a terminal: every prompt arrives before the
// program waits for its answer, including the two that end without a line
// feed. The Windows program meets Wine's console, which draws the screen
// itself and echoes what is typed.
#include "tests/terminal.h"

#include <gtest/gtest.h>

#include "tests/programs.h"
#include "tests/transcript.h"

namespace {

class TerminalTest : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        RunOptions options = drives_.options("", executable_);
        terminal_ = std::make_unique<Terminal>(options.command, options.working_folder);
        ASSERT_GT(terminal_->child, 0) << terminal_->seen;
    }

    bool under_wine() const { return GetParam().runner == Runner::Wine; }

    // Waits until the screen shows text, the last thing printed.
    bool shows(const std::string &text, int idle_seconds = 5) {
        std::string shown = screen_text(with_crlf(text));
        return terminal_->read_until([&](const std::string &seen) { return screen_text(seen).ends_with(shown); },
                                     idle_seconds);
    }

    // Types an answer and Enter: LF at a Linux terminal, CR at Wine's
    // console, which reads raw keys.
    bool answer(const std::string &keys) { return terminal_->type(keys + (under_wine() ? "\r" : "\n")); }

    // What the user sees of a typed answer: Wine's console echoes it.
    std::string echo(const std::string &keys) const { return under_wine() ? keys + "\n" : ""; }

    std::unique_ptr<Terminal> terminal_;
    const char *executable_ = nullptr;  // the width-2 program unless set
};

TEST_P(TerminalTest, EveryPromptIsVisibleBeforeItsAnswer) {
    Terminal &terminal = *terminal_;
    std::string drive(1, GetParam().drive);
    // Nothing is typed until each prompt is on the screen in full; Wine
    // starting up may take a while.
    ASSERT_TRUE(shows("Press y to continue - n to exit \n", 60)) << terminal.seen;
    ASSERT_TRUE(answer("y"));
    ASSERT_TRUE(shows(kPrompt)) << terminal.seen;
    ASSERT_TRUE(answer("b"));
    ASSERT_TRUE(shows(kReenter)) << terminal.seen;
    ASSERT_TRUE(answer(drive));
    ASSERT_TRUE(shows(kSuccess)) << screen_text(terminal.seen);
    EXPECT_EQ(terminal.wait_for_end(), 0);
    std::string asked = echo("y") + kPrompt + echo("b") + "\n" + kFloppy + kReenter + echo(drive) + "\n";
    std::string expected = full_transcript(GetParam().drive, asked);
    if (under_wine())
        EXPECT_EQ(screen_text(terminal.seen), screen_text(expected));
    else
        EXPECT_EQ(terminal.seen, expected);
}

// Ctrl-C mid-walk, typed while the program waits for the terminal to take
// more of its output: the program is gone within a second, and the drive
// holds a prefix of the walk with every folder echoed as made.
class CtrlCAtATerminal : public TerminalTest {
  protected:
    CtrlCAtATerminal() { executable_ = GetParam().width4; }
};

TEST_P(CtrlCAtATerminal, StopsTheWalkAtOnceKeepingEveryFolderItMade) {
    Terminal &terminal = *terminal_;
    char letter = GetParam().drive;
    ASSERT_TRUE(shows("Press y to continue - n to exit \n", 60)) << terminal.seen;
    ASSERT_TRUE(answer("y"));
    ASSERT_TRUE(shows(kPrompt)) << terminal.seen;
    ASSERT_TRUE(answer(std::string(1, letter)));
    auto screen = [&](const std::string &seen) { return under_wine() ? with_crlf(screen_text(seen)) : seen; };
    ASSERT_TRUE(terminal.read_until([&](const std::string &seen) { return echoed_paths(screen(seen)).size() > 300; }))
        << terminal.seen;
    ASSERT_TRUE(terminal.type("\x03"));
    int status = terminal.wait_for_end(1);
    EXPECT_NE(status, -1) << "still running a second after Ctrl-C";
    if (status == -1) terminal.wait_for_end();
    std::string transcript = screen(terminal.seen);
    EXPECT_EQ(transcript.find(with_crlf(kSuccess)), std::string::npos);
    std::vector<Echoed> echoed = echoed_paths(transcript);
    std::vector<std::string> walk = walk_paths(letter, 4);
    ASSERT_LT(echoed.size(), walk.size());
    // Wine's console draws the screen itself and may show a line again as it
    // scrolls: there only the paths shown as made are checked, as a set.
    WalkCheck check = check_walk(echoed, walk);
    EXPECT_TRUE(check.in_walk_order || under_wine()) << check.first_mismatch;
    std::vector<std::string> on_disk = drives_.folders_on(letter), prefix(walk.begin(), walk.begin() + on_disk.size());
    std::sort(prefix.begin(), prefix.end());
    EXPECT_EQ(on_disk, prefix);
    EXPECT_TRUE(std::includes(on_disk.begin(), on_disk.end(), check.made.begin(), check.made.end()));
    EXPECT_GT(check.made.size(), 300u);
}

// Wine's console does not hand a typed Ctrl-Z to the program as a Windows
// console does, so the end of input at a console is tried on the others; the
// Windows program meets it through pipes and files in the dialogue cases.
class EndOfInputAtATerminal : public TerminalTest {};

TEST_P(EndOfInputAtATerminal, AtTheFirstQuestionAnswersN) {
    ASSERT_TRUE(shows("Press y to continue - n to exit \n", 30)) << terminal_->seen;
    ASSERT_TRUE(terminal_->type("\x04"));
    EXPECT_EQ(terminal_->wait_for_end(), 0);
    EXPECT_EQ(terminal_->seen, with_crlf(kOpening));
}

INSTANTIATE_TEST_SUITE_P(Programs, TerminalTest, ::testing::ValuesIn(all_programs()), name_of);
INSTANTIATE_TEST_SUITE_P(Programs, CtrlCAtATerminal, ::testing::ValuesIn(all_programs()), name_of);

std::vector<Program> programs_with_ctrl_d() {
    std::vector<Program> programs = all_programs();
    std::erase_if(programs, [](const Program &program) { return program.runner == Runner::Wine; });
    return programs;
}
INSTANTIATE_TEST_SUITE_P(Programs, EndOfInputAtATerminal, ::testing::ValuesIn(programs_with_ctrl_d()),
                         name_of);

}  // namespace
