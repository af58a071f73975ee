"""What narvo-server does with its start: the receipt key it is given, and a database of an
older server whose purchase tokens, order ids and push tokens were kept in the clear."""

import glob
import os
import sqlite3
import subprocess
import unittest

import narvo_harness as h
import narvo_sealed
from iap_signing import purchase_body, secret_key

WARNING = "WARNING: store receipts are checked with the published development key."


def files_holding(data_dir, text):
    found = []
    for path in sorted(glob.glob(os.path.join(data_dir, "narvo.sqlite3*"))):
        with open(path, "rb") as f:
            if text.encode() in f.read():
                found.append(os.path.basename(path))
    return found


def start_logged(data_dir, *args):
    """Starts the server with its log in a file; (server, log path)."""
    log = os.path.join(data_dir, "server.log")
    server = h.Server(h.server_binary(), data_dir, *args)
    with open(log, "w") as err:
        server.proc = None
        argv = [server.binary, "--listen", "127.0.0.1:0", "--data-dir", data_dir, "--weak-password-hash", *args]
        server.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=err, env=h.server_env(data_dir))
    line = server.proc.stdout.readline().decode()
    assert line.startswith("listening on "), line
    server.port = int(line.strip().rsplit(":", 1)[1])
    return server, log


class ReceiptKeyTest(unittest.TestCase):
    def test_development_key_is_announced_on_loopback(self):
        with h.temp_dir() as data:
            server, log = start_logged(data)
            self.assertEqual(h.request(server, "/public/version")[0], 200)
            server.stop()
            server.proc.stdout.close()
            with open(log) as f:
                self.assertIn(WARNING, f.read())

    def test_store_key_starts_quietly(self):
        public = bytes(secret_key(os.urandom(32))[32:]).hex()
        with h.temp_dir() as data:
            server, log = start_logged(data, "--iap-public-key", public)
            server.stop()
            server.proc.stdout.close()
            with open(log) as f:
                self.assertNotIn("development key", f.read())

    def test_development_key_off_loopback_is_refused(self):
        with h.temp_dir() as data:
            proc = subprocess.run([h.server_binary(), "--listen", "0.0.0.0:0", "--data-dir", data],
                                  capture_output=True, timeout=20)
            self.assertEqual(proc.returncode, 1, proc.stdout)
            self.assertEqual(proc.stdout, b"", "it never listened")
            self.assertIn(b"published development key", proc.stderr)
            self.assertIn(b"--iap-public-key", proc.stderr)
            self.assertEqual(os.listdir(data), [], "nothing was written")


