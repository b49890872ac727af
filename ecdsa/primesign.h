/* primesign: ECDSA on the NIST prime curves P-256, P-384 and P-521.
 *
 * Three layers, each with one function per curve (suffix p256/p384/p521 or
 * P256/P384/P521) and W = 8, 12 or 17 words, L = 32, 48 or 66 bytes:
 *
 *  - Numbers and field arithmetic: a number is an array of W unsigned
 *    32-bit words, least significant first, no length, no sign. Modular
 *    operations named Mod_ work modulo the field prime p, those named Modn_
 *    modulo the group order n; results may share storage with an operand.
 *  - Points: affine points are two rows of W words (x, y), Jacobian points
 *    three rows (X, Y, Z) standing for (X/Z^2, Y/Z^3); the point at infinity
 *    is written (1, 1, 0). Mult_Point_ and Twin_Mult_Point_ run in time that
 *    depends on their scalars: use them on public scalars only. Key
 *    generation and signing below never call them.
 *  - ECDSA: the coordinate layer (CurveP256_GenerateKeys, ...) works on two
 *    rows of L little-endian bytes; the octet-string layer (ECDSA_CurveP256_
 *    ...) on big-endian strings: points, public keys and signatures are
 *    0x04 || X || Y (resp. 0x04 || r || s) of 1 + 2L bytes, private keys L
 *    bytes, compressed points 0x02/0x03 (parity of Y) || X with X least
 *    significant byte first. Messages of any length are hashed last byte
 *    first (SHA-256, SHA-384, SHA-512 for the three curves) and the digest
 *    is read as a big-endian number.
 *
 * Codes (ErrorMessage gives the texts): 0 success; -901 a NULL pointer;
 * -911 a - b with a < b; -914/-915 an operand above the modulus in a modular
 * addition/subtraction; -916 inversion of 0; -917 making the point at
 * infinity affine (also: verification reaching it); -918 a scalar of p or
 * more; -919 reducing a number that is too long; -921 a public key not on
 * the curve or with a coordinate of p or more; -922 n·Q not the point at
 * infinity (cannot occur on these curves of prime order); -923 r not in
 * [1, n-1]; -924 s not in [1, n-1]; -925 a signature that does not verify;
 * -926 a self-test mismatch; -927 a malformed octet string or compressed
 * point; -11 a reduction modulo n of a number of 2W + 2 words or more; -12
 * the random device failed.
 *
 * Secrets (private keys, nonces, their inverses and every scratch value
 * derived from them) are handled in constant time and wiped before return
 * by key generation and signing. The word-level field, order and point
 * functions exported below (Mod_*, Modn_*, the point functions) run in
 * variable time: they serve public values, and the signing path does not
 * call them.
 */
#ifndef ZC_ECDSA_PRIMESIGN_H
#define ZC_ECDSA_PRIMESIGN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Curve constants (little-endian words) ------------------------------
 * p, p with a zero top word, n, n with a zero top word, the Barrett
 * constant floor(2^(64W) / n), b (a is -3), 1, 2 and the base point G. */

extern const uint32_t Modulo_Field_8_p256[8], Modulo_Field_9_p256[9];
extern const uint32_t G_Order_8_p256[8], G_Order_9_p256[9];
extern const uint32_t mu_p256[9], b_p256[8], one_p256[8], two_p256[8];
extern const uint32_t Base_Point_G_p256[2][8];

extern const uint32_t Modulo_Field_12_p384[12], Modulo_Field_13_p384[13];
extern const uint32_t G_Order_12_p384[12], G_Order_13_p384[13];
extern const uint32_t mu_p384[13], b_p384[12], one_p384[12], two_p384[12];
extern const uint32_t Base_Point_G_p384[2][12];

extern const uint32_t Modulo_Field_17_p521[17], Modulo_Field_18_p521[18];
extern const uint32_t G_Order_17_p521[17], G_Order_18_p521[18];
extern const uint32_t mu_p521[18], b_p521[17], one_p521[17], two_p521[17];
extern const uint32_t Base_Point_G_p521[2][17];

