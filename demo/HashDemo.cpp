/*
 * Builds a TSHA3Hash in txof mode with capacity 512 and a 1024-bit output, then hashes the given
 * text with it. Run writes the digest of kWord, then waits for one input line. rtl exceptions from
 * either step are caught and written to the same output stream.
 */
#include "demo/HashDemo.h"

#include "components/HashObj.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Text.h"

#include <istream>
#include <ostream>
#include <string>

namespace demo {

const std::u16string kWord = u"keystone";

std::u16string hash(const std::u16string &tx) {
  zarn::TSHA3Hash sha3;
  // The type first: the output length is checked against it.
  sha3.SetType(zarn::TSHA3Type::txof);
  // Under txof, 1024 only has to be a multiple of 8; it gives 128 digest bytes.
  sha3.SetHashSizeBits(1024);
  sha3.SetVersion(512);
  sha3.SetOutputFormat(zarn::TConvertType::hexa);
  sha3.SetUnicode(zarn::TUnicode::yesUni);
  const std::u16string digest = sha3.Hash(tx);
  // Cuts the text at the first NUL code unit. When there is none, find gives npos and the whole
  // text is kept.
  return digest.substr(0, digest.find(u'\0'));
}

int Run(std::istream &in, std::ostream &out,
        const std::function<std::u16string(const std::u16string &)> &hashFn) {
  try {
    const std::u16string s = hashFn(kWord);
    out << rtl::Utf16ToUtf8(s) << '\n';
    out.flush();
    if (!out) throw rtl::EInOutError(u"I/O error: cannot write to standard output");
    std::string line;
    std::getline(in, line);
    if (in.bad()) throw rtl::EInOutError(u"I/O error: cannot read from standard input");
  } catch (const rtl::Exception &e) {
    out << e.ClassName() << ": " << e.what() << '\n';
    out.flush();
  }
  return 0;
}

}  // namespace demo
