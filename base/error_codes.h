/* Named constants for every error code of the toolkit, made from the one
 * list in base/error_codes.def (which also gives ErrorMessage its texts).
 * Usable from C and C++: each name is an enumerator of type int. */
#ifndef ZC_BASE_ERROR_CODES_H
#define ZC_BASE_ERROR_CODES_H

#define ZC_OK 0

enum zc_error_code {
#define ZC_ERROR(name, code, text) name = (code),
#define ZC_CODE(name, code) name = (code),
#include "base/error_codes.def"
#undef ZC_ERROR
#undef ZC_CODE
};

#endif
