/* modulock: RSA key generation, encryption and signatures.
 *
 * Sizes: modulusSizeBits is 1024, 2048, 3072 or 4096 and k = modulusSizeBits/8
 * is the modulus length in bytes; any other size gives -300.
 *
 * Byte orders: every integer crosses this interface as a fixed-length byte
 * string, least significant byte first, zero-filled at the high end: the
 * modulus n and the private exponent d take k bytes, the public exponent e 32
 * bytes, the primes p and q and the CRT values dP, dQ and qInv k/2 bytes, a
 * ciphertext or signature k bytes. A message buffer is the PKCS #1 octet
 * string written least significant byte first: buffer byte 0 is the string's
 * last octet. The OAEP label is a NUL-terminated byte string taken in its own
 * order.
 *
 * Keys: the modulus must be full length (its top byte, byte k-1, non-zero),
 * else -300. Private operations use n and d alone (no CRT) and run in
 * constant time whatever CT says; for public operations CT selects the
 * constant-time exponentiation instead of the faster variable-time one. A
 * ciphertext at or above n is refused with -314, a signature with -316,
 * before any exponentiation.
 *
 * Results: 0 on success, a negative code otherwise (base/error_codes.h):
 * -301 a NULL pointer, -300 a bad size or short modulus, -314 a failed
 * decryption (one code for every cause: never report which to an untrusted
 * party), -316 a signature that does not verify, -326/-327 a message too long,
 * -107 SHA-1 where it is refused, -315 a PSS salt too long, -302/-12 a
 * failed random draw, -1 a prime search that gave up, -10 no inverse.
 */
#ifndef ZC_RSA_MODULOCK_H
#define ZC_RSA_MODULOCK_H

#include <stdbool.h>
#include <stdint.h>

#include "arith/limbmath.h"
#include "base/error_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Hash selector of the schemes and of MGF1. Any value above SHA_512 is read
 * as SHA_512. */
#ifdef __cplusplus
enum hashfunction : uint32_t { SHA_1 = 0, SHA_256 = 1, SHA_384 = 2, SHA_512 = 3 };
#else
enum hashfunction { SHA_1 = 0, SHA_256 = 1, SHA_384 = 2, SHA_512 = 3 };
#endif
typedef enum hashfunction hashfunction;

/* ---- Probable primes ----------------------------------------------------- */

/* Miller-Rabin rounds for a modulus size: 5 for 1024 and 2048, else 4. */
int32_t NbIterationsRabinMillerpq_rsa(uint32_t modulusSizeBits);

/* Sets bits 0 .. nbbitsmax-2 of a from the parity of nbbitsmax-1 bytes of
 * /dev/urandom and sets bit nbbitsmax-1 (a random integer of exactly
 * nbbitsmax bits when the higher bits are zero); grows a's length to
 * ceil(nbbitsmax/32) words. Bits beyond the record's capacity are dropped;
 * nbbitsmax 0 changes nothing. Returns 0, -302 or -12. */
int32_t GenerateIntegerFixedLength_rsa(intbase32 *a, uint32_t nbbitsmax);

/* A random odd public exponent with 2^16 < e < 2^256 from /dev/random; e
 * must be zero on entry. Returns 0 or -12. */
int32_t Generatione_rsa(intbase32 *e);

/* Trial division of x by the first min(B, 99999) primes: 1 when no factor is
 * found, 0 when one is or x is even. */
int32_t TrialDivision_rsa(intbase32 x, uint32_t B);

/* Miller-Rabin with nbiterations random bases: 1 probable prime, 0
 * composite, negative on error. w below 5 or even is decided exactly. */
int32_t MillerRabin_rsa(intbase32 w, uint32_t nbiterations);

/* Trial division by the first 99,999 primes, then Miller-Rabin; the size is
 * not used. */
int32_t IsPseudoPrime_rsa(intbase32 w, uint32_t nbiterations, uint32_t modulusSizeBits);

/* A prime candidate of exactly nb_bits bits from /dev/random: odd, the two
 * top bits set; p.length is nb_bits/32 + 1. Returns 0 or -12. */
int32_t RandomBits_rsa(uint32_t nb_bits, intbase32 *p);

