// The base64 target built for the base64url alphabet.
#define ZF_URL 1
#include "fuzz_base64.cpp"