/* ---- Word-array helpers ---------------------------------------------------
 * Sizes are in words unless the name says bytes. */

/* Little-endian bytes to words: ceil(len_b / 4) words, the last one
 * zero-extended. Returns 0. */
int32_t UChartoUInt32(const uint8_t *b, uint32_t *a, uint32_t len_b);
/* Words to little-endian bytes; byte k of a word is written only when the
 * word is at least 256^k (a zero word writes nothing), so callers pass a
 * zeroed destination. Returns 0. */
int32_t UInt32toUChar(const uint32_t *a, uint8_t *b, uint32_t len_a);
int32_t Testbit_UInt(const uint32_t *a, uint32_t pos);        /* 1 or 0 */
void Setbit_UInt(uint32_t *a, uint32_t bit, uint32_t pos);     /* bit 1 sets, else clears */
int32_t Numberbits_UInt(const uint32_t *a, uint32_t size);     /* bit length, 0 for zero */
void Rightshiftonebit_UInt(uint32_t *a, uint32_t size);        /* a := a / 2 */
int32_t Memset_UInt(uint32_t *a, uint32_t size);               /* zeroes; returns 0 */
void Copy_UInt(const uint32_t *a, uint32_t *b, uint32_t size); /* b := a (source first) */
int32_t Equalzero_UInt(const uint32_t *a, uint32_t size);      /* 1 when zero (also size 0) */
int32_t Equalone_UInt(const uint32_t *a, uint32_t size);       /* 1 when a = 1 */
/* 1, -1 or 0 as a > b, a < b, a = b (0 also for size 0); the UChar form on
 * little-endian byte strings of `size` bytes. */
int32_t Comparison_UInt(const uint32_t *a, const uint32_t *b, uint32_t size);
int32_t Comparison_UChar(const uint8_t *a, const uint8_t *b, uint32_t size);
/* res[0..size] := a + b: size + 1 words, the carry in the last. */
void Add_UInt(const uint32_t *a, const uint32_t *b, uint32_t *res, uint32_t size);
/* res := a - b; -911 (res untouched) when a < b. */
int32_t Subtraction_UInt(const uint32_t *a, const uint32_t *b, uint32_t *res, uint32_t size);
/* p1:p0 := x * y (high word first). */
void Mult_p_UInt(uint32_t *p1, uint32_t *p0, uint32_t x, uint32_t y);
/* res[0 .. 2 size) := a * b. res may overlap a or b when size <= 68. */
void Mult_UInt(const uint32_t *a, const uint32_t *b, uint32_t *res, uint32_t size);

/* ---- Modular arithmetic ---------------------------------------------------
 * Add and Subtraction accept operands up to the modulus (an operand equal
 * to it acts as 0; (m, m) adds to m) and refuse larger ones with -914 and
 * -915. Mod_ reduces `size` words modulo p: -919 above 2W words (above
 * 1042 bits for P-521). Modn_ reduces modulo n by Barrett reduction: -11
 * for 2W + 2 significant words or more. Mult reduces the 2W-word product
 * (on P-521 a product above 1042 bits gives -919). Sqrt gives a^((p+1)/4),
 * a square root of a when a is a square, with no test. Inv gives a^-1 for
 * a not 0 mod m and -916 otherwise; a value of m or more is reduced first. */

#define ZC_PRIMESIGN_MODULAR(suffix, W)                                          \
  int32_t Mod_Add_##suffix(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]);         \
  int32_t Modn_Add_##suffix(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]);        \
  int32_t Mod_Subtraction_##suffix(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]); \
  int32_t Modn_Subtraction_##suffix(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]);\
  int32_t Mod_##suffix(const uint32_t *a, uint32_t res[W], uint32_t size);                     \
  int32_t Modn_##suffix(const uint32_t *a, uint32_t res[W], uint32_t size);                    \
  int32_t Mod_Mult_##suffix(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]);        \
  int32_t Modn_Mult_##suffix(const uint32_t a[W], const uint32_t b[W], uint32_t res[W]);       \
  int32_t Mod_Sqrt_##suffix(const uint32_t a[W], uint32_t res[W]);                             \
  int32_t Mod_Inv_##suffix(const uint32_t a[W], uint32_t res[W]);                              \
  int32_t Modn_Inv_##suffix(const uint32_t a[W], uint32_t res[W]);