/* A probable prime of k bits with gcd(p - 1, e) = 1; -1 after 5k failed
 * candidates. */
int32_t GenerationRandomProbablePrime_rsa(uint32_t k, intbase32 *p, intbase32 e);

/* The pair p, q of modulusSizeBits/2 bits each with |p - q| above the size's
 * bound; -300 for another size. */
int32_t GenerationRandomProbablePrimepq_rsa(uint32_t modulusSizeBits, intbase32 *p, intbase32 *q, intbase32 e);

/* ---- Key generation --------------------------------------------------------
 * Outputs: modulus n and privateExponent d k bytes, publicExponent e 32 bytes,
 * prime1 p, prime2 q, dp, dq and qinv k/2 bytes. */

/* Random prime e (2^16 < e < 2^256), n and d. */
int32_t RSA_GenerateKeys(uint32_t modulusSizeBits, uint8_t *modulus, uint8_t *publicExponent,
                         uint8_t *privateExponent);
/* e = 65537 and the full private key. */
int32_t RSA_GenerateKeysX509(uint32_t modulusSizeBits, uint8_t *modulus, uint8_t *publicExponent,
                             uint8_t *privateExponent, uint8_t *prime1, uint8_t *prime2, uint8_t *dp, uint8_t *dq,
                             uint8_t *qinv);
int32_t ComputeKeysProbablePrimes_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d);
int32_t ComputeKeysProbablePrimesX509_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d, uint8_t *p,
                                          uint8_t *q, uint8_t *dp, uint8_t *dq, uint8_t *invq);
/* The same from provable primes (Maurer's construction); -10 when e is not
 * prime to (p - 1)(q - 1). */
int32_t ComputeKeysProvablePrimes_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d);
int32_t ComputeKeysProvablePrimesX509_rsa(uint32_t modulusSizeBits, uint8_t *n, uint8_t *e, uint8_t *d, uint8_t *p,
                                          uint8_t *q, uint8_t *dp, uint8_t *dq, uint8_t *invq);
/* A provable prime of exactly k bits with its two top bits set. */
int32_t GenerationRandomProvablePrime_rsa(uint32_t k, intbase32 *p);
int32_t GenerationRandomProvablePrimepq_rsa(uint32_t modulusSizeBits, intbase32 *p, intbase32 *q);

/* ---- Byte order, MGF1 and the primitives ----------------------------------- */

/* Digit i of M := m[i] for i < len_m; M.length grows to len_m (a larger length
 * stays). Cells beyond the record's capacity are not written. */
void Convertchartointbase8_rsa(const uint8_t *m, intbase8 *M, uint32_t len_m);
/* m[i] := digit i for i < M.length, then m[M.length] := 0 (M.length + 1
 * bytes). */
void Convertintbase8tochar_rsa(intbase8 M, uint8_t *m);

/* MGF1 of RFC 8017 on the seed a (digit a.length-1 is its first octet): b
 * := the first `length` octets of the mask, b.length := length. Returns 0, or
 * -307 when the mask would not fit the record (length above 1100). */
int32_t MGF_rsa(intbase8 a, uint32_t length, intbase8 *b, hashfunction hshfnc);

/* result := value^exponent mod n. The private forms (Decryption, Signature)
 * run in constant time in the exponent and the value whatever their name;
 * the CT public forms in constant time too. Returns 0, -8 (n zero) or the
 * integer library's code for a modulus it refuses. */
int32_t Encryption_rsa(intbase32 n, intbase32 e, intbase32 m, intbase32 *c);
int32_t EncryptionCT_rsa(intbase32 n, intbase32 e, intbase32 m, intbase32 *c);
int32_t Decryption_rsa(intbase32 n, intbase32 d, intbase32 c, intbase32 *m);
int32_t DecryptionCT_rsa(intbase32 n, intbase32 d, intbase32 c, intbase32 *m);
int32_t Signature_rsa(intbase32 n, intbase32 d, intbase32 m, intbase32 *s);
int32_t SignatureCT_rsa(intbase32 n, intbase32 d, intbase32 m, intbase32 *s);
int32_t VerificationSign_rsa(intbase32 n, intbase32 e, intbase32 s, intbase32 *m);
int32_t VerificationSignCT_rsa(intbase32 n, intbase32 e, intbase32 s, intbase32 *m);

