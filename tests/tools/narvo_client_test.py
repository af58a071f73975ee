"""The automation client survives a game that prints lines which are not UTF-8."""

import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import narvo_client  # noqa: E402

# A stand-in for the game: a megabyte of stderr lines that are not UTF-8 (more than a pipe
# holds), then one automation answer per command line.
FAKE_GAME = r'''#!/usr/bin/env python3
import sys
for i in range(20000):
    sys.stderr.buffer.write(b"[warn] bad bytes \xff\xfe\xc3 line %d\n" % i)
sys.stderr.buffer.flush()
for line in sys.stdin:
    sys.stdout.write('{"ok": true, "echo": "\u00e9"}\n')
    sys.stdout.flush()
'''


class NonUtf8Output(unittest.TestCase):
    def test_a_non_utf8_stderr_line_does_not_block_the_client(self):
        with tempfile.TemporaryDirectory() as tmp:
            fake = os.path.join(tmp, "fake-game")
            with open(fake, "w") as f:
                f.write(FAKE_GAME)
            os.chmod(fake, 0o755)
            client = narvo_client.Client(fake, os.path.join(tmp, "config.json"), os.path.join(tmp, "data"))
            answers = []
            worker = threading.Thread(target=lambda: answers.append(client.send(cmd="tree")), daemon=True)
            worker.start()
            worker.join(30)
            try:
                self.assertEqual(answers, [{"ok": True, "echo": "\u00e9"}])
                deadline_lines = client.recent_stderr(1)
                self.assertIn("\ufffd", deadline_lines)
            finally:
                client.proc.kill()
                client.proc.wait()


if __name__ == "__main__":
    unittest.main(argv=[__file__])
