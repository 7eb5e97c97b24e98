// The raw platform side on POSIX systems. A drive letter X leads to the folder
// drive_root/x, and every backslash of a path separates two nested names.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/os.h"

namespace {

// A vanished reader of standard output must fail the write, not end the
// process: broken pipes are ignored from the start of the run.
[[maybe_unused]] const auto broken_pipe_default = signal(SIGPIPE, SIG_IGN);

// The POSIX path of the last path given. Byte i of a drive-letter path
// stands at i + drive_root_length here, since "X:" becomes drive_root "/x"
// and every backslash one slash: a path that differs from the last one only
// in its last name needs only that name mapped.
char mapped[POSIX_PATH_CAPACITY];

// True when the length bytes at name can stand as one folder name: not
// empty, not "." or "..".
bool is_plain_name(const char *name, size_t length) {
    return length > 0 && !(name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.')));
}

// Writes the POSIX path of a drive-letter path naming at least one folder
// into mapped; returns false when the path is not of that form, holds a
// slash or is too long.
bool map_path(const char *path) {
    size_t end = strlen(path);
    // A letter in either case, lower-cased.
    char letter = static_cast<char>(path[0] | 0x20);
    if (end < 4 || path[1] != ':' || path[2] != '\\' || letter < 'a' || letter > 'z') return false;
    // The last name ends at the path's end or at a backslash there.
    end -= path[end - 1] == '\\';
    if (drive_root_length + end >= POSIX_PATH_CAPACITY) return false;
    memcpy(mapped, drive_root, drive_root_length);
    char *out = mapped + drive_root_length;
    out[0] = '/';
    out[1] = letter;
    out[2] = '/';
    for (size_t at = 3, name = 3; at <= end; at++) {
        char byte = at < end ? path[at] : '\0';
        if (byte == '/') return false;
        if (byte == '\\' || byte == '\0') {
            if (!is_plain_name(path + name, at - name)) return false;
            name = at + 1;
            if (byte == '\\') byte = '/';
        }
        out[at] = byte;
    }
    return true;
}

}  // namespace

int os_read(int stream, char *buffer, int cap) { return static_cast<int>(read(stream, buffer, cap)); }

int os_write(int stream, const char *bytes, int length) { return static_cast<int>(write(stream, bytes, length)); }

bool os_is_terminal(int stream) { return isatty(stream) == 1; }

// One mkdir of the whole path, resolved afresh by the system on every call:
// whatever happened meanwhile to the folders on the way (removed, renamed,
// replaced by a file or a link), the answer is the one that path gives now.
int make_directory(const char *path) { return map_path(path) && mkdir(mapped, 0777) == 0 ? 0 : -1; }

int make_directory_after(const char *path, int length, int kept) {
    char *out = mapped + drive_root_length;
    out[kept - 1] = '/';
    memcpy(out + kept, path + kept, length - kept - 1);
    out[length - 1] = '\0';
    return mkdir(mapped, 0777) == 0 ? 0 : -1;
}
