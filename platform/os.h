// The raw operating-system side of the console and of directory creation.
// One file per platform defines these; everything above them is shared.
#ifndef VERRANT_PLATFORM_OS_H
#define VERRANT_PLATFORM_OS_H

// Streams are named by number: 0 is standard input, 1 standard output.
// Other numbers are passed through as descriptors where the platform has them.
const int STDIN_STREAM = 0;
const int STDOUT_STREAM = 1;

// Reads up to cap bytes; returns the count read, 0 at end of data, -1 on failure.
int os_read(int stream, char *buffer, int cap);

// Writes length bytes; returns the count taken, -1 on failure.
int os_write(int stream, const char *bytes, int length);

// Returns true when the stream is attached to a terminal or console.
bool os_is_terminal(int stream);

// Creates the one directory named by a drive-letter path ("C:\a\b\"); returns
// 0 when it was created, -1 when it was not.
int make_directory(const char *path);

// make_directory for a path of length bytes whose first kept bytes, ending in
// a backslash, are those of the last path given, and whose rest is one name
// and a backslash.
int make_directory_after(const char *path, int length, int kept);

// On systems without drive letters, the folder that holds one folder per
// drive letter (drive X is drive_root/x), and its length; each program
// defines them when it is built.
extern const char drive_root[];
extern const int drive_root_length;

// The longest POSIX path the platform composes, its terminator included.
const int POSIX_PATH_CAPACITY = 4096;

#endif
