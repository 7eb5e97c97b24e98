// Directory creation on real folders: drive letters lead to ./drives here.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/os.h"
#include "tests/files.h"

namespace {

class MakeDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
        ASSERT_EQ(chdir(folder_.path.c_str()), 0);
        make_folders("drives/c");
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

    static bool is_folder(const std::string &path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    TempFolder folder_;
    char previous_[4096];
};

TEST_F(MakeDirectory, CreatesExactlyTheNamedFolder) {
    EXPECT_EQ(make_directory("C:\\1_100billion\\"), 0);
    EXPECT_TRUE(is_folder("drives/c/1_100billion"));
    EXPECT_EQ(make_directory("c:\\1_100billion\\001_billion\\"), 0);
    EXPECT_EQ(make_directory("C:\\1_100billion\\002_billion"), 0);
    EXPECT_EQ(make_directory("C:\\.x\\"), 0);  // names that only start with dots
    EXPECT_EQ(make_directory("C:\\..x\\"), 0);
    EXPECT_EQ(make_directory("C:\\y"), 0);  // the shortest path
    EXPECT_EQ(folders_below("drives/c", "C:\\"),
              (std::vector<std::string>{"C:\\..x\\", "C:\\.x\\", "C:\\1_100billion\\",
                                        "C:\\1_100billion\\001_billion\\", "C:\\1_100billion\\002_billion\\",
                                        "C:\\y\\"}));
}

// Drive letters A to Z in either case, the last one too; a folder gets the
// access the user's umask leaves, so that a user who is not root can make
// the folders below it.
TEST_F(MakeDirectory, EveryDriveLetterAndTheUsersDefaultAccess) {
    // Where the bytes beside the letters would lead, were they drives.
    for (const char *folder : {"drives/a", "drives/z", "drives/`", "drives/{"}) make_folders(folder);
    mode_t previous = umask(022);
    EXPECT_EQ(make_directory("Z:\\top\\"), 0);
    umask(0);
    EXPECT_EQ(make_directory("z:\\top\\open\\"), 0);
    EXPECT_EQ(make_directory_after("z:\\top\\open\\walk\\", 17, 12), 0);
    EXPECT_EQ(make_directory("a:\\top\\"), 0);
    umask(previous);
    struct stat top, open, walk;
    ASSERT_EQ(stat("drives/z/top", &top), 0);
    ASSERT_EQ(stat("drives/z/top/open", &open), 0);
    ASSERT_EQ(stat("drives/z/top/open/walk", &walk), 0);
    EXPECT_EQ(top.st_mode & 07777, 0755u);
    EXPECT_EQ(open.st_mode & 07777, 0777u);
    EXPECT_EQ(walk.st_mode & 07777, 0777u);
    EXPECT_TRUE(is_folder("drives/a/top"));
    for (const char *not_a_drive : {"@:\\x\\", "[:\\x\\", "`:\\x\\", "{:\\x\\"})
        EXPECT_EQ(make_directory(not_a_drive), -1) << not_a_drive;
}

TEST_F(MakeDirectory, FailsWithoutEffect) {
    EXPECT_EQ(make_directory("C:\\r\\"), 0);
    EXPECT_EQ(make_directory("C:\\r\\"), -1);  // already there
    EXPECT_EQ(make_directory("C:\\r\\abc\\"), 0);
    EXPECT_EQ(make_directory("C:\\r\\abd\\q\\"), -1);       // under a sibling of the last folder
    EXPECT_EQ(make_directory("C:\\missing\\child\\"), -1);  // no parent
    EXPECT_EQ(make_directory("Q:\\r\\"), -1);               // no such drive
    write_file("drives/c/file", "");
    EXPECT_EQ(make_directory("C:\\file\\"), -1);  // a file has the name
    EXPECT_EQ(make_directory("C:\\file\\x\\"), -1);
    EXPECT_EQ(make_directory("C:\\"), -1);            // names no folder
    EXPECT_EQ(make_directory("C:\\r\\..\\s\\"), -1);  // not a plain name
    make_folders("drives/z");
    for (const char *not_plain : {"C:\\..\\z\\new\\", "C:\\.\\new\\", "C:\\r\\\\new\\", "C:\\a/b\\"})
        EXPECT_EQ(make_directory(not_plain), -1) << not_plain;
    for (const char *not_a_drive_path : {"1:\\new\\", "C;\\new\\", "C:new\\"})
        EXPECT_EQ(make_directory(not_a_drive_path), -1) << not_a_drive_path;
    // A refused path makes nothing, not even the last path again.
    ASSERT_EQ(rmdir("drives/c/r/abc"), 0);
    EXPECT_EQ(make_directory("C:\\r\\abc\\"), 0);
    ASSERT_EQ(rmdir("drives/c/r/abc"), 0);
    EXPECT_EQ(make_directory("C:\\"), -1);
    EXPECT_EQ(make_directory("C:\\r\\a/b\\"), -1);
    EXPECT_EQ(make_directory("C:\\r\\abc\\"), 0);
    EXPECT_EQ(folders_below("drives/c", "C:\\"),
              (std::vector<std::string>{"C:\\r\\", "C:\\r\\abc\\"}));
}

// The walk names only the last name that changed since the last folder: a
// child's, a sibling's, an ancestor's sibling's.
TEST_F(MakeDirectory, AFolderNamedByItsChangeFromTheLastIsThatFolder) {
    EXPECT_EQ(make_directory("C:\\r\\"), 0);
    EXPECT_EQ(make_directory_after("C:\\r\\abc\\", 9, 5), 0);     // child
    EXPECT_EQ(make_directory_after("C:\\r\\abc\\x\\", 11, 9), 0);  // child
    EXPECT_EQ(make_directory_after("C:\\r\\abd\\", 9, 5), 0);     // sibling of its parent
    EXPECT_EQ(make_directory_after("C:\\r\\abe\\", 9, 5), 0);     // sibling
    EXPECT_EQ(make_directory_after("C:\\r\\abe\\", 9, 5), -1);    // itself again
    EXPECT_EQ(make_directory_after("C:\\r\\abf\\", 9, 5), 0);
    EXPECT_EQ(make_directory_after("C:\\r\\longer\\", 12, 5), 0);
    EXPECT_EQ(make_directory_after("C:\\r\\ab\\", 8, 5), 0);  // shorter than the last
    EXPECT_EQ(folders_below("drives/c", "C:\\"),
              (std::vector<std::string>{"C:\\r\\", "C:\\r\\ab\\", "C:\\r\\abc\\", "C:\\r\\abc\\x\\",
                                        "C:\\r\\abd\\", "C:\\r\\abe\\", "C:\\r\\abf\\", "C:\\r\\longer\\"}));
}

// Paths as long as the system takes are made, and longer ones fail with no
// effect at every length around the limit, the mapping staying within its
// buffer.
TEST_F(MakeDirectory, PathsUpToTheSystemsLimitAreMadeAndLongerOnesFail) {
    std::string path = "C:\\", folders = "drives/c";
    while (path.size() < 4000) path += "n\\", folders += "/n";
    make_folders(folders);
    EXPECT_EQ(make_directory((path + "last\\").c_str()), 0);
    ASSERT_EQ(rmdir((folders + "/last").c_str()), 0);
    while (path.size() < 4200) path += "m\\";
    // The longest first, straight after the last folder made: it is not made again.
    for (size_t length = path.size() - 1; length >= 4070; length--)
        EXPECT_EQ(make_directory(path.substr(0, length).c_str()), -1) << length;
    EXPECT_FALSE(is_folder(folders + "/m"));
    EXPECT_FALSE(is_folder(folders + "/last"));
}

}  // namespace