/* ---- Encryption ------------------------------------------------------------ */

/* PKCS #1 v1.5: at most k-11 message bytes (-326); ciphertext k bytes. */
int32_t RSA_v1_5encryption(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *outputBuffer,
                           const uint8_t *modulus, const uint8_t *publicExponent, uint32_t modulusSizeBits, bool CT);
/* Writes k + 1 bytes: the message, zeros up to index k-1 and a zero at index
 * k; the message length is not reported. All zeros on failure (-314). */
int32_t RSA_v1_5decryption(const uint8_t *inputBuffer, uint8_t *outputBuffer, const uint8_t *modulus,
                           const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT);
/* OAEP with MGF1: at most k-2hLen-2 message bytes (-327); SHA_1 refused
 * (-107). */
int32_t RSA_OAEPencryption(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *labelBuffer,
                           uint8_t *outputBuffer, const uint8_t *modulus, const uint8_t *publicExponent,
                           uint32_t modulusSizeBits, bool CT, hashfunction hshfct);
/* Writes the mLen message bytes and a zero at index mLen (size the buffer at
 * k-2hLen-1 bytes); on failure (-314) a single zero byte. */
int32_t RSA_OAEPdecryption(const uint8_t *inputBuffer, const uint8_t *labelBuffer, uint8_t *outputBuffer,
                           const uint8_t *modulus, const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT,
                           hashfunction hshfct);

/* Encodings behind them (EM as an integer; modulusSizeBits one of the four
 * sizes, else -300). */
int32_t v1_5padding_rsa(const uint8_t *message, uint32_t messageLength, intbase32 *v1_5mess,
                        uint32_t modulusSizeBits);
int32_t v1_5depadding_rsa(intbase32 v1_5mess, uint8_t *message, uint32_t modulusSizeBits);
int32_t OAEPpadding_rsa(const uint8_t *message, uint32_t messageLength, intbase32 *oaepmess, const uint8_t *label,
                        uint32_t modulusSizeBits, hashfunction hshfct);
int32_t OAEPdepadding_rsa(intbase32 oaepmess, uint8_t *message, const uint8_t *label, uint32_t modulusSizeBits,
                          hashfunction hshfct);

/* ---- Signatures -------------------------------------------------------------
 * Messages of any length. PSS uses emBits = bitlen(n) - 1 and the caller's
 * sLen in both directions. */

int32_t RSA_v1_5Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *signature,
                          const uint8_t *modulus, const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT,
                          hashfunction hshfct);
int32_t RSA_v1_5Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *signature,
                             const uint8_t *modulus, const uint8_t *publicExponent, uint32_t modulusSizeBits, bool CT,
                             hashfunction hshfct);
int32_t RSA_PSSSignature(const uint8_t *inputBuffer, uint32_t inputSizeBytes, uint8_t *signature,
                         const uint8_t *modulus, const uint8_t *privateExponent, uint32_t modulusSizeBits, bool CT,
                         hashfunction hshfct, uint32_t sLen);
int32_t RSA_PSSVerification(const uint8_t *inputBuffer, uint32_t inputSizeBytes, const uint8_t *signature,
                            const uint8_t *modulus, const uint8_t *publicExponent, uint32_t modulusSizeBits, bool CT,
                            hashfunction hshfct, uint32_t sLen);

/* Encodings behind them: emLen k (v1.5, at most 512 and room for the digest,
 * else -300); emBits for PSS (emLen = ceil(emBits/8) at most 512, else -300). */
int32_t v1_5Signaturepadding_rsa(const uint8_t *message, uint32_t messageLength, uint32_t emLen, intbase32 *EM,
                                 hashfunction hshfct);
int32_t PSSpadding_rsa(const uint8_t *message, uint32_t messageLength, uint32_t emBits, intbase32 *EM,
                       hashfunction hshfct, uint32_t sLen);
int32_t PSSdepadding_rsa(const uint8_t *message, uint32_t messageLength, intbase32 EM, uint32_t emBits,
                         hashfunction hshfct, uint32_t sLen);

#ifdef __cplusplus
}
#endif

#endif