ZC_PRIMESIGN_MODULAR(p256, 8)
ZC_PRIMESIGN_MODULAR(p384, 12)
ZC_PRIMESIGN_MODULAR(p521, 17)

/* ---- Points ---------------------------------------------------------------
 * The three helpers below take a Jacobian point as 3 * size contiguous
 * words. In the curve functions R may be the same storage as S or T,
 * except in Mult_Point_ and Twin_Mult_Point_. */

int32_t Memset_Projective_Point_UInt(uint32_t *R, uint32_t size); /* returns 0 */
void Copy_Projective_Point_UInt(const uint32_t *S, uint32_t *R, uint32_t size);
int32_t Equalzero_Projective_Point_UInt(const uint32_t *R, uint32_t size); /* 1 for (0, 0, 0) */

/* Is_On_Curve_Point_: 1 when y^2 = x^3 - 3x + b, else 0.
 * Projectify_Point_: R := (x, y, 1).
 * Affinify_Point_: R := (X/Z^2, Y/Z^3); -917 when Z = 0.
 * Double_Point_: R := 2S.
 * Add_Point_: R := S + T for S != +-T, neither at infinity; (0, 0, 0) when
 *   S = T (a doubling is needed), (1, 1, 0) when S = -T.
 * Full_Add_Point_, Full_Subtraction_Point_: R := S + T, S - T for all points.
 * Mult_Point_: R := d·S by a signed binary method (variable time, public
 *   scalars only); -918 when d >= p; S is made affine (Z = 1) in place.
 * Twin_Mult_Point_: R := d0·S + d1·T in one joint pass (variable time,
 *   public scalars only); -918 when d0 or d1 >= p.
 * Errors of the field operations are passed on. */
#define ZC_PRIMESIGN_POINTS(suffix, W)                                                                    \
  int32_t Is_On_Curve_Point_##suffix(const uint32_t S[2][W]);                                              \
  void Projectify_Point_##suffix(const uint32_t S[2][W], uint32_t R[3][W]);                                \
  int32_t Affinify_Point_##suffix(const uint32_t S[3][W], uint32_t R[2][W]);                               \
  int32_t Double_Point_##suffix(const uint32_t S[3][W], uint32_t R[3][W]);                                 \
  int32_t Add_Point_##suffix(const uint32_t S[3][W], const uint32_t T[3][W], uint32_t R[3][W]);            \
  int32_t Full_Add_Point_##suffix(const uint32_t S[3][W], const uint32_t T[3][W], uint32_t R[3][W]);       \
  int32_t Full_Subtraction_Point_##suffix(const uint32_t S[3][W], const uint32_t T[3][W], uint32_t R[3][W]);\
  int32_t Mult_Point_##suffix(const uint32_t d[W], uint32_t S[3][W], uint32_t R[3][W]);                    \
  int32_t Twin_Mult_Point_##suffix(const uint32_t d0[W], const uint32_t S[3][W], const uint32_t d1[W],     \
                                   const uint32_t T[3][W], uint32_t R[3][W]);

ZC_PRIMESIGN_POINTS(p256, 8)
ZC_PRIMESIGN_POINTS(p384, 12)
ZC_PRIMESIGN_POINTS(p521, 17)

/* The threshold F(t) of the twin multiplication's joint recoding. */
int32_t Auxilliary_Function(int32_t t);

/* ---- ECDSA, coordinate layer ------------------------------------------------
 * Little-endian rows of L bytes; the output rows are cleared before they
 * are written. GenerateKeys draws private keys by rejection below n (P-256
 * from /dev/urandom, P-384 and P-521 from /dev/random); Signature draws its
 * nonces from /dev/random and does not range-check the private key (it is
 * used modulo n). Verification checks in this order: NULL pointers (-901),
 * public key coordinates below p and on the curve (-921), r (-923), s
 * (-924), then the signature equation (-917, -925). */
