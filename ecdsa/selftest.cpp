// Built-in self-tests: the point functions on fixed points and scalars
// against their sums and multiples, and the signing equation with a fixed
// nonce against known signatures.
//
// Point vectors: per curve two points S and T on the curve and two scalars
// d and e below n, fixed test inputs; every expected result (S + T, S - T,
// 2S, dS, dS + eT) was computed independently with Python integers.
// Signature vectors: the "sample" examples of RFC 6979 with SHA-256, SHA-384
// and SHA-512 (appendix A.2.5 to A.2.7). The digest, the nonce (by the RFC's
// deterministic procedure from the private key and the digest), r and s
// were all recomputed independently with Python and agree.
#include <cstring>

#include "base/error_codes.h"
#include "ecdsa/curves.h"
#include "ecdsa/primesign.h"
#include "ecdsa/scheme.h"

namespace zc::ecdsa {

namespace {

// One set of test inputs and expected results per curve, each number a big-endian hex string. A
// point is given as its affine pair {x, y}. d and e are the scalars for dS and for the two-scalar
// product dS + eT.
struct PointVectors {
  const char *S[2], *T[2], *d, *e, *SpT[2], *SmT[2], *Double_S[2], *dS[2], *dSpeT[2];
};

// One fixed signing case, all big-endian hex: the digest, private key d, nonce k, and the expected
// r and s. Each is widened or cut to the curve's L bytes by le_bytes, and the digest to the hash's
// digest size.
struct SignatureVectors {
  const char *hash, *privateKey, *k, *r, *s;
};

// The P-256 vectors: every string is 64 digits, so it fills all 32 bytes exactly.
constexpr PointVectors kPoints256 = {
    {"de2444bebc8d36e682edd27e0f271508617519b3221a8fa0b77cab3989da97c9",
     "c093ae7ff36e5380fc01a5aad1e66659702de80f53cec576b6350b243042a256"},
    {"55a8b00f8da1d44e62f6b3b25316212e39540dc861c89575bb8cf92e35e0986b",
     "5421c3209c2d6c704835d82ac4c3dd90f61a8a52598b9e7ab656e9d8c8b24316"},
    "c51e4753afdec1e6b6c6a5b992f43f8dd0c7a8933072708b6522468b2ffb06fd",
    "d37f628ece72a462f0145cbefe3f0b355ee8332d37acdd83a358016aea029db7",
    {"72b13dd4354b6b81745195e98cc5ba6970349191ac476bd4553cf35a545a067e",
     "8d585cbb2e1327d75241a8a122d7620dc33b13315aa5c9d46d013011744ac264"},
    {"c09ce680b251bb1d2aad1dbf6129deab837419f8f1c73ea13e7dc64ad6be6021",
     "1a815bf700bd88336b2f9bad4edab1723414a022fdf6c3f4ce30675fb1975ef3"},
    {"7669e6901606ee3ba1a8eef1e0024c33df6c22f3b17481b82a860ffcdb6127b0",
     "fa878162187a54f6c39f6ee0072f33de389ef3eecd03023de10ca2c1db61d0c7"},
    {"51d08d5f2d4278882946d88d83c97d11e62becc3cfc18bedacc89ba34eeca03f",
     "75ee68eb8bf626aa5b673ab51f6e744e06f8fcf8a6c0cf3035beca956a7b41d5"},
    {"d867b4679221009234939221b8046245efcf58413daacbeff857b8588341f6b8",
     "f2504055c03cede12d22720dad69c745106b6607ec7e50dd35d54bd80f615275"},
};

constexpr PointVectors kPoints384 = {
    {"fba203b81bbd23f2b3be971cc23997e1ae4d89e69cb6f92385dda82768ada415ebab4167459da98e62b1332d1e73cb0e",
     "5ffedbaefdeba603e7923e06cdb5d0c65b22301429293376d5c6944e3fa6259f162b4788de6987fd59aed5e4b5285e45"},
    {"aacc05202e7fda6fc73d82f0a66220527da8117ee8f8330ead7d20ee6f255f582d8bd38c5a7f2b40bcdb68ba13d81051",
     "84009a263fefba7c2c57cffa5db3634d286131afc0fca8d25afa22a7b5dce0d9470da89233cee178592f49b6fecb5092"},
    "a4ebcae5a665983493ab3e626085a24c104311a761b5a8fdac052ed1f111a5c44f76f45659d2d111a61b5fdd97583480",
    "afcf88119a3a76c87acbd6008e1349b29f4ba9aa0e12ce89bcfcae2180b38d81ab8cf15095301a182afbc6893e75385d",
    {"12dc5ce7acdfc5844d939f40b4df012e68f865b89c3213ba97090a247a2fc009075cf471cd2e85c489979b65ee0b5eed",
     "167312e58fe0c0afa248f2854e3cddcb557f983b3189b67f21eee01341e7e9fe67f6ee81b36988efa406945c8804a4b0"},
    {"6afdaf8da8b11c984cf177e551cee542cda4ac2f25cd522d0cd710f88059c6565aef78f6b5ed6cc05a6666def2a2fb59",
     "7bed0e158ae8cc70e847a60347ca1548c348decc6309f48b59bd5afc9a9b804e7f7876178cb5a7eb4f6940a9c73e8e5e"},
    {"2a2111b1e0aa8b2fc5a1975516bc4d58017ff96b25e1bdff3c229d5fac3bacc319dcbec29f9478f42dee597b4641504c",
     "fa2e3d9dc84db8954ce8085ef28d7184fddfd1344b4d4797343af9b5f9d837520b450f726443e4114bd4e5bdb2f65ddd"},
    {"e4f77e7ffeb7f0958910e3a680d677a477191df166160ff7ef6bb5261f791aa7b45e3e653d151b95dad3d93ca0290ef2",
     "ac7dee41d8c5f4a7d5836960a773cfc1376289d3373f8cf7417b0c6207ac32e913856612fc9ff2e357eb2ee05cf9667f"},
    {"917ea28bcd641741ae5d18c2f1bd917ba68d34f0f0577387dc81260462aea60e2417b8bdc5d954fc729d211db23a02dc",
     "1a29f7ce6d074654d77b40888c73e92546c8f16a5ff6bcbd307f758d4aee684beff26f6742f597e2585c86da908f7186"},
};

// The P-521 strings differ in length, and some have an odd digit count. That works because
// le_bytes reads from the last digit upward and leaves the missing high bytes zero.
constexpr PointVectors kPoints521 = {
    {"01d5c693f66c08ed03ad0f031f937443458f601fd098d3d0227b4bf62873af50740b0bb84aa157fc847bcf8dc16a8b2b8bfd8e2d0a7d39af"
     "04b089930ef6dad5c1b4",
     "0144b7770963c63a39248865ff36b074151eac33549b224af5c8664c54012b818ed037b2b7c1a63ac89ebaa11e07db89fcee5b556e49764e"
     "e3fa66ea7ae61ac01823"},
    {"00f411f2ac2eb971a267b80297ba67c322dba4bb21cec8b70073bf88fc1ca5fde3ba09e5df6d39acb2c0762c03d7bc224a3e197feaf760d6"
     "324006fe3be9a548c7d5",
     "01fdf842769c707c93c630df6d02eff399a06f1b36fb9684f0b373ed064889629abb92b1ae328fdb45534268384943f0e9222afe03259b32"
     "274d35d1b9584c65e305"},
    "01eb7f81785c9629f136a7e8f8c674957109735554111a2a866fa5a166699419bfa9936c78b62653964df0d6da940a695c7294d41b2d6600de"
    "6dfcf0edcfc89fdcb1",
    "0137e6b73d38f153c3a7575615812608f2bab3229c92e21c0d1c83cfad9261dbb17bb77a63682000031b9122c2f0cdab2af72314be95258d3d"
    "d37f4cbf4dd4b",
    {"1264ae115ba9cbc2ee56e6f0059e24b52c8046321602c59a339cfb757c89a59c358a9a8e1f86d384b3f3b255ea3f73670c6dc9f45d46b6a1"
     "96dc37bbe0f6b2dd9e9",
     "62a9c72b8f9f88a271690bfa017a6466c31b9cadc2fc544744aeb817072349cfddc5ad0e81b03f1897bd9c8c6efbdf68237dc3bb00445979"
     "fb373b20c9a967ac55"},
    {"1292cb58b1795ba477063fef7cd22e42c20f57ae94ceaad86e0d21ff22918b0dd3b076d63be253de24bc20c6da290fa54d83771a225deecf"
     "9149f79a8e614c3c4cd",
     "1695e3821e72c7cacaadcf62909cd83463a21c6d03393c527c643b36239c46af117ab7c7ad19a4c8cf0ae95ed51729885461aa2ce2700a63"
     "65bca3733d2920b2267"},
    {"12879442f2450c119e7119a5f738be1f1eba9e9d7c6cf41b325d9ce6d643106e9d61124a91a96bcf201305a9dee55fa79136dc700831e54c"
     "3ca4ff2646bd3c36bc6",
     "19864a8b8855c2479cbefe375ae553e2393271ed36fadfc4494fc0583f6bd03598896f39854abeae5f9a6515a021e2c0eef139e71de61014"
     "3f53382f4104dccb543"},
    {"91b15d09d0ca0353f8f96b93cdb13497b0a4bb582ae9ebefa35eee61bf7b7d041b8ec34c6c00c0c0671c4ae063318fb75be87af4fe859608"
     "c95f0ab4774f8c95bb",
     "130f8f8b5e1abb4dd94f6baaf654a2d5810411e77b7423965e0c7fd79ec1ae563c207bd255ee9828eb7a03fed565240d2cc80ddd2cecbb2e"
     "b50f0951f75ad87977f"},
    {"10f95e5f896421894759a24e2c51ef620229f3bf7dffd9d2bed55b5beb52cae47c1a14fb399e7a6811bf5c8dabd8d6344b04507817a1f568"
     "a570f8257d7d61c6195",
     "1863210d9fef7cc36a0d87bcd18678d86116d6fb2f6e1474f08ac6f62817691b58ed849271eda9078b70634e95d09dba4c202b47ef5d188d"
     "f2329bb65421a5e1685"},
};

// The digest is 32 bytes for SHA-256, the other values are L bytes each.
constexpr SignatureVectors kSig256 = {
    "af2bdbe1aa9b6ec1e2ade1d694f41fc71a831d0268e9891562113d8a62add1bf",
    "c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721",
    "a6e3c57dd01abe90086538398355dd4c3b17aa873382b0f24d6129493d8aad60",
    "efd48b2aacb6a8fd1140dd9cd45e81d69d2c877b56aaf991c34d0ea84eaf3716",
    "f7cb1c942d657c41d436c7a1b6e29f65f3e900dbb9aff4064dc4ab2f843acda8",
};

constexpr SignatureVectors kSig384 = {
    "9a9083505bc92276aec4be312696ef7bf3bf603f4bbd381196a029f340585312313bca4a9b5b890efee42c77b1ee25fe",
    "6b9d3dad2e1b8c1c05b19875b6659f4de23c3b667bf297ba9aa47740787137d896d5724e4c70a825f872c9ea60d2edf5",
    "94ed910d1a099dad3254e9242ae85abde4ba15168eaf0ca87a555fd56d10fbca2907e3e83ba95368623b8c4686915cf9",
    "94edbb92a5ecb8aad4736e56c691916b3f88140666ce9fa73d64c4ea95ad133c81a648152e44acf96e36dd1e80fabe46",
    "99ef4aeb15f178cea1fe40db2603138f130e740a19624526203b6351d0a3a94fa329c145786e679e7b82c71a38628ac8",
};

constexpr SignatureVectors kSig521 = {
    "39a5e04aaff7455d9850c605364f514c11324ce64016960d23d5dc57d3ffd8f49a739468ab8049bf18eef820cdb1ad6c9015f838556bc7fa"
    "d4138b23fdf986c7",
    "00fad06daa62ba3b25d2fb40133da757205de67f5bb0018fee8c86e1b68c7e75caa896eb32f1f47c70855836a6d16fcc1466f6d8fbec67db89"
    "ec0c08b0e996b83538",
    "01dae2ea071f8110dc26882d4d5eae0621a3256fc8847fb9022e2b7d28e6f10198b1574fdd03a9053c08a1854a168aa5a57470ec97dd5ce090"
    "124ef52a2f7ecbffd3",
    "00c328fafcbd79dd77850370c46325d987cb525569fb63c5d3bc53950e6d4c5f174e25a1ee9017b5d450606add152b534931d7d4e8455cc91f"
    "9b15bf05ec36e377fa",
    "00617cce7cf5064806c467f678d3b4080d6f1cc50af26ca209417308281b68af282623eaa63e5b5c0723d8b8c37ff0777b1a20f8ccb1dccc43"
    "997f1ee0e44da4a67a",
};

// Big-endian hexadecimal to `len` little-endian bytes.
void le_bytes(const char *hex, std::uint8_t *out, std::size_t len) {
  // The output must start at zero, because each digit is OR-ed into its byte and bytes beyond the
  // string's digits must read as zero.
  std::memset(out, 0, len);
  std::size_t n = std::strlen(hex);
  // Digit 0 is the last character, the low nibble of byte 0. For "1a2": '2' gives out[0] = 0x02,
  // 'a' makes out[0] = 0xa2, and '1' gives out[1] = 0x01. Leading digits past 2·len are dropped.
  for (std::size_t digit = 0; digit < n && digit / 2 < len; ++digit)
    out[digit / 2] |= static_cast<std::uint8_t>(detail::hex_digit(hex[n - 1 - digit]) << (4 * (digit % 2)));
}

// Parses a hex number into W words. It goes through a byte buffer of 4·W bytes, so a longer string
// is cut to its low 4·W bytes.
template <std::size_t W>
void words(const char *hex, Word *out) {
  std::uint8_t b[4 * W];
  le_bytes(hex, b, sizeof b);
  UChartoUInt32(b, out, sizeof b);
}

// The entry points of one curve, for the templates below.
template <class C>
struct Api;

// Maps each curve's suffixed C functions onto uniform member names, so the test templates call
// A::mult and the rest whatever the curve.
#define ZC_API(C, sfx)                                                  \
  template <>                                                           \
  struct Api<C> {                                                       \
    static constexpr auto projectify = Projectify_Point_##sfx;          \
    static constexpr auto affinify = Affinify_Point_##sfx;              \
    static constexpr auto dbl = Double_Point_##sfx;                     \
    static constexpr auto full_add = Full_Add_Point_##sfx;              \
    static constexpr auto full_sub = Full_Subtraction_Point_##sfx;      \
    static constexpr auto mult = Mult_Point_##sfx;                      \
    static constexpr auto twin = Twin_Mult_Point_##sfx;                 \
    static constexpr auto modn = Modn_##sfx;                            \
    static constexpr auto modn_mult = Modn_Mult_##sfx;                  \
    static constexpr auto modn_add = Modn_Add_##sfx;                    \
    static constexpr auto modn_inv = Modn_Inv_##sfx;                    \
    static constexpr auto G = Base_Point_G_##sfx;                       \
  };
// One specialization per curve. A template instantiated for any other curve type finds no Api and
// does not compile.
ZC_API(P256, p256)
ZC_API(P384, p384)
ZC_API(P521, p521)
#undef ZC_API

#define ZC_CHECK(call)        \
  do {                        \
    const int rc_ = (call);   \
    if (rc_ != 0) return rc_; \
  } while (0)

template <class C>
int test_ec_functions(const PointVectors &v) {
  // Every number, coordinate or scalar, takes W words.
  constexpr std::size_t W = C::W;
  using A = Api<C>;
  Word S2[2][W], T2[2][W], d[W], e[W], expect[2][W];
  // S, T and R hold three coordinates each, the form the point functions take; Ra is the
  // two-coordinate result after affinify.
  Word S[3][W], T[3][W], R[3][W], Ra[2][W];
  for (int i = 0; i < 2; ++i) {
    words<W>(v.S[i], S2[i]);
    words<W>(v.T[i], T2[i]);
  }
  words<W>(v.d, d);
  words<W>(v.e, e);
  // The test points enter as affine pairs and are converted once. Every operation below then works
  // on S and T in three-coordinate form.
  A::projectify(S2, S);
  A::projectify(T2, T);

  // Results are compared only after affinify, so the scaling a three-coordinate result carries
  // does not matter. The lambda reads Ra, so it must follow the affinify of the operation it
  // checks.
  auto matches = [&](const char *const hex[2]) {
    words<W>(hex[0], expect[0]);
    words<W>(hex[1], expect[1]);
    return Comparison_UInt(Ra[0], expect[0], W) == 0 && Comparison_UInt(Ra[1], expect[1], W) == 0;
  };
  // ZC_CHECK passes any non-zero code from the function under test straight back to the caller. A
  // wrong value instead gives ZC_ERR_ECDSA_SELF_TEST, so the two kinds of failure stay
  // distinguishable.
  ZC_CHECK(A::full_add(S, T, R));
  ZC_CHECK(A::affinify(R, Ra));
  if (!matches(v.SpT)) return ZC_ERR_ECDSA_SELF_TEST;
  ZC_CHECK(A::full_sub(S, T, R));
  ZC_CHECK(A::affinify(R, Ra));
  if (!matches(v.SmT)) return ZC_ERR_ECDSA_SELF_TEST;
  ZC_CHECK(A::dbl(S, R));
  ZC_CHECK(A::affinify(R, Ra));
  if (!matches(v.Double_S)) return ZC_ERR_ECDSA_SELF_TEST;
  // d is read as a W-word scalar below n; the expected value is d·S.
  ZC_CHECK(A::mult(d, S, R));
  ZC_CHECK(A::affinify(R, Ra));
  if (!matches(v.dS)) return ZC_ERR_ECDSA_SELF_TEST;
  // Both products come from one call, checked against the independently computed dS + eT.
  ZC_CHECK(A::twin(d, S, e, T, R));
  ZC_CHECK(A::affinify(R, Ra));
  if (!matches(v.dSpeT)) return ZC_ERR_ECDSA_SELF_TEST;
  // Reached only when all five results matched.
  return 0;
}

template <class C>
int test_ecdsa(const SignatureVectors &v) {
  // W words per number, L bytes per encoded value and N limbs for the signing path's digest.
  constexpr std::size_t W = C::W, L = C::L, N = C::N;
  using A = Api<C>;
  // 64 bytes holds the longest digest used here, SHA-512's.
  std::uint8_t hashInv[64], privateKey[L], kChar[L], r[L], s[L];
  const std::size_t hash_len = sha2::digest_size(C::kHash);
  le_bytes(v.hash, hashInv, hash_len);
  le_bytes(v.privateKey, privateKey, L);
  le_bytes(v.k, kChar, L);
  le_bytes(v.r, r, L);
  le_bytes(v.s, s, L);

  // Through the word-level functions: e, k·G, r' = x mod n, s' = (e + d r')/k.
  Word e_full[W] = {}, e[W], k[W] = {}, d[W] = {}, rr[W], ss[W], kinv[W];
  // Only hash_len bytes are read into e_full. Its other words stay zero from the initializer, so
  // the digest sits in the low words before reduction.
  UChartoUInt32(hashInv, e_full, static_cast<std::uint32_t>(hash_len));
  // The digest can be as large as or larger than n (a 256-bit digest against the P-256 order), so
  // it is reduced first.
  ZC_CHECK(A::modn(e_full, e, W));
  UChartoUInt32(kChar, k, L);
  Word G[3][W], kG[3][W], kGa[2][W];
  A::projectify(A::G, G);
  ZC_CHECK(A::mult(k, G, kG));
  ZC_CHECK(A::affinify(kG, kGa));
  // r is the affine x of k·G reduced mod n.
  ZC_CHECK(A::modn(kGa[0], rr, W));
  UChartoUInt32(privateKey, d, L);
  // Computes s = k^-1·(e + d·r) mod n in three steps, d·r, then + e, then × k^-1, with ss as both
  // operand and result.
  ZC_CHECK(A::modn_mult(d, rr, ss));
  ZC_CHECK(A::modn_add(e, ss, ss));
  ZC_CHECK(A::modn_inv(k, kinv));
  ZC_CHECK(A::modn_mult(kinv, ss, ss));
  // The buffers start zeroed, so any byte the word conversion does not write compares as zero
  // against the expected value.
  std::uint8_t out[2][L] = {};
  UInt32toUChar(rr, out[0], W);
  UInt32toUChar(ss, out[1], W);
  // Both halves must match before the constant-time path is tried.
  if (Comparison_UChar(out[0], r, L) != 0 || Comparison_UChar(out[1], s, L) != 0) return ZC_ERR_ECDSA_SELF_TEST;

  // Through the constant-time signing path that the signature entry points use.
  std::array<Limb, N> el{};
  // Packs the little-endian digest eight bytes per limb: byte i goes to limb i/8 at bit 8·(i%8),
  // so byte 9 lands in limb 1, bits 8 to 15. N limbs must cover hash_len bytes.
  for (std::size_t i = 0; i < hash_len; ++i) el[i / 8] |= Limb{hashInv[i]} << (8 * (i % 8));
  std::uint8_t sig[2][L];
  // Unlike the rest of this file, sign reports failure with zero. Any zero result counts as a
  // self-test failure.
  if (Scheme<C>::sign(el, privateKey, kChar, sig) == 0) return ZC_ERR_ECDSA_SELF_TEST;
  // The second path must give the same r and s as the word-level one, and both must match the
  // vectors.
  if (Comparison_UChar(sig[0], r, L) != 0 || Comparison_UChar(sig[1], s, L) != 0) return ZC_ERR_ECDSA_SELF_TEST;
  return 0;
}

#undef ZC_CHECK

}  // namespace

}  // namespace zc::ecdsa

using namespace zc::ecdsa;

extern "C" {

// Each entry point binds one curve to its vector set. It returns 0 when every check passes,
// otherwise the failing function's code or ZC_ERR_ECDSA_SELF_TEST.
int32_t Test_EC_Functions_p256(void) { return test_ec_functions<P256>(kPoints256); }
int32_t Test_EC_Functions_p384(void) { return test_ec_functions<P384>(kPoints384); }
int32_t Test_EC_Functions_p521(void) { return test_ec_functions<P521>(kPoints521); }
// These test the signing equation with the fixed nonce for each curve.
int32_t Test_ECDSA_p256(void) { return test_ecdsa<P256>(kSig256); }
int32_t Test_ECDSA_p384(void) { return test_ecdsa<P384>(kSig384); }
int32_t Test_ECDSA_p521(void) { return test_ecdsa<P521>(kSig521); }

}  // extern "C"
