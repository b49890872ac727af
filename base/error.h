/* Error codes and their messages.
 *
 * Every operation of the toolkit returns a signed 32-bit code: 0 on success,
 * a negative value on failure. Codes are grouped by hundreds, one group per
 * unit; inside every group the last two digits 01, 02 and 03 mean a NULL
 * pointer argument, a failed allocation and a file that fails to open.
 */
#ifndef ZC_BASE_ERROR_H
#define ZC_BASE_ERROR_H

#include <stdint.h>

#include "base/error_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the buffer ErrorMessage fills. */
#define ERROR_MESSAGE_SIZE 2000

/* Writes exactly ERROR_MESSAGE_SIZE bytes into `message`: "error : " and the
 * code's text, or "unknown error!" alone for a code without a text, followed
 * by zero bytes. The caller supplies at least 2000 writable bytes. */
void ErrorMessage(int32_t error, char *message);

#ifdef __cplusplus
}
#endif

#endif
