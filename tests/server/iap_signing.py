"""Receipts as the client's local store signs them: Ed25519 over the purchase data, with
libsodium through ctypes (the same library the client and the back end use)."""
import base64
import ctypes
import ctypes.util
import json
import os

# The development signing key of config/development.json.
DEVELOPMENT_SEED = bytes.fromhex("28a178fb3124935b1af9379517f78dbead1cf1dd145b7b8afeca5be65f542cf3")

_lib = ctypes.CDLL(ctypes.util.find_library("sodium") or "libsodium.so.23")
assert _lib.sodium_init() >= 0


def secret_key(seed):
    pk = ctypes.create_string_buffer(32)
    sk = ctypes.create_string_buffer(64)
    _lib.crypto_sign_seed_keypair(pk, sk, seed)
    return sk.raw


def sign(data, seed=DEVELOPMENT_SEED):
    sig = ctypes.create_string_buffer(64)
    _lib.crypto_sign_detached(sig, None, data, ctypes.c_ulonglong(len(data)), secret_key(seed))
    return base64.b64encode(sig.raw).decode()


def purchase_body(product_id, token=None, order_id=None, seed=DEVELOPMENT_SEED, signed_product=None):
    """A validation body for `product_id`; `signed_product` puts another product in the signed
    data (a body that does not match its receipt)."""
    token = token or os.urandom(32).hex()
    order_id = order_id or "GPA.1234-5678-9012-3456"
    data = json.dumps({"orderId": order_id, "packageName": "id.narvo.slot",
                       "productId": signed_product or product_id, "purchaseTime": 1767225600000,
                       "purchaseState": 0, "purchaseToken": token, "developerPayload": "",
                       "autoRenewing": False, "acknowledged": False}).encode()
    return {"store": "google", "productId": product_id, "orderId": order_id, "purchaseToken": token,
            "purchaseData": data.decode(), "signature": sign(data, seed)}