@unittest.skipIf(h.on_postgres(), "an SQLite file as an older server left it")
class OlderDatabaseTest(unittest.TestCase):
    """A file as an older server left it: its steps up to the first recorded, purchases with the
    token and order id in the clear, the push token in the clear."""

    def test_clear_secrets_are_turned_over_and_duplicates_still_refused(self):
        with h.temp_dir() as data:
            path = os.path.join(data, "narvo.sqlite3")
            with h.Server(h.server_binary(), data) as server:
                token = h.register(server, "pembeli_lama")
                other = h.register(server, "pembeli_lain")
                coins_before = h.run(self.coins(server, "pembeli_lama", token))
            server.proc.stdout.close()
            bought = purchase_body("koin_25k", order_id="GPA.9999-8888-7777-6666")
            push = "token-dorong-lama-0123456789"
            with sqlite3.connect(path) as db:
                player = db.execute("SELECT id FROM players WHERE username='pembeli_lama'").fetchone()[0]
                db.execute("DELETE FROM schema_version WHERE version > 1")
                db.execute("DROP TABLE iap_purchases")
                db.execute("CREATE TABLE iap_purchases (purchase_token TEXT PRIMARY KEY NOT NULL, "
                           "player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                           "product_id TEXT NOT NULL, order_id TEXT NOT NULL, credited_at INTEGER NOT NULL)")
                db.execute("INSERT INTO iap_purchases VALUES (?, ?, 'koin_25k', ?, 1767225600)",
                           (bought["purchaseToken"], player, bought["orderId"]))
                db.execute("ALTER TABLE players DROP COLUMN push_token")
                db.execute("ALTER TABLE players ADD COLUMN fcm_token TEXT NOT NULL DEFAULT ''")
                db.execute("UPDATE players SET fcm_token = ? WHERE id = ?", (push, player))
            db.close()
            self.assertIn("narvo.sqlite3", files_holding(data, bought["purchaseToken"]))

            with h.Server(h.server_binary(), data) as server:
                # The same purchase again: known, so not credited a second time.
                status, answer = h.request(server, "/iap/validate", bought,
                                           headers={"username": "pembeli_lama", "token": token})
                self.assertEqual((status, answer["success"], answer["message"]),
                                 (200, True, "pembelian sudah diproses"))
                self.assertEqual(h.run(self.coins(server, "pembeli_lama", token)), coins_before)
                status, answer = h.request(server, "/iap/validate", bought,
                                           headers={"username": "pembeli_lain", "token": other})
                self.assertEqual(answer["message"], "token pembelian sudah dipakai")
            server.proc.stdout.close()

            for secret in (bought["purchaseToken"], bought["orderId"], push):
                self.assertEqual(files_holding(data, secret), [], secret)
            with sqlite3.connect(path) as db:
                sealed = db.execute("SELECT push_token FROM players WHERE id = ?", (player,)).fetchone()[0]
                digests = db.execute("SELECT purchase_digest, order_digest FROM iap_purchases").fetchall()
            db.close()
            self.assertEqual(narvo_sealed.open_sealed(data, sealed), push)
            self.assertEqual(digests, [(narvo_sealed.digest(data, narvo_sealed.PURCHASE_TOKEN, bought["purchaseToken"]),
                                        narvo_sealed.digest(data, narvo_sealed.ORDER_ID, bought["orderId"]))])

    async def coins(self, server, username, token):
        c = await h.connect(server, username, token)
        data = await c.game_data()
        await c.ws.close()
        return data["coin"]


class DatabaseUrlTest(unittest.TestCase):
    """A PostgreSQL URL: its password never reaches a log line, whether the database answers or
    not; what is not such a URL is refused."""

    SECRET = "kata-rahasia-9"

    def test_an_unreachable_database_stops_the_start_without_its_password(self):
        nowhere = "postgresql://narvo:%s@/narvo?host=/nonexistent-narvo-socket" % self.SECRET
        for how in ("option", "environment"):
            with self.subTest(how=how), h.temp_dir() as data:
                env = dict(os.environ)
                env.pop("NARVO_DATABASE_URL", None)
                argv = [h.server_binary(), "--listen", "127.0.0.1:0", "--data-dir", data]
                if how == "option":
                    argv += ["--database", nowhere]
                else:
                    env["NARVO_DATABASE_URL"] = nowhere
                proc = subprocess.run(argv, capture_output=True, timeout=20, env=env)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertEqual(proc.stdout, b"", "it never listened")
                self.assertIn(b"cannot start", proc.stderr)
                self.assertIn(b"narvo:***@", proc.stderr)
                self.assertNotIn(self.SECRET.encode(), proc.stderr)

    def test_what_is_not_a_database_url_is_refused(self):
        for value in ("server-data/narvo.sqlite3", "mysql://h/d", ""):
            with self.subTest(value=value), h.temp_dir() as data:
                proc = subprocess.run([h.server_binary(), "--data-dir", data, "--database", value],
                                      capture_output=True, timeout=20)
                self.assertEqual(proc.returncode, 2)
                self.assertIn(b"--database needs a postgresql:// URL", proc.stderr)

    @unittest.skipUnless(h.on_postgres(), "a PostgreSQL server to connect to")
    def test_a_served_database_is_logged_with_its_password_masked(self):
        with h.temp_dir() as data:
            url = h.database_url(data) + "&password=" + self.SECRET
            server, log = start_logged(data, "--database", url)
            h.register(server, "pemain_url")
            server.stop()
            server.proc.stdout.close()
            with open(log) as f:
                text = f.read()
            self.assertIn("password=***", text)
            self.assertNotIn(self.SECRET, text)
            self.assertEqual(h.one(data, "SELECT COUNT(*) FROM players WHERE username = 'pemain_url'"), 1)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
