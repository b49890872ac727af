# An independent model of the two hybrid encryption units, for the tests.
#
# Plain integers for the curve arithmetic (twisted Edwards curves with
# a = -1), python3-cryptography for AES-CBC and AES-CMAC, hashlib for the
# hashes. Nothing here comes from the C++ code: the tests run our units and
# this model on the same inputs and compare, in both directions.
#
# The tests paste this file in front of a short driver program.

import hashlib
from cryptography.hazmat.primitives import cmac, padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


class Curve:
    """-x^2 + y^2 = 1 + d x^2 y^2 over GF(p), p = 5 mod 8, cofactor 8."""

    def __init__(self, p, d, l, by, bx_odd, nbytes):
        self.p, self.d, self.l, self.nbytes = p, d % p, l, nbytes
        self.sign_bit = 8 * nbytes - 1
        x = self.recover_x(by, bx_odd)
        assert x is not None
        self.B = (x, by % p)
        assert self.on_curve(self.B)

    def sqrt(self, u):
        p = self.p
        x = pow(u, (p + 3) // 8, p)
        if (x * x - u) % p != 0:
            x = x * pow(2, (p - 1) // 4, p) % p
        return x if (x * x - u) % p == 0 else None

    def recover_x(self, y, x_odd):
        p = self.p
        x = self.sqrt((y * y - 1) * pow(self.d * y * y + 1, p - 2, p) % p)
        if x is None or (x == 0 and x_odd):
            return None
        return x if x & 1 == x_odd else (p - x) % p

    def on_curve(self, P):
        x, y = P
        p = self.p
        return (-x * x + y * y - 1 - self.d * x * x * y * y) % p == 0

    def add(self, P, Q):
        (x1, y1), (x2, y2) = P, Q
        p, d = self.p, self.d
        t = d * x1 * x2 * y1 * y2 % p
        x3 = (x1 * y2 + y1 * x2) * pow(1 + t, p - 2, p) % p
        y3 = (y1 * y2 + x1 * x2) * pow(1 - t, p - 2, p) % p
        return (x3, y3)

    def mul(self, k, P):
        """[k]P by double-and-add in extended coordinates (X, Y, Z, T) with
        the unified formulas for a = -1, one inversion at the end."""
        p, d2 = self.p, 2 * self.d
        def padd(P1, P2):
            X1, Y1, Z1, T1 = P1
            X2, Y2, Z2, T2 = P2
            A = (Y1 - X1) * (Y2 - X2) % p
            B = (Y1 + X1) * (Y2 + X2) % p
            C = T1 * d2 * T2 % p
            D = 2 * Z1 * Z2 % p
            E, F, G, H = B - A, D - C, D + C, B + A
            return (E * F % p, G * H % p, F * G % p, E * H % p)
        R, Q = (0, 1, 1, 0), (P[0], P[1], 1, P[0] * P[1] % p)
        while k > 0:
            if k & 1:
                R = padd(R, Q)
            Q = padd(Q, Q)
            k >>= 1
        zi = pow(R[2], p - 2, p)
        return (R[0] * zi % p, R[1] * zi % p)

    def encode(self, P):
        x, y = P
        return (y | (x & 1) << self.sign_bit).to_bytes(self.nbytes, 'little')

    def decode(self, b):
        """The point of a little-endian encoding, or None."""
        v = int.from_bytes(b, 'little')
        y, x_odd = v & ((1 << self.sign_bit) - 1), v >> self.sign_bit
        if y >= self.p:
            return None
        x = self.recover_x(y, x_odd)
        return None if x is None else (x, y)

    def torsion_point(self, order):
        """A point of the given order (1, 2, 4 or 8): [l]P for points P until
        one has at least that order, then doubled down to it."""
        y = 2
        while True:
            y += 1
            P = self.decode(y.to_bytes(self.nbytes, 'little'))
            if P is None:
                continue
            T = self.mul(self.l, P)
            o = next(n for n in (1, 2, 4, 8) if self.mul(n, T) == (0, 1))
            if o >= order:
                return self.mul(o // order, T)


def pairswap(b):
    """The pair-swapped byte order: each 32-bit word as b1 b0 b3 b2."""
    out = bytearray(len(b))
    for i in range(0, len(b), 2):
        out[i], out[i + 1] = b[i + 1], b[i]
    return bytes(out)


P25519 = 2**255 - 19
ED25519 = Curve(P25519, -121665 * pow(121666, P25519 - 2, P25519),
                2**252 + 27742317777372353535851937790883648493,
                4 * pow(5, P25519 - 2, P25519), 0, 32)

P511 = 2**511 - 187
A511 = 530438
E511187 = Curve(P511, (2 - A511) * pow(A511 + 2, P511 - 2, P511),
                int('10000000' + '00000000' * 7 +
                    '17B5FEFF30C7F5677AB2AEEBD13779A2AC125042A6AA10BFA54C15BAB76BAF1B', 16),
                2 * pow(3, P511 - 2, P511), 1, 64)


def scalar_25519(k):
    h = bytearray(hashlib.sha512(k).digest()[:32])
    h[0] &= 248
    h[31] &= 127
    h[31] |= 64
    return int.from_bytes(h, 'little')


def scalar_511187(k):
    h = hashlib.shake_256(k).digest(128)
    v = int.from_bytes(h[:64], 'little')
    return (v & ((1 << 510) - 8)) | (1 << 510)


class Unit:
    def __init__(self, curve, scalar, kdf, key_bytes):
        self.curve, self.scalar, self.kdf, self.key_bytes = curve, scalar, kdf, key_bytes
        self.P = curve.nbytes

    def public_key(self, k):
        return pairswap(self.curve.encode(self.curve.mul(self.scalar(k), self.curve.B)))

    def keys(self, k, peer_public):
        """kenc, kmac from private key k and the peer's public key, or None
        when the peer's key is not a point of the prime-order subgroup."""
        c = self.curve
        A = c.decode(pairswap(peer_public))
        if A is None or A == (0, 1) or c.mul(c.l, A) != (0, 1):
            return None
        h = self.kdf(pairswap(c.encode(c.mul(self.scalar(k), A))))
        return h[:self.key_bytes], h[self.key_bytes:2 * self.key_bytes]

    def encrypt(self, recipient_public, message, ephemeral_k):
        kenc, kmac = self.keys(ephemeral_k, recipient_public)
        p = padding.PKCS7(128).padder()
        e = Cipher(algorithms.AES(kenc), modes.CBC(bytes(16))).encryptor()
        body = e.update(p.update(message) + p.finalize()) + e.finalize()
        t = cmac.CMAC(algorithms.AES(kmac))
        t.update(body)
        return self.public_key(ephemeral_k) + body + t.finalize()

    def decrypt(self, k, blob):
        """The plaintext, or None when the blob does not authenticate."""
        P = self.P
        keys = self.keys(k, blob[:P])
        if keys is None:
            return None
        kenc, kmac = keys
        body, tag = blob[P:-16], blob[-16:]
        t = cmac.CMAC(algorithms.AES(kmac))
        t.update(body)
        try:
            t.verify(tag)
        except Exception:
            return None
        d = Cipher(algorithms.AES(kenc), modes.CBC(bytes(16))).decryptor()
        u = padding.PKCS7(128).unpadder()
        return u.update(d.update(body) + d.finalize()) + u.finalize()


HYBRID25519 = Unit(ED25519, scalar_25519, lambda b: hashlib.sha256(b).digest(), 16)
HYBRID511187 = Unit(E511187, scalar_511187, lambda b: hashlib.sha3_512(b).digest(), 32)
