"""The back end's secrets at rest as a test sees them: texts sealed with libsodium secretbox
(nonce first) under the data directory's "claim-code.key", and keyed BLAKE2b digests under keys
derived from it (context "narvodig"). Through ctypes, with the library the back end uses."""
import ctypes
import ctypes.util
import os

_lib = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
assert _lib.sodium_init() >= 0

NONCE = 24
MAC = 16
PURCHASE_TOKEN = 1
ORDER_ID = 2


def key(data_dir):
    with open(os.path.join(data_dir, "claim-code.key"), "rb") as f:
        return f.read()


def open_sealed(data_dir, sealed):
    """The text sealed in `sealed`, or None when it does not open."""
    sealed = bytes(sealed)
    if len(sealed) < NONCE + MAC:
        return None
    out = ctypes.create_string_buffer(len(sealed) - NONCE - MAC)
    body = sealed[NONCE:]
    if _lib.crypto_secretbox_open_easy(out, body, ctypes.c_ulonglong(len(body)), sealed[:NONCE],
                                       key(data_dir)) != 0:
        return None
    return out.raw.decode()


def seal(data_dir, text):
    data = text.encode()
    nonce = os.urandom(NONCE)
    out = ctypes.create_string_buffer(len(data) + MAC)
    _lib.crypto_secretbox_easy(out, data, ctypes.c_ulonglong(len(data)), nonce, key(data_dir))
    return nonce + out.raw


def digest(data_dir, kind, text):
    subkey = ctypes.create_string_buffer(32)
    _lib.crypto_kdf_derive_from_key(subkey, ctypes.c_size_t(32), ctypes.c_uint64(kind), b"narvodig",
                                    key(data_dir))
    data = text.encode()
    out = ctypes.create_string_buffer(32)
    _lib.crypto_generichash(out, ctypes.c_size_t(32), data, ctypes.c_ulonglong(len(data)), subkey.raw,
                            ctypes.c_size_t(32))
    return out.raw
