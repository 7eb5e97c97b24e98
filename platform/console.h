// Console services: one-character answers from standard input, text and
// lines to standard output (both in text mode), and folder numbers.
#ifndef VERRANT_PLATFORM_CONSOLE_H
#define VERRANT_PLATFORM_CONSOLE_H

// Stores the next non-blank input character and a terminator in a 2-byte
// buffer; returns 1, or -1 when the input ended first (buffer untouched).
int read_answer(char *buffer);

// Upper-cases the ASCII letters a-z of text in place; returns text.
char *to_upper_text(char *text);

// Returns true when the byte is an ASCII letter.
bool is_letter(char character);

// Prints text unchanged; returns the characters handed over, -1 when refused.
int print_text(const char *text);

// Prints text and a line feed; returns 0, or 1 when a byte was refused.
int print_line(const char *text);

// Prints length bytes of text, which hold no line feed, then line_ends (at
// most 3) line feeds; returns 0, or 1 when a byte was refused.
int print_lines(const char *text, int length, int line_ends);

// Writes value (0 to 999) in decimal, zero-padded to three digits, and a
// terminator; returns the number of digits written.
int format_number(char *buffer, int value);

// Writes out whatever output is still pending; called once at the end of a
// run. Returns false when any byte printed in the run could not be written.
bool flush_output();

// Binds the console to the given input and output streams, with fresh state.
// The program uses the standard streams; the unit tests attach their own.
void attach_console(int input, int output);

#endif
