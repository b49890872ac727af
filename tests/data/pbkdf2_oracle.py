# Plain Python models of the two PBKDF2 functions, for the tests to compare
# against: PBKDF2 with the HMAC construction over SHAKE128 (which hashlib's
# pbkdf2_hmac does not offer), and the older PBKDF2 of the toolkit with its
# keyed SHA-512 step. Both are written from their definitions and share
# nothing with the code under test.
import hashlib


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def shake_hmac(key, msg, L):
    # Block of 168 bytes (the SHAKE128 rate); every output L bytes; a key
    # longer than the block is replaced by the first min(L, 168) bytes of
    # SHAKE128(key).
    B = 168
    if len(key) > B:
        key = hashlib.shake_128(key).digest(min(L, B))
    k0 = key.ljust(B, b'\0')
    inner = hashlib.shake_128(xor(k0, b'\x36' * B) + msg).digest(L)
    return hashlib.shake_128(xor(k0, b'\x5c' * B) + inner).digest(L)


def pbkdf2(prf, hlen, password, salt, count, out_bytes):
    # RFC 8018 section 5.2; a count of 0 acts as 1.
    out = b''
    i = 1
    while len(out) < out_bytes:
        u = prf(password, salt + i.to_bytes(4, 'big'))
        t = u
        for _ in range(count - 1):
            u = prf(password, u)
            t = xor(t, u)
        out += t
        i += 1
    return out[:out_bytes]


def pbkdf2_shake(password, salt, count, hash_bits, out_bytes):
    L = hash_bits // 8
    return pbkdf2(lambda k, m: shake_hmac(k, m, L), L, password, salt, count, out_bytes)


def keyed_sha512(passphrase, key):
    # The older construction's step: a 64-byte pad, the running value as the
    # key, the passphrase as the message.
    inner = hashlib.sha512(xor(key, b'\x36' * 64) + passphrase).digest()
    return hashlib.sha512(xor(key, b'\x5c' * 64) + inner).digest()


def pbkdf2_old(passphrase, salt60, count, out_bits):
    assert len(salt60) == 60
    out = b''
    for i in range(1, -(-out_bits // 512) + 1):
        k = salt60 + i.to_bytes(4, 'little')
        t = bytes(64)
        for _ in range(count):
            k = keyed_sha512(passphrase, k)
            t = xor(t, k)
        out += t
    return out[:out_bits // 8]
