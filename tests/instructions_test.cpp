// The walk's speed, as instructions a folder that callgrind counts: unlike a
// time, the count of one program on one input does not drift with the
// machine's load. Built only into the shipped build's tests.
#include <gtest/gtest.h>

#include "tests/drive_image.h"
#include "tests/transcript.h"

namespace {

// The most instructions a folder the shipped build may spend on a full
// drive, the C library's included, the kernel's work not: what a run at
// width 4 costs beyond one at width 2, over the folders it adds, so that
// start-up, which the C library's version sways, weighs in neither.
const long kMostInstructionsAFolder = 150;

// callgrind's count of a whole run of the executable on a drive that holds 30 folders.
long instructions_of(const char *executable) {
    FileSystem full{"tmpfs", 0, "nr_inodes=30", -1};
    Drives drives(native_program());
    std::string counts = drives.folder.path + "/callgrind.out";
    RunOptions run = drives.options("y\nc\n", executable);
    run.command.insert(run.command.begin(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts});
    run.command = with_drive_mounted(full, drives.add('c'), run.command);
    RunResult result = run_program(run);
    EXPECT_TRUE(result.exited && result.exit_status == 0) << result.error;
    // The file ends with the count of the whole run.
    std::string text = read_file(counts);
    size_t totals = text.rfind("\ntotals: ");
    return totals == std::string::npos ? 0 : std::stol(text.substr(totals + 9));
}

TEST(Instructions, AFolderOnAFullDriveCostsNoMoreThanTheBound) {
    SKIP_OR_FAIL_FOR_LACK_OF(missing_for(FileSystem{"tmpfs", 0, "", -1}));
    if (system("command -v valgrind >/dev/null 2>&1") != 0) SKIP_OR_FAIL_FOR_LACK_OF("valgrind");
    long width2 = instructions_of(VERRANT_NATIVE_WIDTH2), width4 = instructions_of(VERRANT_NATIVE_WIDTH4);
    ASSERT_GT(width2, 0);
    long per_folder = (width4 - width2) / (walk_paths('C', 4).size() - walk_paths('C', 2).size());
    EXPECT_LE(per_folder, kMostInstructionsAFolder);
    std::cout << per_folder << " instructions a folder (at most " << kMostInstructionsAFolder << ")\n";
}

}  // namespace
