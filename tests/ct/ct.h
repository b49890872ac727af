// Constant-time checks under Valgrind's memcheck.
//
// A ct program marks its secret inputs with ZC_CT_SECRET: memcheck then
// treats those bytes, and every value computed from them, as undefined, and
// reports each conditional jump, conditional move into a branch, or memory
// address that depends on them. The harness (run_ct.sh, registered by
// zc_ct_test) fails the test on any such report inside our code, so a
// branch or a table index on a secret is caught where it is written, not
// guessed from timings.
//
// ZC_CT_PUBLIC marks bytes defined again: a result the caller is allowed to
// branch on (a verdict, an output that is public by design). Outside
// Valgrind both are no-ops, so a ct program also runs as a plain program.
#ifndef ZC_TESTS_CT_H
#define ZC_TESTS_CT_H

#if defined(__has_include)
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define ZC_CT_HAVE_MEMCHECK 1
#endif
#endif

#ifdef ZC_CT_HAVE_MEMCHECK
#define ZC_CT_SECRET(ptr, len) ((void)VALGRIND_MAKE_MEM_UNDEFINED((ptr), (len)))
#define ZC_CT_PUBLIC(ptr, len) ((void)VALGRIND_MAKE_MEM_DEFINED((ptr), (len)))
// True when the program runs under Valgrind.
#define ZC_CT_UNDER_VALGRIND() (RUNNING_ON_VALGRIND != 0)
#else
#define ZC_CT_SECRET(ptr, len) ((void)(ptr), (void)(len))
#define ZC_CT_PUBLIC(ptr, len) ((void)(ptr), (void)(len))
#define ZC_CT_UNDER_VALGRIND() 0
#endif

#endif
