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

// Writes into pdir_level the parent path and, after it, the part of every
// path from level down that all its folders share: room for the number, the
// suffix and a backslash.
void lay_out_levels(int level, const char *parent_path, int parent_length) {
    memcpy(pdir_level, parent_path, parent_length);
    char *name = pdir_level + parent_length;
    for (; level <= LEAF_LEVEL; level++) {
        std::string_view suffix = level_suffixes[level - 1];
        memcpy(name + NUMBER_DIGITS, suffix.data(), suffix.size());
        name += NUMBER_DIGITS + suffix.size();
        *name++ = '\\';
    }
}

// Makes folder index of level, whose path of length bytes stands in
// pdir_level but for its number, after the parent_length bytes of its
// parent's path, and reports it. Inline, with the console's and the
// platform's usual cases through link-time optimization, so that a folder
// costs the walk no call but into the C library.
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

bool build_level(int level, const char *parent_path) {
    // Every entry to a level obtains a buffer for a copy of its parent's
    // path; a heap that cannot give it ends the walk of this level, only
    // that part of the tree is missing, and the caller learns of it. The
    // path itself stays where it stands, in pdir_level, which the levels
    // below write only after it, so the copy is never written.
    char *copy = static_cast<char *>(malloc(COPY_CAPACITY));
    if (copy == nullptr) return false;
    // The dialogue's root path is copied in, with every level's suffix after
    // it: each level's paths have one length, so each suffix has one place.
    int parent_length = static_cast<int>(strlen(parent_path));
    if (parent_path != pdir_level) lay_out_levels(level, parent_path, parent_length);
    int length = parent_length + NUMBER_DIGITS + static_cast<int>(level_suffixes[level - 1].size()) + 1;
    bool whole = true;
    for (int index = 1; index <= folders_per_level; index++) {
        create_level_folder(level, index, parent_length, length);
        if (level < LEAF_LEVEL && !build_level(level + 1, pdir_level)) whole = false;
    }
    free(copy);
    return whole;
}
