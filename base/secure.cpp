#include "base/secure.h"

#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define ZC_HAVE_MEMCHECK_H 1
#endif
#endif

namespace zc {

void ct_declassify(const void *p, std::size_t n) noexcept {
#ifdef ZC_HAVE_MEMCHECK_H
  // A client request: a few instructions that only Valgrind acts on.
  (void)VALGRIND_MAKE_MEM_DEFINED(p, n);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace zc
