// qdelta32: the difference engine behind duo32.
//
// DiffFile compares two text files under the options in argv (argv[0] is a
// program name, options follow up to "--"; argc counts the entries up to and
// including "--") and writes one line per difference block into outpath:
//   op start1 count1 start2 count2
// op is 'a' (file-2 lines added after file-1 line start1), 'c' (changed) or
// 'd' (file-1 lines deleted after file-2 line start2). Answers 0 when the
// files are equal, 1 when they differ, 2 on trouble (DiffError gives the
// text), 4 when either file is binary.
//
// Options: -N an absent file is an empty one (one of the two must exist);
// -H bound the effort on huge, very different files; -i ignore case; -w
// ignore all white space; -b ignore changes in the amount of white space.
// A line ends at LF, a CR before it belongs to the line end, the last line
// needs none, and a ^Z as a file's last byte is its end-of-file mark.
#pragma once

#ifdef QDELTA32_BUILD
#define QDELTA32_API __declspec(dllexport)
#else
#define QDELTA32_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

QDELTA32_API short DiffFile(int argc, const char *const *argv, const char *file1,
                            const char *file2, const char *outpath);
// Copies the last error text, cut to size - 1 characters and NUL-terminated;
// answers the number of characters copied.
QDELTA32_API int DiffError(char *buffer, int size);

#ifdef __cplusplus
}
#endif
