// The demonstration program's body: one SHAKE256 digest of a fixed word.
#ifndef ZC_DEMO_HASHDEMO_H
#define ZC_DEMO_HASHDEMO_H

#include <functional>
#include <iosfwd>
#include <string>

namespace demo {

// The word the program hashes.
extern const std::u16string kWord;

// SHAKE256 of the UTF-8 bytes of tx, 1024 bits, as upper-case hexadecimal.
std::u16string hash(const std::u16string &tx);

// The program: writes hashFn(kWord) and a line end to out, then reads one
// line from in and discards it (end of input ends the wait at once). An
// exception is reported on out as its class name, ": " and its message, and
// the wait is skipped. Returns the exit status, 0 on both paths.
int Run(std::istream &in, std::ostream &out,
        const std::function<std::u16string(const std::u16string &)> &hashFn = hash);

}  // namespace demo

#endif
