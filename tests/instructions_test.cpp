// The walk's speed, as instructions a folder that callgrind counts: unlike a
// time, the count of one program on one input does not drift with the
// machine's load. Built only into the shipped build's tests.
#include <gtest/gtest.h>

#include "tests/drive_image.h"

namespace {

// The most instructions a folder the width-4 program may spend on a full
// drive, start-up and the C library included, the kernel's work not.
const long kMostInstructionsAFolder = 190;
const long kFoldersAtWidth4 = 1 + 4 + 16 + 64 + 256 + 1024 + 4096;

TEST(Instructions, AFolderOnAFullDriveCostsNoMoreThanTheBound) {
    FileSystem full{"tmpfs", 0, "nr_inodes=30", -1};
    SKIP_OR_FAIL_FOR_LACK_OF(missing_for(full));
    if (system("command -v valgrind >/dev/null 2>&1") != 0) SKIP_OR_FAIL_FOR_LACK_OF("valgrind");
    Drives drives(native_program());
    std::string counts = drives.folder.path + "/callgrind.out";
    RunOptions run = drives.options("y\nc\n", VERRANT_NATIVE_WIDTH4);
    run.command.insert(run.command.begin(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=" + counts});
    run.command = with_drive_mounted(full, drives.add('c'), run.command);
    RunResult result = run_program(run);
    ASSERT_TRUE(result.exited && result.exit_status == 0) << result.error;
    // callgrind's file ends with the count of the whole run.
    std::string text = read_file(counts);
    size_t totals = text.rfind("\ntotals: ");
    ASSERT_NE(totals, std::string::npos) << text.substr(0, 200);
    long per_folder = std::stol(text.substr(totals + 9)) / kFoldersAtWidth4;
    EXPECT_LE(per_folder, kMostInstructionsAFolder);
    std::cout << per_folder << " instructions a folder (at most " << kMostInstructionsAFolder << ")\n";
}

}  // namespace
