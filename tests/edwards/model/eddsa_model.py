"""Plain-integer model of the two EdDSA schemes of the edwards units.

Affine Edwards formulas on Python integers and hashlib's SHAKE, written
apart from the C++ code so that the tests can compare keys, signatures,
encodings and table entries with something that shares no code with it.

    ed448_public(k) / ed448_sign(k, msg) / ed448_verify(pk, msg, sig)
    e511_public(k)  / e511_sign(k, msg)  / e511_verify(pk, msg, sig)

Run as a program it checks the Ed448 half against the published RFC 8032
vectors and exits non-zero on a mismatch.
"""
import hashlib
import sys


class Curve:
    """a*x^2 + y^2 = 1 + d*x^2*y^2 over GF(p), base point B of prime order l."""

    def __init__(self, p, a, d, l, cofactor, base):
        self.p, self.a, self.d, self.l, self.cofactor = p, a % p, d % p, l, cofactor
        self.B = base

    def on_curve(self, P):
        x, y = P
        p = self.p
        return (self.a * x * x + y * y - 1 - self.d * x * x * y * y) % p == 0

    def add(self, P, Q):
        (x1, y1), (x2, y2) = P, Q
        p = self.p
        t = self.d * x1 * x2 * y1 * y2 % p
        x3 = (x1 * y2 + y1 * x2) * pow(1 + t, -1, p) % p
        y3 = (y1 * y2 - self.a * x1 * x2) * pow(1 - t, -1, p) % p
        return (x3, y3)

    def neg(self, P):
        return ((-P[0]) % self.p, P[1])

    def mul(self, k, P):
        R = (0, 1)
        while k:
            if k & 1:
                R = self.add(R, P)
            P = self.add(P, P)
            k >>= 1
        return R

    def sqrt(self, v):
        """A square root of v mod p, or None."""
        p = self.p
        if p % 4 == 3:
            x = pow(v, (p + 1) // 4, p)
        else:  # p = 5 mod 8
            x = pow(v, (p + 3) // 8, p)
            if x * x % p != v % p:
                x = x * pow(2, (p - 1) // 4, p) % p
        return x if x * x % p == v % p else None

    def recover_x(self, y, sign):
        """x with the given least significant bit such that (x, y) is on the
        curve, or None."""
        p = self.p
        u = (y * y - 1) % p
        v = (self.d * y * y - self.a) % p
        x = self.sqrt(u * pow(v, -1, p) % p) if v else None
        if x is None:
            return None
        if (x & 1) != sign:
            x = (p - x) % p
        return x


# ---- edwards448 -------------------------------------------------------------

P448 = 2**448 - 2**224 - 1
L448 = 2**446 - 13818066809895115352007386748515426880336692474882178609894547503885
_B448 = (
    224580040295924300187604334099896036246789641632564134246125461686950415467406032909029192869357953282578032075146446173674602635247710,
    298819210078481492676017930443930673437544040154080242095928241372331506189835876003536878655418784733982303233503462500531545062832660,
)
ED448 = Curve(P448, 1, -39081, L448, 4, _B448)
DOM4 = b"SigEd448" + bytes([0, 0])


def _shake256(data, n):
    return hashlib.shake_256(data).digest(n)


def ed448_encode(P):
    x, y = P
    return (y | ((x & 1) << 455)).to_bytes(57, "little")


def ed448_decode(b):
    """RFC 8032 strict decoding: None for any invalid string."""
    v = int.from_bytes(b, "little")
    y = v & ((1 << 455) - 1)
    sign = v >> 455
    if y >= P448:
        return None
    x = ED448.recover_x(y, sign)
    if x is None or (x == 0 and sign == 1):
        return None
    return (x, y)


def ed448_expand(k):
    h = _shake256(k, 114)
    s = int.from_bytes(h[:57], "little")
    s &= (1 << 447) - 4  # clear bits 0, 1 and 447 and up
    s |= 1 << 447
    return s, h[57:]


def ed448_public(k):
    s, _ = ed448_expand(k)
    return ed448_encode(ED448.mul(s, ED448.B))


def ed448_sign(k, msg):
    s, prefix = ed448_expand(k)
    A = ed448_encode(ED448.mul(s, ED448.B))
    r = int.from_bytes(_shake256(DOM4 + prefix + msg, 114), "little") % L448
    R = ed448_encode(ED448.mul(r, ED448.B))
    h = int.from_bytes(_shake256(DOM4 + R + A + msg, 114), "little") % L448
    S = (r + h * s) % L448
    return R + S.to_bytes(57, "little")


def ed448_verify(pk, msg, sig):
    A = ed448_decode(pk)
    R = ed448_decode(sig[:57])
    S = int.from_bytes(sig[57:], "little")
    if A is None or R is None or S >= L448:
        return False
    h = int.from_bytes(_shake256(DOM4 + sig[:57] + pk + msg, 114), "little") % L448
    c = ED448
    left = c.mul(4 * S, c.B)
    right = c.mul(4, c.add(R, c.mul(h, A)))
    return left == right


# ---- the curve over 2^511 - 187 ----------------------------------------------

P511 = 2**511 - 187
L511 = int(
    "1000000000000000000000000000000000000000000000000000000000000000"
    "17B5FEFF30C7F5677AB2AEEBD13779A2AC125042A6AA10BFA54C15BAB76BAF1B", 16)
_D511 = (2 - 530438) * pow(530438 + 2, -1, P511) % P511
_Y511 = 2 * pow(3, -1, P511) % P511
E511 = Curve(P511, -1, _D511, L511, 8, (0, _Y511))
E511.B = (E511.recover_x(_Y511, 1), _Y511)


def pairswap_bytes(words):
    """32-bit words, least significant first, each written as bytes
    b1 b0 b3 b2 (b3 the most significant byte of the word)."""
    out = bytearray()
    for w in words:
        out += bytes([(w >> 8) & 255, w & 255, (w >> 24) & 255, (w >> 16) & 255])
    return bytes(out)


def pairswap_int(b):
    """The integer whose words pairswap_bytes would write as b."""
    v = 0
    for i in range(len(b) // 4):
        c = b[4 * i:4 * i + 4]
        w = (c[2] << 24) | (c[3] << 16) | (c[0] << 8) | c[1]
        v |= w << (32 * i)
    return v


def int_to_pairswap(v, nwords):
    return pairswap_bytes([(v >> (32 * i)) & 0xFFFFFFFF for i in range(nwords)])


def e511_encode(P):
    x, y = P
    return int_to_pairswap(y | ((x & 1) << 511), 16)


def e511_decode(b):
    v = pairswap_int(b)
    y = v & ((1 << 511) - 1)
    sign = v >> 511
    if y >= P511:
        return None
    x = E511.recover_x(y, sign)
    return None if x is None else (x, y)


def e511_expand(k):
    h = hashlib.shake_256(k).digest(128)
    a = int.from_bytes(h[:64], "little")
    a &= (1 << 510) - 8  # clear bits 0, 1, 2, 510 and 511
    a |= 1 << 510
    return a, h[64:]


def e511_public(k):
    a, _ = e511_expand(k)
    return e511_encode(E511.mul(a, E511.B))


def e511_sign(k, msg):
    a, prefix = e511_expand(k)
    A = e511_encode(E511.mul(a, E511.B))
    r = pairswap_int(hashlib.shake_256(prefix + msg).digest(128)) % L511
    R = e511_encode(E511.mul(r, E511.B))
    h = pairswap_int(hashlib.shake_128(R + A + msg).digest(128)) % L511
    S = (r + h * a) % L511
    return int_to_pairswap(S, 16) + R


def e511_verify(pk, msg, sig):
    A = e511_decode(pk)
    R = e511_decode(sig[64:])
    S = pairswap_int(sig[:64])
    if A is None or R is None or S >= L511:
        return False
    h = pairswap_int(hashlib.shake_128(sig[64:] + pk + msg).digest(128)) % L511
    c = E511
    left = c.mul(8 * S, c.B)
    right = c.mul(8, c.add(R, c.mul(h, A)))
    return left == right


def base_table(curve, groups):
    """Entry 8*k + m is (m + 1) * 256^k * B, affine."""
    out = []
    G = curve.B
    for _ in range(groups):
        P = G
        for m in range(8):
            out.append(P)
            P = curve.add(P, G)
        for _ in range(8):
            G = curve.add(G, G)
    return out


# RFC 8032 section 7.4, the vectors without context: (secret, public, message, signature).
RFC8032_ED448 = [
    ("6c82a562cb808d10d632be89c8513ebf6c929f34ddfa8c9f63c9960ef6e348a3528c8a3fcc2f044e39a3fc5b94492f8f032e7549a20098f95b",
     "5fd7449b59b461fd2ce787ec616ad46a1da1342485a70e1f8a0ea75d80e96778edf124769b46c7061bd6783df1e50f6cd1fa1abeafe8256180",
     "",
     "533a37f6bbe457251f023c0d88f976ae2dfb504a843e34d2074fd823d41a591f2b233f034f628281f2fd7a22ddd47d7828c59bd0a21bfd39"
     "80ff0d2028d4b18a9df63e006c5d1c2d345b925d8dc00b4104852db99ac5c7cdda8530a113a0f4dbb61149f05a7363268c71d95808ff2e652600"),
    ("c4eab05d357007c632f3dbb48489924d552b08fe0c353a0d4a1f00acda2c463afbea67c5e8d2877c5e3bc397a659949ef8021e954e0a12274e",
     "43ba28f430cdff456ae531545f7ecd0ac834a55d9358c0372bfa0c6c6798c0866aea01eb00742802b8438ea4cb82169c235160627b4c3a9480",
     "03",
     "26b8f91727bd62897af15e41eb43c377efb9c610d48f2335cb0bd0087810f4352541b143c4b981b7e18f62de8ccdf633fc1bf037ab7cd779"
     "805e0dbcc0aae1cbcee1afb2e027df36bc04dcecbf154336c19f0af7e0a6472905e799f1953d2a0ff3348ab21aa4adafd1d234441cf807c03a00"),
    ("cd23d24f714274e744343237b93290f511f6425f98e64459ff203e8985083ffdf60500553abc0e05cd02184bdb89c4ccd67e187951267eb328",
     "dcea9e78f35a1bf3499a831b10b86c90aac01cd84b67a0109b55a36e9328b1e365fce161d71ce7131a543ea4cb5f7e9f1d8b00696447001400",
     "0c3e544074ec63b0265e0c",
     "1f0a8888ce25e8d458a21130879b840a9089d999aaba039eaf3e3afa090a09d389dba82c4ff2ae8ac5cdfb7c55e94d5d961a29fe0109941e00"
     "b8dbdeea6d3b051068df7254c0cdc129cbe62db2dc957dbb47b51fd3f213fb8698f064774250a5028961c9bf8ffd973fe5d5c206492b140e00"),
]


def selftest():
    ok = ED448.on_curve(ED448.B) and E511.on_curve(E511.B)
    ok = ok and ED448.mul(L448, ED448.B) == (0, 1) and E511.mul(L511, E511.B) == (0, 1)
    for sk, pk, msg, sig in RFC8032_ED448:
        k, m = bytes.fromhex(sk), bytes.fromhex(msg)
        ok = ok and ed448_public(k).hex() == pk
        ok = ok and ed448_sign(k, m).hex() == sig
        ok = ok and ed448_verify(bytes.fromhex(pk), m, bytes.fromhex(sig))
        ok = ok and not ed448_verify(bytes.fromhex(pk), m + b"x", bytes.fromhex(sig))
    return ok


if __name__ == "__main__":
    if not selftest():
        print("model self-test FAILED")
        sys.exit(1)
    print("model self-test ok")
