// Text-mode streams over the raw platform read and write, shared by every
// platform: LF becomes CR LF on output, Ctrl-Z ends the data of a fill,
// output is line-buffered on a terminal and block-buffered otherwise, and the
// end and failure flags stay set once set. Input keeps its CR bytes: the only
// reader, read_answer, skips CR and LF alike as white space, so a CR LF pair
// reads exactly as the LF it stands for.
#include "platform/console.h"

#include <algorithm>
#include <cstring>

#include "platform/os.h"

namespace {

const int INPUT_CAPACITY = 4096;
const int OUTPUT_CAPACITY = 16384;
const char CTRL_Z = 0x1A;
const char LINE_END[] = "\r\n";

// Standard input: how far the current fill is taken, and whether the input
// has ended for good (end of data, or a failed read). Every member but the
// stream starts at zero, as attach_console's fresh state does too.
struct InputStream {
    int stream = STDIN_STREAM;
    bool ended;
    int pos;
    int end;
};

// Standard output: how many bytes wait to be written out, and its state.
struct OutputStream {
    int stream = STDOUT_STREAM;
    bool ready;          // set up at the first byte printed
    bool line_buffered;  // a terminal: written out at every line end and print_text call
    bool failed;         // a write failed; everything after it is dropped
    int length;
    // How far bytes may fill the buffer with nothing else due: its capacity
    // for a set-up, sound, block-buffered stream, else 0. One comparison
    // then admits the usual case.
    int quick_limit;
};

// The two streams live for the whole run; every service below shares them.
InputStream input;
OutputStream output;
char input_bytes[INPUT_CAPACITY];
char output_bytes[OUTPUT_CAPACITY];

// Writes out the pending bytes; a refused or short write fails the stream.
void drain() {
    if (output.length > 0 && !output.failed && os_write(output.stream, output_bytes, output.length) != output.length) {
        output.failed = true;
        output.quick_limit = 0;
    }
    output.length = 0;
}

// Appends count bytes to the output, setting the stream up at its first
// byte and writing out every block they fill; returns false when a byte was
// refused.
bool put(const char *bytes, int count) {
    if (!output.ready) {
        output.ready = true;
        output.line_buffered = os_is_terminal(output.stream);
        output.quick_limit = output.line_buffered ? 0 : OUTPUT_CAPACITY;
    }
    for (int step; count > 0 && !output.failed; bytes += step, count -= step) {
        if (output.length == OUTPUT_CAPACITY) drain();
        step = std::min(count, OUTPUT_CAPACITY - output.length);
        memcpy(output_bytes + output.length, bytes, step);
        output.length += step;
    }
    return !output.failed;
}

// Appends the CR LF that a line feed becomes; a terminal shows the line at
// once. Returns false when a byte was refused.
bool put_line_end() {
    if (!put(LINE_END, 2)) return false;
    if (output.line_buffered) drain();
    return true;
}

// Hands the text to the output, each line feed as CR LF; returns the count of
// its characters, or -1 when a byte was refused.
int put_text(const char *text) {
    for (const char *from = text;;) {
        const char *stop = from + strcspn(from, "\n");
        if (!put(from, static_cast<int>(stop - from))) return -1;
        if (*stop == '\0') return static_cast<int>(stop - text);
        if (!put_line_end()) return -1;
        from = stop + 1;
    }
}

// print_lines for any stream and any room, through put; kept out of line, so
// that the usual case inlines into the walk.
[[gnu::noinline]] int put_lines(const char *text, int length, int line_ends) {
    if (!put(text, length)) return 1;
    for (; line_ends > 0; line_ends--) {
        if (!put_line_end()) return 1;
    }
    return 0;
}

// Reads one fill into the input buffer, its data ending at any Ctrl-Z;
// returns false when it delivered nothing, which ends the input for good.
// A terminal shows every prompt before the program waits here, as every
// print_text call and every line end leave a terminal's output written out.
bool fill_input() {
    if (input.ended) return false;
    int got = os_read(input.stream, input_bytes, INPUT_CAPACITY);
    if (got < 0) got = 0;
    const char *ctrl_z = static_cast<const char *>(memchr(input_bytes, CTRL_Z, got));
    input.pos = 0;
    input.end = ctrl_z ? static_cast<int>(ctrl_z - input_bytes) : got;
    input.ended = input.end == 0;
    return !input.ended;
}

// Returns the next input byte (0 to 255), or -1 at end of input.
int take_character() {
    if (input.pos == input.end && !fill_input()) return -1;
    return static_cast<unsigned char>(input_bytes[input.pos++]);
}

bool is_white_space(int character) { return character == ' ' || (character >= '\t' && character <= '\r'); }

// Every folder number's three digits and terminator, composed when the
// program is compiled: the walk formats a number for every folder, and one
// copy of four bytes costs less than three divisions.
struct NumberTexts {
    char text[1000][4];
};

constexpr NumberTexts number_texts = [] {
    NumberTexts texts{};
    for (int value = 0; value < 1000; value++) {
        texts.text[value][0] = static_cast<char>('0' + value / 100);
        texts.text[value][1] = static_cast<char>('0' + value / 10 % 10);
        texts.text[value][2] = static_cast<char>('0' + value % 10);
    }
    return texts;
}();

}  // namespace

int read_answer(char *buffer) {
    int character = take_character();
    while (is_white_space(character)) character = take_character();
    if (character < 0) return -1;
    buffer[0] = static_cast<char>(character);
    buffer[1] = '\0';
    // The look-ahead stays in the buffer, so stepping back puts it back.
    if (take_character() >= 0) input.pos--;
    return 1;
}

char *to_upper_text(char *text) {
    for (char *at = text; *at != '\0'; at++) {
        if (*at >= 'a' && *at <= 'z') *at = static_cast<char>(*at - 0x20);
    }
    return text;
}

bool is_letter(char character) {
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

int print_text(const char *text) {
    int handed = put_text(text);
    if (output.line_buffered) drain();
    return handed;
}

int print_line(const char *text) { return put_text(text) < 0 || !put_line_end() ? 1 : 0; }

int print_lines(const char *text, int length, int line_ends) {
    // The usual case, admitted by one test of room: the text, then the bytes
    // of three line ends, of which only line_ends count.
    if (length + 6 > output.quick_limit - output.length) return put_lines(text, length, line_ends);
    char *at = output_bytes + output.length;
    memcpy(at, text, length);
    memcpy(at + length, "\r\n\r\n\r\n", 6);
    output.length += length + 2 * line_ends;
    return 0;
}

int format_number(char *buffer, int value) {
    memcpy(buffer, number_texts.text[value], sizeof number_texts.text[value]);
    return 3;
}

bool flush_output() {
    drain();
    return !output.failed;
}

void attach_console(int input_stream, int output_stream) {
    input = InputStream{};
    output = OutputStream{};
    input.stream = input_stream;
    output.stream = output_stream;
}
