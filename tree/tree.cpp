#include "tree/tree.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/console.h"
#include "platform/os.h"

char *pint_a_2_str = nullptr;
char *pdir_level = nullptr;

namespace {

const int NUMBER_DIGITS = 3;

// The word after the number in every folder name, level 1 first.
constexpr std::string_view level_suffixes[LEAF_LEVEL] = {
    "_billion", "_10000_million", "_100_million", "_million", "_10_thousand", "_hundred",
};

constexpr std::string_view failed_prefix = "Failed to write ";

// Makes folder index of level, whose path of length bytes stands in
// pdir_level but for its number, after the parent_length bytes of its
// parent's path, and reports it.
inline void create_level_folder(int level, int index, int parent_length, int length) {
    // Read once: the globals could otherwise be read again after every byte
    // written through them.
    char *digits = pint_a_2_str;
    char *path = pdir_level;
    format_number(digits, index);
    memcpy(path + parent_length, digits, NUMBER_DIGITS);
    path[length] = '\0';
    // The folder before it was its parent or a folder below one of its
    // siblings: only its name differs from that path's first bytes.
    if (make_directory_after(path, length, parent_length) != 0)
        print_lines(failed_prefix.data(), static_cast<int>(failed_prefix.size()), 0);
    // A leaf's line is followed by two empty lines, any other by one.
    print_lines(path, length, level == LEAF_LEVEL ? 3 : 2);
}

}  // namespace

void build_level(int level, const char *parent_path) {
    char *copy = static_cast<char *>(malloc(COPY_CAPACITY));
    // A heap that cannot give the copy ends the walk of this level: only
    // that part of the tree is missing.
    if (copy == nullptr) return;
    // Every folder of the level shares all of its path but its number, so
    // that is laid out once; the levels below write only after it.
    int parent_length = static_cast<int>(strlen(parent_path));
    std::string_view suffix = level_suffixes[level - 1];
    int length = parent_length + NUMBER_DIGITS + static_cast<int>(suffix.size()) + 1;
    memcpy(pdir_level, parent_path, parent_length);
    memcpy(pdir_level + parent_length + NUMBER_DIGITS, suffix.data(), suffix.size());
    pdir_level[length - 1] = '\\';
    for (int index = 1; index <= folders_per_level; index++) {
        create_level_folder(level, index, parent_length, length);
        if (level < LEAF_LEVEL) {
            memcpy(copy, pdir_level, length + 1);
            build_level(level + 1, copy);
        }
    }
    free(copy);
}
