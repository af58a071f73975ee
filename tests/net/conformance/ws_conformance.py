#!/usr/bin/env python3
"""Client conformance run for the project's WebSocket client.

A WebSocket server written for the project from RFC 6455, with cases laid out after the public
case list of the standard client conformance suite: framing of text and binary messages of many
sizes (1), pings and pongs (2), reserved bits (3), reserved opcodes (4), fragmentation (5), UTF-8
handling with fail-fast (6), close handling, codes and payloads (7), limits and performance with
sizes scaled to the client's 1 MiB message limit (9), automatic fragmentation (10) and the
compression cases (12, 13), which need an offer of permessage-deflate that the client never makes.
Octets go out whole, frame by frame or chopped into small writes.

The echo client (tests/net/ws_echo_client.cpp, over the net library) connects to each case in turn
and sends every message back, text as text and binary as binary. For every case the server judges
what came back and how the connection ended and records a verdict:
  OK             the behaviour the RFC asks for
  NON-STRICT     allowed, but not the preferred behaviour (a connection failed late, after the
                 whole invalid message instead of at its first invalid byte; a close without a
                 close frame; the client ending TCP first)
  INFORMATIONAL  cases whose behaviour is only reported
  FAILED         anything else
  UNIMPLEMENTED  compression cases: not negotiated
The run passes when every case is OK except the ones above the 1 MiB limit (the client must close
them with 1009) and the compression cases (not negotiated). The report goes to
<artifacts>/ws_conformance/report.json and report.txt.

usage: ws_conformance.py ECHO_CLIENT ARTIFACT_DIR
"""
import asyncio
import base64
import hashlib
import json
import os
import struct
import sys
import time
from urllib.parse import parse_qs, urlparse

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
OK, NON_STRICT, INFORMATIONAL, FAILED, UNIMPLEMENTED = (
    "OK", "NON-STRICT", "INFORMATIONAL", "FAILED", "UNIMPLEMENTED")
RANK = {OK: 0, NON_STRICT: 1, INFORMATIONAL: 2, FAILED: 3, UNIMPLEMENTED: 4}
TEXT, BINARY, CLOSE, PING, PONG, CONT = 1, 2, 8, 9, 10, 0
LIMIT = 1 << 20
ANSWER_WAIT = 2.0   # how long the client has to answer (echo, pong, fail)
SETTLE = 0.02       # quiet time after the expected answers, to see unexpected ones