#define ZC_PRIMESIGN_COORDINATES(CURVE, L)                                                               \
  int32_t Curve##CURVE##_GenerateKeys(uint8_t publicKey[2][L], uint8_t privateKey[L]);                   \
  int32_t Curve##CURVE##_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,                  \
                                   const uint8_t privateKey[L], uint8_t signature[2][L]);                \
  int32_t Curve##CURVE##_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,               \
                                      const uint8_t publicKey[2][L], const uint8_t signature[2][L]);

ZC_PRIMESIGN_COORDINATES(P256, 32)
ZC_PRIMESIGN_COORDINATES(P384, 48)
ZC_PRIMESIGN_COORDINATES(P521, 66)

/* ---- ECDSA, octet-string layer -------------------------------------------
 * GenerateKeys: publicKey 1 + 2L bytes, privateKey L bytes big-endian.
 * Signature: privateKey L bytes big-endian, signature 0x04 || r || s.
 * Verification: 0 for a valid signature; -927 when publicKey or signature
 *   does not start with 0x04 (before the message is looked at), then the
 *   codes of the coordinate layer.
 * PointToOctetString: coordinate array to 0x04 || X || Y; returns 0.
 * OctetStringToPoint: the reverse; -927 (nothing written) without 0x04.
 * CompressToOctetString: 0x02/0x03 || X (little-endian) to 0x04 || X || Y;
 *   -927 (nothing written) for another first byte, for X >= p, or when X
 *   is not the x-coordinate of a curve point.
 * OctetStringToCompress: 0x04 || X || Y to 0x02 | (Y & 1) || X; -927
 *   without 0x04.
 * On any error the outputs are not written. */
#define ZC_PRIMESIGN_OCTETS(CURVE, L)                                                                     \
  int32_t ECDSA_Curve##CURVE##_GenerateKeys(uint8_t publicKey[1 + 2 * L], uint8_t privateKey[L]);         \
  int32_t ECDSA_Curve##CURVE##_Signature(const uint8_t *inputBuffer, uint32_t inputSizeBytes,             \
                                         const uint8_t privateKey[L], uint8_t signature[1 + 2 * L]);      \
  int32_t ECDSA_Curve##CURVE##_Verification(const uint8_t *inputBuffer, uint32_t inputSizeBytes,          \
                                            const uint8_t publicKey[1 + 2 * L],                           \
                                            const uint8_t signature[1 + 2 * L]);                          \
  int32_t ECDSA_Curve##CURVE##_PointToOctetString(const uint8_t point[2][L], uint8_t result[1 + 2 * L]);  \
  int32_t ECDSA_Curve##CURVE##_OctetStringToPoint(const uint8_t octetstring[1 + 2 * L], uint8_t point[2][L]); \
  int32_t ECDSA_Curve##CURVE##_CompressToOctetString(const uint8_t compress[1 + L],                       \
                                                     uint8_t octetstring[1 + 2 * L]);                     \
  int32_t ECDSA_Curve##CURVE##_OctetStringToCompress(const uint8_t octetstring[1 + 2 * L],                \
                                                     uint8_t compress[1 + L]);

ZC_PRIMESIGN_OCTETS(P256, 32)
ZC_PRIMESIGN_OCTETS(P384, 48)
ZC_PRIMESIGN_OCTETS(P521, 66)

/* ---- Self-tests -------------------------------------------------------------
 * Test_EC_Functions_: S + T, S - T, 2S, d·S and d·S + e·T of published
 * points against their expected values. Test_ECDSA_: the signing equation
 * with a fixed nonce against a published signature, through the point
 * functions above and through the constant-time signing path. Each returns
 * 0, -926 at the first mismatch, or the error of a failing step. */
int32_t Test_EC_Functions_p256(void);
int32_t Test_EC_Functions_p384(void);
int32_t Test_EC_Functions_p521(void);
int32_t Test_ECDSA_p256(void);
int32_t Test_ECDSA_p384(void);
int32_t Test_ECDSA_p521(void);

#ifdef __cplusplus
}
#endif

#endif
