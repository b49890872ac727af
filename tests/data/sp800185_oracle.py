# A plain Python model of the Keccak sponge and of cSHAKE, KMAC and
# TupleHash (SP 800-185), for the tests to compare against. Slow but short:
# it shares nothing with the code under test. The tests that load it check
# sponge() against hashlib's SHA-3 and SHAKE, and the SP 800-185 functions
# against the NIST sample values.
RC = [0x0000000000000001, 0x0000000000008082, 0x800000000000808A, 0x8000000080008000,
      0x000000000000808B, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
      0x000000000000008A, 0x0000000000000088, 0x0000000080008009, 0x000000008000000A,
      0x000000008000808B, 0x800000000000008B, 0x8000000000008089, 0x8000000000008003,
      0x8000000000008002, 0x8000000000000080, 0x000000000000800A, 0x800000008000000A,
      0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008]
MASK = (1 << 64) - 1


def rol(x, n):
    return ((x << n) | (x >> (64 - n))) & MASK if n else x


def keccak_f(a):
    for rc in RC:
        c = [a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20] for x in range(5)]
        d = [c[(x - 1) % 5] ^ rol(c[(x + 1) % 5], 1) for x in range(5)]
        a = [a[i] ^ d[i % 5] for i in range(25)]
        b = [0] * 25
        x, y, cur = 1, 0, a[1]
        for t in range(24):
            x, y = y, (2 * x + 3 * y) % 5
            nxt = a[x + 5 * y]
            b[x + 5 * y] = rol(cur, ((t + 1) * (t + 2) // 2) % 64)
            cur = nxt
        b[0] = a[0]
        a = [b[i] ^ (~b[(i % 5 + 1) % 5 + 5 * (i // 5)] & b[(i % 5 + 2) % 5 + 5 * (i // 5)]) for i in range(25)]
        a[0] ^= rc
    return a


def sponge(rate, msg, suffix, n):
    m = bytearray(msg) + bytes([suffix])
    m += bytes(-len(m) % rate)
    m[-1] |= 0x80
    a = [0] * 25
    for o in range(0, len(m), rate):
        for i in range(rate // 8):
            a[i] ^= int.from_bytes(m[o + 8 * i:o + 8 * i + 8], 'little')
        a = keccak_f(a)
    out = b''
    while len(out) < n:
        out += b''.join(v.to_bytes(8, 'little') for v in a)[:rate]
        if len(out) < n:
            a = keccak_f(a)
    return out[:n]


def left_encode(x):
    n = max(1, (x.bit_length() + 7) // 8)
    return bytes([n]) + x.to_bytes(n, 'big')


def right_encode(x):
    n = max(1, (x.bit_length() + 7) // 8)
    return x.to_bytes(n, 'big') + bytes([n])


def encode_string(s):
    return left_encode(8 * len(s)) + s


def bytepad(x, w):
    z = left_encode(w) + x
    return z + bytes(-len(z) % w)


def cshake(capacity, x, bits, n, s):
    w = 200 - capacity // 8
    return sponge(w, bytepad(encode_string(n) + encode_string(s), w) + x, 0x04, bits // 8)


def kmac(capacity, key, x, bits, s):
    w = 200 - capacity // 8
    return cshake(capacity, bytepad(encode_string(key), w) + x + right_encode(bits), bits, b'KMAC', s)


def tuplehash(capacity, xs, bits, s):
    z = b''.join(encode_string(x) for x in xs)
    return cshake(capacity, z + right_encode(bits), bits, b'TupleHash', s)