def frame(opcode, payload=b"", fin=True, rsv=0):
    """A server frame: never masked."""
    head = bytes([(0x80 if fin else 0) | (rsv << 4) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack("!H", n)
    else:
        head += bytes([127]) + struct.pack("!Q", n)
    return head + payload


def close_payload(code=None, reason=b""):
    return b"" if code is None else struct.pack("!H", code) + reason


def text(s):
    return s.encode("utf-8") if isinstance(s, str) else s


def fragments(opcode, payload, size):
    """A message split into frames of `size` octets (at least one frame)."""
    parts = [payload[i:i + size] for i in range(0, len(payload), size)] or [b""]
    out = []
    for k, part in enumerate(parts):
        out.append(frame(opcode if k == 0 else CONT, part, fin=k == len(parts) - 1))
    return out


class Case:
    """One case. `frames` go out in order (bytes, or ("sleep", s)); `mode` is "whole" (one
    write), "frames" (one write per frame, with a pause) or ("chop", n) (writes of n octets).
    `ok` is the list of answers the RFC asks for: ("message", opcode, payload) and ("pong",
    payload); `non_strict` other allowed lists. `end` is "normal" (the server closes with 1000
    and the client answers), "fail" (the client must fail the connection with one of `codes`),
    or "peer" (the server's close frame is part of `frames`, and the client answers with one of
    `codes`)."""

    def __init__(self, cid, about, frames=(), ok=(), non_strict=(), end="normal", codes=(1000,),
                 mode="whole", informational=False, limit=False, run=None, judge=None,
                 compression=False):
        self.cid, self.about, self.frames, self.mode = cid, about, list(frames), mode
        self.ok, self.non_strict = list(ok), [list(x) for x in non_strict]
        self.end, self.codes = end, tuple(codes)
        self.informational, self.limit, self.run, self.judge = informational, limit, run, judge
        self.compression = compression


# ---- the case list ----------------------------------------------------------------------------

def build_cases():
    cases = []
    add = cases.append

    # 1: framing. Text and binary messages of the sizes around each length form.
    for group, opcode in (("1.1", TEXT), ("1.2", BINARY)):
        sizes = [0, 125, 126, 127, 128, 65535, 65536]
        for k, n in enumerate(sizes, 1):
            payload = (b"*" if opcode == TEXT else b"\xfe") * n
            add(Case("%s.%d" % (group, k), "%s message of %d octets" % (
                "text" if opcode == TEXT else "binary", n),
                [frame(opcode, payload)], ok=[("message", opcode, payload)]))
        payload = (b"*" if opcode == TEXT else b"\xfe") * 65536
        add(Case("%s.8" % group, "message of 65536 octets in writes of 997 octets",
                 [frame(opcode, payload)], ok=[("message", opcode, payload)], mode=("chop", 997)))

    # 2: pings and pongs.
    add(Case("2.1", "ping without payload", [frame(PING)], ok=[("pong", b"")]))
    add(Case("2.2", "ping with a small text payload", [frame(PING, b"Hello, world!")],
             ok=[("pong", b"Hello, world!")]))
    add(Case("2.3", "ping with a small binary payload", [frame(PING, b"\x00\xff\xfe\xfd\xfc\xfb\x00\xff")],
             ok=[("pong", b"\x00\xff\xfe\xfd\xfc\xfb\x00\xff")]))
    add(Case("2.4", "ping with a 125-octet payload", [frame(PING, b"\xfe" * 125)],
             ok=[("pong", b"\xfe" * 125)]))
    add(Case("2.5", "ping with a 126-octet payload (too long for a control frame)",
             [frame(PING, b"\xfe" * 126)], end="fail", codes=(1002,)))
    add(Case("2.6", "ping with a 125-octet payload in writes of 25 octets",
             [frame(PING, b"\xfe" * 125)], ok=[("pong", b"\xfe" * 125)], mode=("chop", 25)))
    add(Case("2.7", "unsolicited pong without payload", [frame(PONG)]))
    add(Case("2.8", "unsolicited pong with payload", [frame(PONG, b"unsolicited pong payload")]))
    add(Case("2.9", "unsolicited pong, then a ping",
             [frame(PONG, b"unsolicited pong payload"), frame(PING, b"ping payload")],
             ok=[("pong", b"ping payload")]))
    pings = [b"payload-%d" % k for k in range(10)]
    # RFC 6455 5.5.3: a pong may answer only the latest of several pings not yet answered.
    judge = lambda events: pongs_answer_pings(events, pings)  # noqa: E731
    add(Case("2.10", "ten pings with payloads", [frame(PING, p) for p in pings], judge=judge))
    add(Case("2.11", "ten pings with payloads, in writes of one octet",
             [frame(PING, p) for p in pings], judge=judge, mode=("chop", 1)))

    # 3: reserved bits.
    hello = b"Hello, world!"
    add(Case("3.1", "text with RSV = 1", [frame(TEXT, hello, rsv=1)], end="fail", codes=(1002,)))
    for cid, rsv, mode in (("3.2", 2, "whole"), ("3.3", 3, "frames"), ("3.4", 4, ("chop", 1))):
        add(Case(cid, "text, then text with RSV = %d, then ping" % rsv,
                 [frame(TEXT, hello), frame(TEXT, hello, rsv=rsv), frame(PING, hello)],
                 ok=[("message", TEXT, hello)], non_strict=[[]], end="fail", codes=(1002,),
                 mode=mode))
    add(Case("3.5", "binary with RSV = 5", [frame(BINARY, b"\x00\xff\xfe\xfd", rsv=5)],
             end="fail", codes=(1002,)))
    add(Case("3.6", "ping with RSV = 6", [frame(PING, hello, rsv=6)], end="fail", codes=(1002,)))
    add(Case("3.7", "close with RSV = 7", [frame(CLOSE, close_payload(1000), rsv=7)],
             end="fail", codes=(1002,)))

    # 4: reserved opcodes, data (3..7) and control (11..15).
    for group, opcodes in (("4.1", (3, 4, 5, 6, 7)), ("4.2", (11, 12, 13, 14, 15))):
        for k, op in enumerate(opcodes, 1):
            if k <= 2:
                add(Case("%s.%d" % (group, k), "frame with the reserved opcode %d" % op,
                         [frame(op, b"reserved payload" if k == 2 else b"")],
                         end="fail", codes=(1002,)))
            else:
                add(Case("%s.%d" % (group, k), "text, reserved opcode %d, ping" % op,
                         [frame(TEXT, hello), frame(op, b"reserved payload" if k != 3 else b""),
                          frame(PING, hello)],
                         ok=[("message", TEXT, hello)], non_strict=[[]], end="fail",
                         codes=(1002,), mode="frames" if k == 5 else "whole"))

    # 5: fragmentation.
    add(Case("5.1", "ping in two fragments",
             [frame(PING, b"fragment1", fin=False), frame(CONT, b"fragment2")], end="fail",
             codes=(1002,)))
    add(Case("5.2", "pong in two fragments",
             [frame(PONG, b"fragment1", fin=False), frame(CONT, b"fragment2")], end="fail",
             codes=(1002,)))
    two = [frame(TEXT, b"fragment1", fin=False), frame(CONT, b"fragment2")]
    for cid, mode in (("5.3", "whole"), ("5.4", "frames"), ("5.5", ("chop", 1))):
        add(Case(cid, "text in two fragments", two, ok=[("message", TEXT, b"fragment1fragment2")],
                 mode=mode))
    with_ping = [frame(TEXT, b"fragment1", fin=False), frame(PING, b"pongme!"),
                 frame(CONT, b"fragment2")]
    for cid, mode in (("5.6", "whole"), ("5.7", "frames"), ("5.8", ("chop", 1))):
        add(Case(cid, "text in two fragments with a ping between them", with_ping,
                 ok=[("pong", b"pongme!"), ("message", TEXT, b"fragment1fragment2")], mode=mode))
    nothing = [frame(CONT, b"fragment1"), frame(TEXT, b"fragment2"), frame(PING)]
    for cid, mode in (("5.9", "whole"), ("5.10", "frames"), ("5.11", ("chop", 1))):
        add(Case(cid, "final continuation with nothing to continue, then text", nothing,
                 end="fail", codes=(1002,), mode=mode))
    nothing = [frame(CONT, b"fragment1", fin=False), frame(TEXT, b"fragment2"), frame(PING)]
    for cid, mode in (("5.12", "whole"), ("5.13", "frames"), ("5.14", ("chop", 1))):
        add(Case(cid, "continuation (not final) with nothing to continue, then text", nothing,
                 end="fail", codes=(1002,), mode=mode))
    add(Case("5.15", "text in two fragments, then a continuation with nothing to continue",
             [frame(TEXT, b"fragment1", fin=False), frame(CONT, b"fragment2"),
              frame(CONT, b"fragment3", fin=False), frame(TEXT, b"fragment4")],
             ok=[("message", TEXT, b"fragment1fragment2")], non_strict=[[]], end="fail",
             codes=(1002,)))
    for cid, fin in (("5.16", False), ("5.17", True)):
        add(Case(cid, "continuation, then a text fragment that cannot start there",
                 [frame(CONT, b"fragment1", fin=fin), frame(TEXT, b"fragment2", fin=False),
                  frame(CONT, b"fragment3")] * 2, end="fail", codes=(1002,)))
    add(Case("5.18", "text fragment followed by a new text message instead of a continuation",
             [frame(TEXT, b"fragment1", fin=False), frame(TEXT, b"fragment2")], end="fail",
             codes=(1002,)))
    five = [frame(TEXT, b"fragment1", fin=False), frame(CONT, b"fragment2", fin=False),
            frame(PING, b"pongme 1!"), ("sleep", 0.2), frame(CONT, b"fragment3", fin=False),
            ("sleep", 0.2), frame(CONT, b"fragment4", fin=False), frame(PING, b"pongme 2!"),
            frame(CONT, b"fragment5")]
    for cid, mode in (("5.19", "whole"), ("5.20", "frames")):
        add(Case(cid, "text in five fragments with pings and pauses between them", five,
                 ok=[("pong", b"pongme 1!"), ("pong", b"pongme 2!"),
                     ("message", TEXT, b"fragment1fragment2fragment3fragment4fragment5")],
                 mode=mode))

    # 6: UTF-8.
    add(Case("6.1.1", "empty text message", [frame(TEXT)], ok=[("message", TEXT, b"")]))
    add(Case("6.1.2", "empty text message in three empty fragments",
             [frame(TEXT, fin=False), frame(CONT, fin=False), frame(CONT)],
             ok=[("message", TEXT, b"")]))
    add(Case("6.1.3", "text in three fragments, the first and last empty",
             [frame(TEXT, fin=False), frame(CONT, b"middle frame payload", fin=False), frame(CONT)],
             ok=[("message", TEXT, b"middle frame payload")]))
    hello_utf8 = text("Hello-\u00b5@\u00df\u00f6\u00e4\u00fc\u00e0\u00e1-UTF-8!!")
    kosme = b"\xce\xba\xe1\xbd\xb9\xcf\x83\xce\xbc\xce\xb5"
    add(Case("6.2.1", "valid UTF-8 text in one fragment", [frame(TEXT, hello_utf8)],
             ok=[("message", TEXT, hello_utf8)]))
    add(Case("6.2.2", "valid UTF-8 text in two fragments split between characters",
             fragments(TEXT, hello_utf8, 7), ok=[("message", TEXT, hello_utf8)]))
    add(Case("6.2.3", "valid UTF-8 text in fragments of one octet",
             fragments(TEXT, hello_utf8, 1), ok=[("message", TEXT, hello_utf8)]))
    add(Case("6.2.4", "kosme in fragments of one octet", fragments(TEXT, kosme, 1),
             ok=[("message", TEXT, kosme)]))
    invalid = kosme + b"\xed\xa0\x80" + b"edited"
    add(Case("6.3.1", "invalid UTF-8 text (a surrogate) in one fragment", [frame(TEXT, invalid)],
             end="fail", codes=(1007,)))
    add(Case("6.3.2", "invalid UTF-8 text in fragments of one octet",
             fragments(TEXT, invalid, 1), end="fail", codes=(1007,)))
    # 6.4: fail fast. The invalid part arrives, then a pause: the client must fail before the rest.
    part1 = kosme
    for cid, part2, as_frames in (("6.4.1", b"\xf4\x90\x80\x80", True),
                                  ("6.4.2", b"\xf4\x90", True),
                                  ("6.4.3", b"\xf4\x90\x80\x80", False),
                                  ("6.4.4", b"\xf4\x90", False)):
        add(Case(cid, "fail fast: the invalid octets %s %s, the rest after a pause" % (
            part2.hex(), "in their own fragment" if as_frames else "in a chop of one frame"),
            run=fail_fast(part1, part2, b"edited", as_frames)))
    valid = [
        ("6.5.1", kosme), ("6.5.2", b"\xce\xba\xe1\xbd\xb9"), ("6.5.3", b"\xce\xba"),
        ("6.5.4", b"\xc2\x80\xdf\xbf"), ("6.5.5", b"\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80"),
    ]
    # 6.6: every prefix of kosme: valid where it ends between characters.
    for k in range(1, len(kosme) + 1):
        prefix = kosme[:k]
        valid_prefix = k in (2, 5, 7, 9, 11)
        cid = "6.6.%d" % k
        if valid_prefix:
            valid.append((cid, prefix))
        else:
            cases.append(Case(cid, "prefix of kosme ending inside a character: %s" % prefix.hex(),
                              [frame(TEXT, prefix)], end="fail", codes=(1007,)))
    valid += [("6.7.1", b"\x00"), ("6.7.2", b"\xc2\x80"), ("6.7.3", b"\xe0\xa0\x80"),
              ("6.7.4", b"\xf0\x90\x80\x80"),
              ("6.9.1", b"\x7f"), ("6.9.2", b"\xdf\xbf"), ("6.9.3", b"\xef\xbf\xbf"),
              ("6.9.4", b"\xf4\x8f\xbf\xbf"),
              ("6.11.1", b"\xed\x9f\xbf"), ("6.11.2", b"\xee\x80\x80"), ("6.11.3", b"\xef\xbf\xbd"),
              ("6.11.4", b"\xf4\x8f\xbf\xbf")]
    nonchars = [0xFFFE, 0xFFFF] + [p for plane in range(1, 17) for p in (plane << 16 | 0xFFFE,
                                                                         plane << 16 | 0xFFFF)]
    for k, cp in enumerate(nonchars, 1):
        valid.append(("6.22.%d" % k, chr(cp).encode("utf-8")))
    valid += [("6.23.1", b"\xef\xbf\xbd"), ("6.23.2", b"\xef\xbf\xbd" * 3),
              ("6.23.3", b"\xe2\x80\x8b"), ("6.23.4", b"\xef\xbb\xbf" + b"BOM"),
              ("6.23.5", b"\xf0\x9f\x98\x80"), ("6.23.6", b"a\xcc\x81"),
              ("6.23.7", text("\u00c5ngstr\u00f6m \u65e5\u672c"))]
    for cid, payload in valid:
        cases.append(Case(cid, "valid UTF-8: %s" % payload.hex(), [frame(TEXT, payload)],
                          ok=[("message", TEXT, payload)]))
    bad = [("6.8.1", b"\xf8\x88\x80\x80\x80"), ("6.8.2", b"\xfc\x84\x80\x80\x80\x80"),
           ("6.10.1", b"\xf7\xbf\xbf\xbf"), ("6.10.2", b"\xfb\xbf\xbf\xbf\xbf"),
           ("6.10.3", b"\xfd\xbf\xbf\xbf\xbf\xbf"), ("6.11.5", b"\xf4\x90\x80\x80")]
    continuation = [b"\x80", b"\xbf", b"\x80\xbf", b"\x80\xbf\x80", b"\x80\xbf\x80\xbf",
                    b"\x80\xbf\x80\xbf\x80", b"\x80\xbf\x80\xbf\x80\xbf",
                    bytes(range(0x80, 0xc0))]
    bad += [("6.12.%d" % k, s) for k, s in enumerate(continuation, 1)]
    lonely = [bytes(x for b in range(0xc0, 0xe0) for x in (b, 0x20)),
              bytes(x for b in range(0xe0, 0xf0) for x in (b, 0x20)),
              bytes(x for b in range(0xf0, 0xf8) for x in (b, 0x20)),
              bytes(x for b in range(0xf8, 0xfc) for x in (b, 0x20)),
              bytes(x for b in range(0xfc, 0xfe) for x in (b, 0x20))]
    bad += [("6.13.%d" % k, s) for k, s in enumerate(lonely, 1)]
    missing = [b"\xc0", b"\xe0\x80", b"\xf0\x80\x80", b"\xf8\x80\x80\x80", b"\xfc\x80\x80\x80\x80",
               b"\xdf", b"\xef\xbf", b"\xf7\xbf\xbf", b"\xfb\xbf\xbf\xbf", b"\xfd\xbf\xbf\xbf\xbf"]
    bad += [("6.14.%d" % k, s) for k, s in enumerate(missing, 1)]
    bad += [("6.15.1", b"".join(missing))]
    bad += [("6.16.1", b"\xfe"), ("6.16.2", b"\xff"), ("6.16.3", b"\xfe\xfe\xff\xff")]
    overlong_slash = [b"\xc0\xaf", b"\xe0\x80\xaf", b"\xf0\x80\x80\xaf", b"\xf8\x80\x80\x80\xaf",
                      b"\xfc\x80\x80\x80\x80\xaf"]
    bad += [("6.17.%d" % k, s) for k, s in enumerate(overlong_slash, 1)]
    overlong_max = [b"\xc1\xbf", b"\xe0\x9f\xbf", b"\xf0\x8f\xbf\xbf", b"\xf8\x87\xbf\xbf\xbf",
                    b"\xfc\x83\xbf\xbf\xbf\xbf"]
    bad += [("6.18.%d" % k, s) for k, s in enumerate(overlong_max, 1)]
    overlong_nul = [b"\xc0\x80", b"\xe0\x80\x80", b"\xf0\x80\x80\x80", b"\xf8\x80\x80\x80\x80",
                    b"\xfc\x80\x80\x80\x80\x80"]
    bad += [("6.19.%d" % k, s) for k, s in enumerate(overlong_nul, 1)]
    singles = [b"\xed\xa0\x80", b"\xed\xad\xbf", b"\xed\xae\x80", b"\xed\xaf\xbf", b"\xed\xb0\x80",
               b"\xed\xbe\x80", b"\xed\xbf\xbf"]
    bad += [("6.20.%d" % k, s) for k, s in enumerate(singles, 1)]
    pairs = [a + b for a in (b"\xed\xa0\x80", b"\xed\xad\xbf", b"\xed\xae\x80", b"\xed\xaf\xbf")
             for b in (b"\xed\xb0\x80", b"\xed\xbf\xbf")]
    bad += [("6.21.%d" % k, s) for k, s in enumerate(pairs, 1)]
    for cid, payload in bad:
        cases.append(Case(cid, "invalid UTF-8: %s" % payload[:24].hex(), [frame(TEXT, payload)],
                          end="fail", codes=(1007,)))

    # 7: close handling.
    add(Case("7.1.1", "a message, then a close", [frame(TEXT, b"Hello World!"),
                                                 frame(CLOSE, close_payload(1000))],
             ok=[("message", TEXT, b"Hello World!")], end="peer"))
    add(Case("7.1.2", "two closes", [frame(CLOSE, close_payload(1000)),
                                     frame(CLOSE, close_payload(1000))], end="peer"))
    add(Case("7.1.3", "a close, then a ping (no pong expected)",
             [frame(CLOSE, close_payload(1000)), frame(PING, b"Hello World!")], end="peer"))
    add(Case("7.1.4", "a close, then a text message (no echo expected)",
             [frame(CLOSE, close_payload(1000)), frame(TEXT, b"Hello World!")], end="peer"))
    add(Case("7.1.5", "a text fragment, a close, the rest of the message",
             [frame(TEXT, b"fragment1", fin=False), frame(CLOSE, close_payload(1000)),
              frame(CONT, b"fragment2")], end="peer"))
    big = b"BAsd7&jh23" * 26214
    add(Case("7.1.6", "a 256K message, a close, a ping (the echo is optional)",
             [frame(TEXT, big), frame(CLOSE, close_payload(1000)), frame(PING, b"Hello World!")],
             ok=[("message", TEXT, big)], non_strict=[[]], end="peer", informational=True))
    add(Case("7.3.1", "close without payload", [frame(CLOSE)], end="peer", codes=(None, 1000)))
    add(Case("7.3.2", "close with a one-octet payload", [frame(CLOSE, b"*")], end="fail",
             codes=(1002,)))
    add(Case("7.3.3", "close with 1000", [frame(CLOSE, close_payload(1000))], end="peer"))
    add(Case("7.3.4", "close with 1000 and a reason",
             [frame(CLOSE, close_payload(1000, b"Hello World!"))], end="peer"))
    add(Case("7.3.5", "close with 1000 and a 123-octet reason",
             [frame(CLOSE, close_payload(1000, b"*" * 123))], end="peer"))
    add(Case("7.3.6", "close with a 124-octet reason (too long for a control frame)",
             [frame(CLOSE, close_payload(1000, b"*" * 124))], end="fail", codes=(1002,)))
    add(Case("7.5.1", "close whose reason is not UTF-8",
             [frame(CLOSE, close_payload(1000, invalid))], end="fail", codes=(1007,)))
    for k, code in enumerate((1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 3000, 3999,
                              4000, 4999), 1):
        add(Case("7.7.%d" % k, "close with the valid status %d" % code,
                 [frame(CLOSE, close_payload(code))], end="peer", codes=(code,)))
    for k, code in enumerate((0, 999, 1004, 1005, 1006, 1016, 1100, 2000, 2999), 1):
        add(Case("7.9.%d" % k, "close with the invalid status %d" % code,
                 [frame(CLOSE, close_payload(code))], end="fail", codes=(1002,)))
    for k, code in enumerate((5000, 65535), 1):
        add(Case("7.13.%d" % k, "close with the status %d, outside the defined ranges" % code,
                 [frame(CLOSE, close_payload(code))], end="fail", codes=(1002,),
                 informational=True))

    # 9: limits and performance, sized around the 1 MiB message limit.
    for group, opcode in (("9.1", TEXT), ("9.2", BINARY)):
        for k, n in enumerate((64 << 10, 256 << 10, 1 << 20, 4 << 20, 8 << 20, 16 << 20), 1):
            payload = (b"*" if opcode == TEXT else b"\xfe") * n
            add(Case("%s.%d" % (group, k), "%s message of %d octets" % (
                "text" if opcode == TEXT else "binary", n), [frame(opcode, payload)],
                ok=[("message", opcode, payload)], limit=n > LIMIT))
    for group, opcode in (("9.3", TEXT), ("9.4", BINARY)):
        payload = (b"*" if opcode == TEXT else b"\xfe") * LIMIT
        for k, size in enumerate((64, 256, 1 << 10, 4 << 10, 16 << 10, 64 << 10, 256 << 10,
                                  1 << 20, 4 << 20), 1):
            add(Case("%s.%d" % (group, k), "1 MiB message in fragments of %d octets" % size,
                     fragments(opcode, payload, size), ok=[("message", opcode, payload)]))
    for group, opcode in (("9.5", TEXT), ("9.6", BINARY)):
        payload = (b"*" if opcode == TEXT else b"\xfe") * LIMIT
        for k, chop in enumerate((64, 128, 256, 512, 1024, 2048), 1):
            add(Case("%s.%d" % (group, k), "1 MiB message in writes of %d octets" % chop,
                     [frame(opcode, payload)], ok=[("message", opcode, payload)],
                     mode=("chop", chop)))
    for group, opcode in (("9.7", TEXT), ("9.8", BINARY)):
        for k, n in enumerate((0, 16, 64, 256, 1024, 4096), 1):
            add(Case("%s.%d" % (group, k), "200 round trips of %d-octet messages" % n,
                     run=round_trips(opcode, n, 200)))

    # 10: automatic fragmentation.
    payload = b"*" * 65536
    add(Case("10.1.1", "65536-octet text in fragments of 1300 octets",
             fragments(TEXT, payload, 1300), ok=[("message", TEXT, payload)]))

    # 12, 13: permessage-deflate; run only when the client offers it.
    for group, count in (("12.1", 18), ("12.2", 18), ("12.3", 18), ("12.4", 18), ("12.5", 18),
                         ("13.1", 18), ("13.2", 18), ("13.3", 18), ("13.4", 18), ("13.5", 18),
                         ("13.6", 18), ("13.7", 18)):
        for k in range(1, count + 1):
            add(Case("%s.%d" % (group, k), "permessage-deflate", compression=True))
    return cases


def pongs_answer_pings(events, pings):
    """The pongs answer pings in order (each pong for one ping at most), the last ping answered."""
    if not events or any(e[0] != "pong" for e in events):
        return FAILED
    payloads = [e[1] for e in events]
    it = iter(pings)
    if not all(any(p == q for q in it) for p in payloads):
        return FAILED
    return OK if payloads[-1] == pings[-1] else FAILED


# ---- the server's side of a connection --------------------------------------------------------

class Peer:
    def __init__(self, reader, writer):
        self.reader, self.writer = reader, writer
        self.events = []          # ("message", opcode, payload), ("pong", payload), ("ping", p)
        self.close = None         # (code or None, reason) of the client's close frame
        self.close_at = None
        self.eof_at = None        # the client ended TCP
        self.reset = False
        self.ended_by_server = None
        self.faults = []          # the client broke the protocol
        self.sent_close = False   # the server's close frame is out
        self.changed = asyncio.Event()

    def note(self):
        self.changed.set()

    async def read_loop(self):
        assembling, opcode0 = None, 0
        try:
            while True:
                head = await self.reader.readexactly(2)
                fin, rsv, opcode = head[0] & 0x80, head[0] & 0x70, head[0] & 0x0F
                masked, n = head[1] & 0x80, head[1] & 0x7F
                if n == 126:
                    n = struct.unpack("!H", await self.reader.readexactly(2))[0]
                elif n == 127:
                    n = struct.unpack("!Q", await self.reader.readexactly(8))[0]
                if not masked:
                    self.faults.append("unmasked client frame")
                key = await self.reader.readexactly(4) if masked else b"\0\0\0\0"
                data = bytearray(await self.reader.readexactly(n))
                if masked:
                    mask = (key * (n // 4 + 1))[:n]
                    data = bytes(a ^ b for a, b in zip(data, mask)) if n < 4096 else bytes(
                        (int.from_bytes(data, "big") ^ int.from_bytes(mask, "big")).to_bytes(
                            n, "big"))
                data = bytes(data)
                if rsv:
                    self.faults.append("reserved bits in a client frame")
                if self.close is not None:
                    self.faults.append("a frame after the client's close frame")
                    continue
                if opcode == CLOSE:
                    code = struct.unpack("!H", data[:2])[0] if len(data) >= 2 else None
                    self.close, self.close_at = (code, data[2:]), time.monotonic()
                elif opcode == PING:
                    self.events.append(("ping", data))
                elif opcode == PONG:
                    self.events.append(("pong", data))
                elif opcode in (TEXT, BINARY):
                    if assembling is not None:
                        self.faults.append("new client message inside a fragmented one")
                    assembling, opcode0 = data, opcode
                elif opcode == CONT:
                    if assembling is None:
                        self.faults.append("client continuation without a message")
                        assembling, opcode0 = b"", BINARY
                    else:
                        assembling += data
                else:
                    self.faults.append("reserved opcode %d from the client" % opcode)
                if opcode in (TEXT, BINARY, CONT) and fin and assembling is not None:
                    self.events.append(("message", opcode0, assembling))
                    assembling = None
                self.note()
        except asyncio.IncompleteReadError:
            self.eof_at = time.monotonic()
        except ConnectionResetError:
            self.reset = True
            self.eof_at = time.monotonic()
        self.note()

    async def wait(self, predicate, timeout):
        until = time.monotonic() + timeout
        while not predicate():
            left = until - time.monotonic()
            if left <= 0:
                return False
            self.changed.clear()
            try:
                await asyncio.wait_for(self.changed.wait(), left)
            except asyncio.TimeoutError:
                return predicate()
        return True

    def gone(self):
        return self.close is not None or self.eof_at is not None

    async def write(self, data):
        if self.eof_at is not None or self.writer.is_closing():
            return
        try:
            self.writer.write(data)
            await self.writer.drain()
        except (ConnectionError, OSError):
            pass

    async def send(self, items, mode):
        if mode == "whole":
            chunk = b""
            for item in items:
                if isinstance(item, tuple):
                    await self.write(chunk)
                    chunk = b""
                    await asyncio.sleep(item[1])
                else:
                    chunk += item
            await self.write(chunk)
        elif mode == "frames":
            for item in items:
                if isinstance(item, tuple):
                    await asyncio.sleep(item[1])
                else:
                    await self.write(item)
                    await asyncio.sleep(0.01)
        else:
            size = mode[1]
            for item in items:
                if isinstance(item, tuple):
                    await asyncio.sleep(item[1])
                    continue
                pieces = range(0, len(item), size)
                for k in pieces:
                    if self.gone():
                        return
                    await self.write(item[k:k + size])
                    # A pause between small writes so they arrive as separate reads.
                    if len(pieces) <= 300:
                        await asyncio.sleep(0.001)

    async def end_tcp(self):
        """The server ends TCP, as it should after the closing handshake; a moment first to see
        whether the client ends it itself."""
        await asyncio.sleep(0.005)
        if self.eof_at is None:
            self.ended_by_server = time.monotonic()
        try:
            self.writer.close()
            await self.writer.wait_closed()
        except (ConnectionError, OSError):
            pass


def fail_fast(part1, part2, part3, as_frames):
    async def run(peer, result):
        if as_frames:
            pieces = [frame(TEXT, part1, fin=False), frame(CONT, part2, fin=False),
                      frame(CONT, part3)]
        else:
            whole = frame(TEXT, part1 + part2 + part3)
            head = len(whole) - len(part1 + part2 + part3)
            pieces = [whole[:head + len(part1)], whole[head + len(part1):head + len(part1 + part2)],
                      whole[head + len(part1 + part2):]]
        await peer.write(pieces[0])
        await asyncio.sleep(0.2)
        early = peer.gone()
        await peer.write(pieces[1])
        fast = await peer.wait(peer.gone, 0.5)
        if not fast:
            await peer.write(pieces[2])
            await peer.wait(peer.gone, ANSWER_WAIT)
        verdict = OK if fast and not early else NON_STRICT if peer.gone() else FAILED
        if early:
            result["note"] = "failed before the invalid octets arrived"
        elif not fast and peer.gone():
            result["note"] = "failed only after the whole message"
        return verdict, "fail", (1007,)
    return run


def round_trips(opcode, n, count):
    async def run(peer, result):
        payload = (b"*" if opcode == TEXT else b"\xfe") * n
        for k in range(count):
            await peer.write(frame(opcode, payload))
            if not await peer.wait(lambda: len(peer.events) > k or peer.gone(), ANSWER_WAIT):
                break
        want = [("message", opcode, payload)] * count
        verdict = OK if peer.events == want else FAILED
        return verdict, "normal", (1000,)
    return run


def worst(*verdicts):
    return max(verdicts, key=lambda v: RANK[v])


async def run_case(case, peer, result):
    reader_task = asyncio.ensure_future(peer.read_loop())
    peer.sent_close = any(isinstance(f, bytes) and (f[0] & 0x0F) == CLOSE for f in case.frames)
    try:
        if case.run:
            behaviour, end, codes = await case.run(peer, result)
        else:
            end, codes = case.end, case.codes
            await peer.send(case.frames, case.mode)
            if end == "fail":
                await peer.wait(peer.gone, ANSWER_WAIT)
            elif case.ok:
                big = sum(len(f) for f in case.frames if isinstance(f, bytes)) > 65536
                await peer.wait(lambda: len(peer.events) >= len(case.ok) or peer.gone(),
                                ANSWER_WAIT * (5 if big else 1))
                await asyncio.sleep(SETTLE)
            else:
                await asyncio.sleep(0.1)  # nothing is to come back
            events = peer.events
            if case.judge:
                behaviour = case.judge(events)
            elif events == case.ok:
                behaviour = OK
            elif events in case.non_strict:
                behaviour = NON_STRICT
            else:
                behaviour = FAILED
        closing = await judge_close(peer, end, codes, result)
        if peer.faults:
            result["faults"] = sorted(set(peer.faults))
            closing = FAILED
        verdict = worst(behaviour, closing)
        if case.informational and verdict != OK:
            verdict = INFORMATIONAL
        result.update(behaviour=behaviour, closing=closing, verdict=verdict)
    finally:
        reader_task.cancel()
        try:
            peer.writer.close()
        except Exception:
            pass
    result["received"] = [describe(e) for e in peer.events][:8]


async def judge_close(peer, end, codes, result):
    if not peer.gone() and not peer.sent_close:
        if end == "fail":
            result["note"] = "the client did not fail the connection"
        peer.sent_close = True
        await peer.write(frame(CLOSE, close_payload(1000)))
    await peer.wait(peer.gone, ANSWER_WAIT)
    if peer.close is not None and not peer.sent_close:
        # The client started the close: the server answers with its status.
        peer.sent_close = True
        await peer.write(frame(CLOSE, close_payload(peer.close[0] or 1000)))
    if end == "fail" and result.get("note") == "the client did not fail the connection":
        await peer.end_tcp()
        return FAILED
    # After both close frames the server ends TCP; the client should wait for that.
    await peer.end_tcp()
    code = peer.close[0] if peer.close else None
    result["client_close"] = code
    result["tcp_ended_by"] = "server" if peer.ended_by_server else "client"
    if peer.reset:
        result["note"] = "the client reset the connection"
        return NON_STRICT
    if peer.close is None:
        result["note"] = "no close frame from the client"
        return NON_STRICT if end == "fail" else FAILED
    if code not in codes:
        result["note"] = "close status %s, expected %s" % (code, list(codes))
        return FAILED
    if peer.close[1]:
        try:
            peer.close[1].decode("utf-8")
        except UnicodeDecodeError:
            result["note"] = "the client's close reason is not UTF-8"
            return FAILED
    if not peer.ended_by_server:
        result["note"] = "the client ended TCP first"
        return NON_STRICT
    return OK


def describe(event):
    if event[0] == "message":
        payload = event[2]
        return "%s %d: %s" % ("text" if event[1] == TEXT else "binary", len(payload),
                              payload[:16].hex())
    return "%s: %s" % (event[0], event[1][:16].hex())


# ---- the server ---------------------------------------------------------------------------------

class Server:
    def __init__(self, cases):
        self.cases, self.results = cases, {}

    async def handle(self, reader, writer):
        try:
            head = await asyncio.wait_for(reader.readuntil(b"\r\n\r\n"), 10)
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, asyncio.TimeoutError,
                ConnectionError):
            writer.close()
            return
        lines = head.decode("latin-1").split("\r\n")
        method, target, _ = (lines[0].split(" ") + ["", "", ""])[:3]
        headers = {}
        for line in lines[1:]:
            if ":" in line:
                name, value = line.split(":", 1)
                headers[name.strip().lower()] = value.strip()
        query = parse_qs(urlparse(target).query)
        try:
            index = int(query.get("case", ["0"])[0])
            case = self.cases[index - 1]
            assert index >= 1
        except (ValueError, IndexError, AssertionError):
            writer.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            writer.close()
            return
        result = {"id": case.cid, "about": case.about}
        self.results[case.cid] = result
        problems = []
        if method != "GET":
            problems.append("method %s" % method)
        if headers.get("upgrade", "").lower() != "websocket":
            problems.append("no Upgrade: websocket")
        if "upgrade" not in [t.strip().lower() for t in headers.get("connection", "").split(",")]:
            problems.append("no Connection: Upgrade")
        if headers.get("sec-websocket-version") != "13":
            problems.append("version %s" % headers.get("sec-websocket-version"))
        key = headers.get("sec-websocket-key", "")
        try:
            if len(base64.b64decode(key, validate=True)) != 16:
                problems.append("key not 16 octets")
        except ValueError:
            problems.append("key not base64")
        if "host" not in headers:
            problems.append("no Host")
        if problems:
            result.update(verdict=FAILED, note="bad upgrade request: " + ", ".join(problems))
            writer.write(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
            writer.close()
            return
        accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
        writer.write(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
        peer = Peer(reader, writer)
        if case.compression:
            offered = "permessage-deflate" in headers.get("sec-websocket-extensions", "")
            result.update(verdict=UNIMPLEMENTED if not offered else FAILED,
                          note="compression not offered, not negotiated" if not offered
                          else "compression offered; this run does not negotiate it")
            reader_task = asyncio.ensure_future(peer.read_loop())
            await peer.write(frame(CLOSE, close_payload(1000)))
            await peer.wait(peer.gone, ANSWER_WAIT)
            await peer.end_tcp()
            reader_task.cancel()
            return
        try:
            await asyncio.wait_for(run_case(case, peer, result), 60)
        except asyncio.TimeoutError:
            result.update(verdict=FAILED, note="the case did not end")
        except Exception as e:  # a fault of this server: the case cannot be judged
            result.update(verdict=FAILED, note="the server failed: %r" % e)


async def main(echo_client, artifacts):
    cases = build_cases()
    ids = [c.cid for c in cases]
    assert len(ids) == len(set(ids)), "case ids are unique"
    server = Server(cases)
    listener = await asyncio.start_server(server.handle, "127.0.0.1", 0, limit=1 << 16)
    port = listener.sockets[0].getsockname()[1]
    started = time.monotonic()
    proc = await asyncio.create_subprocess_exec(
        echo_client, "ws://127.0.0.1:%d" % port, str(len(cases)),
        stdout=asyncio.subprocess.DEVNULL, stderr=asyncio.subprocess.PIPE)
    try:
        _, stderr = await asyncio.wait_for(proc.communicate(), 110)
    except asyncio.TimeoutError:
        proc.kill()
        await proc.wait()
        stderr = b"(killed: the run took too long)"
    elapsed = time.monotonic() - started
    listener.close()
    await listener.wait_closed()

    report = [server.results.get(c.cid, {"id": c.cid, "about": c.about,
                                         "note": "the client never connected"}) for c in cases]
    for r in report:
        if "verdict" not in r:
            r["verdict"] = FAILED
            r.setdefault("note", "not judged (the connection ended before the case did)")
    os.makedirs(os.path.join(artifacts, "ws_conformance"), exist_ok=True)
    with open(os.path.join(artifacts, "ws_conformance", "report.json"), "w") as f:
        json.dump({"seconds": round(elapsed, 1), "cases": report}, f, indent=1)
    counts = {}
    for r in report:
        counts[r["verdict"]] = counts.get(r["verdict"], 0) + 1
    lines = ["%-8s %-13s %-6s %s%s" % (r["id"], r["verdict"], r.get("client_close", ""),
                                       r["about"], ("  [%s]" % r["note"]) if "note" in r else "")
             for r in report]
    with open(os.path.join(artifacts, "ws_conformance", "report.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    problems = []
    for c, r in zip(cases, report):
        if c.compression:
            if r["verdict"] != UNIMPLEMENTED:
                problems.append("%s: %s (%s)" % (c.cid, r["verdict"], r.get("note", "")))
        elif c.limit:
            if r.get("client_close") != 1009:
                problems.append("%s: above the limit, closed with %s instead of 1009" % (
                    c.cid, r.get("client_close")))
        elif r["verdict"] != OK:
            problems.append("%s: %s (%s; received %s)" % (
                c.cid, r["verdict"], r.get("note", r.get("faults", "")), r.get("received")))
    print("%d cases in %.1f s: %s" % (len(cases), elapsed, ", ".join(
        "%s %d" % (k, v) for k, v in sorted(counts.items()))))
    if proc.returncode != 0:
        problems.append("echo client exit status %s: %s" % (
            proc.returncode, stderr.decode(errors="replace")[-2000:]))
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(asyncio.run(main(sys.argv[1], sys.argv[2])))
