// Planted faults for the sanitized builds: each mode commits one fault, and
// its test passes only when the sanitizer reports it. This keeps the
// sanitized runs honest about their start-up (with address-space
// randomization off, say): a runtime that no longer catches faults would
// otherwise pass every test.
//
//   sanitizer_planted heap-overflow | signed-overflow | leak
#include <climits>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "";
  // n (2: the program and its mode) stands in for constants, so the compiler
  // cannot fold the faults away.
  const int n = argc;
  if (std::strcmp(mode, "heap-overflow") == 0) {
    auto *p = static_cast<volatile char *>(std::malloc(static_cast<std::size_t>(14 + n)));
    // The pointer leaves through an empty asm statement, so the compiler no
    // longer knows which block it points into. Otherwise UBSan's object-size
    // check reports the store before AddressSanitizer does: gcc 14 sizes the
    // block at run time (14 + n) through its dynamic object size.
    asm volatile("" : "+r"(p));
    p[14 + n] = 1;
    std::free(const_cast<char *>(p));
  } else if (std::strcmp(mode, "signed-overflow") == 0) {
    volatile int x = INT_MAX - 1;
    x = x + n;
  } else if (std::strcmp(mode, "leak") == 0) {
    static void *volatile sink;
    sink = std::malloc(static_cast<std::size_t>(64 + n));
    sink = nullptr;
  }
  return 0;
}
