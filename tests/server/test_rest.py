"""REST endpoints of narvo-server through a real HTTP client (urllib)."""

import os
import unittest

import narvo_harness as h


class RestTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = h.temp_dir()
        cls.server = h.Server(h.server_binary(), cls.dir.name).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def post(self, path, body=None, **kw):
        return h.request(self.server, path, body, **kw)

    def test_version_names_the_minimum(self):
        status, answer = self.post("/public/version")
        self.assertEqual(status, 200)
        self.assertEqual(answer, {"minimumVersion": "1.0.0", "latestVersion": "1.0.0"})

    def test_version_settings_are_stored(self):
        with h.temp_dir() as data:
            with h.Server(h.server_binary(), data, "--minimum-version", "1.2.0") as other:
                self.assertEqual(h.request(other, "/public/version")[1]["minimumVersion"], "1.2.0")
            with h.Server(h.server_binary(), data) as again:
                self.assertEqual(h.request(again, "/public/version")[1],
                                 {"minimumVersion": "1.2.0", "latestVersion": "1.0.0"})

    def test_register_refusals(self):
        h.register(self.server, "takenname")
        cases = [
            ({"password": "abcd"}, "username harus diisi"),
            ({"username": "abc", "password": "abcd"}, "username harus lebih dari 3 huruf"),
            ({"username": "a" * 21, "password": "abcd"}, "username maximal 20 huruf"),
            ({"username": "good name", "password": "abcd"},
             "username hanya boleh berisi huruf, angka dan tanda baca, tanpa spasi"),
            ({"username": "a&token=x", "password": "abcd"},
             "username hanya boleh berisi huruf, angka dan tanda baca, tanpa spasi"),
            ({"username": "validname", "password": "abc"}, "password harus lebih dari 3 huruf"),
            ({"username": "validname", "password": "p" * 30}, "password harus kurang dari 30 huruf"),
            ({"username": "TakenName", "password": "abcd"}, "username sudah dipakai"),
        ]
        for body, message in cases:
            with self.subTest(body=body):
                status, answer = self.post("/account/register", body)
                self.assertEqual(status, 200)
                self.assertFalse(answer["success"])
                self.assertEqual(answer["message"], message)
                self.assertEqual(answer["token"], "")

    def test_register_boundaries_are_accepted(self):
        for name, password in [("abcd", "p" * 4), ("b" * 20, "p" * 29)]:
            with self.subTest(name=name):
                status, answer = self.post("/account/register", {"username": name, "password": password})
                self.assertTrue(answer["success"], answer)
                self.assertEqual(len(answer["token"]), 64)
                int(answer["token"], 16)

    def test_names_are_lower_cased_and_passwords_keep_case(self):
        status, answer = self.post("/account/register", {"username": "MiXeD1", "password": "PassWord"})
        self.assertTrue(answer["success"])
        self.assertEqual(answer["username"], "mixed1")
        self.assertTrue(h.request(self.server, "/account/login",
                                  {"username": "MIXED1", "password": "PassWord"})[1]["success"])
        self.assertFalse(h.request(self.server, "/account/login",
                                   {"username": "mixed1", "password": "password"})[1]["success"])

    def test_login_refusals(self):
        h.register(self.server, "loginuser", "benar123")
        cases = [
            {"username": "loginuser", "password": "salah123"},
            {"username": "nobodyhere", "password": "benar123"},
            {"username": "loginuser"},
        ]
        for body in cases:
            with self.subTest(body=body):
                status, answer = self.post("/account/login", body)
                self.assertEqual((status, answer["success"], answer["message"], answer["token"]),
                                 (200, False, "username atau password salah", ""))

    def test_login_replaces_the_previous_token(self):
        first = h.register(self.server, "twologins")
        second = h.login(self.server, "twologins")
        self.assertNotEqual(first, second)
        report = {"targetUsername": "loginuser", "reason": "spam"}
        old = self.post("/report", report, headers={"username": "twologins", "token": first})
        self.assertEqual(old[0], 401)
        self.assertFalse(old[1]["success"])

    def test_malformed_bodies_get_a_json_refusal(self):
        for path in ["/account/login", "/account/register"]:
            for raw in [b"", b"not json", b"[1,2]", b'{"username": 5', b"\xff\xfe"]:
                with self.subTest(path=path, raw=raw):
                    status, answer = self.post(path, raw=raw)
                    self.assertEqual(status, 400)
                    self.assertFalse(answer["success"])
        status, answer = self.post("/no/such/path", {})
        self.assertEqual((status, answer["success"]), (404, False))
        status, answer = h.request(self.server, "/account/login", method="GET")
        self.assertEqual(status, 405)
        self.assertTrue(self.server.alive())

    def test_oversized_body_is_refused(self):
        status, answer = self.post("/account/login", raw=b"x" * (1024 * 1024 + 1))
        self.assertEqual(status, 413)
        self.assertFalse(answer["success"])
        self.assertEqual(self.post("/public/version")[0], 200)

    def test_credentials_are_checked(self):
        token = h.register(self.server, "credcheck")
        h.register(self.server, "credtarget")
        report = {"targetUsername": "credtarget", "reason": "curang"}
        cases = [
            {},
            {"username": "credcheck"},
            {"token": token},
            {"username": "credcheck", "token": ""},
            {"username": "credcheck", "token": "0" * 64},
            {"username": "credtarget", "token": token},
            {"username": "nosuchuser", "token": token},
        ]
        for headers in cases:
            for path, body, ctype in [("/report", report, "application/json"),
                                      ("/avatar/change-avatar", None, "multipart/form-data; boundary=x")]:
                with self.subTest(path=path, headers=headers):
                    status, answer = self.post(path, body, headers=headers, content_type=ctype)
                    self.assertEqual(status, 401)
                    self.assertEqual(answer, {"success": False,
                                              "message": "sesi tidak valid, silakan login ulang"})
        self.assertEqual(h.one(self.dir.name, "SELECT COUNT(*) FROM reports WHERE target_username='credtarget'"), 0)

    def test_sql_shaped_names_are_plain_text(self):
        h.register(self.server, "sqltarget")
        names = ["robert');drop", "x'or'1'!'2", "a;delete--", "'--'--", "1);droptable"]
        for name in names:
            with self.subTest(name=name):
                h.register(self.server, name, "pw;'--")
                token = h.login(self.server, name, "pw;'--")
                status, picture = h.request(self.server, "/avatars/" + name, method="GET")
                self.assertEqual(status, 200)
                self.assertEqual(picture[:2], b"\xff\xd8")
                status, answer = self.post("/report", {"targetUsername": "sqltarget", "reason": "x');--"},
                                           headers={"username": name, "token": token})
                self.assertTrue(answer["success"], answer)
        stored = {row[0] for row in h.rows(self.dir.name, "SELECT username FROM players")}
        reporters = {row[0] for row in h.rows(
            self.dir.name, "SELECT p.username FROM reports r JOIN players p ON p.id = r.reporter_id WHERE r.reason = ?",
            ("x');--",))}
        for name in names:
            self.assertIn(name, stored)
        self.assertEqual(reporters, set(names))

    def test_report_is_stored(self):
        token = h.register(self.server, "reporter1")
        h.register(self.server, "cheater1")
        cases = [
            ({"targetUsername": "cheater1", "reason": "Curang"}, True),
            ({"targetUsername": "CHEATER1", "reason": "Kata kasar"}, True),
            ({"targetUsername": "ghostplayer", "reason": "Curang"}, False),
            ({"targetUsername": "reporter1", "reason": "Curang"}, False),
            ({"targetUsername": "cheater1", "reason": ""}, False),
            ({"targetUsername": "cheater1"}, False),
        ]
        for body, success in cases:
            with self.subTest(body=body):
                status, answer = self.post("/report", body, headers={"username": "reporter1", "token": token})
                self.assertEqual(answer["success"], success)
        rows = h.rows(self.dir.name, "SELECT target_username, reason FROM reports r JOIN players p "
                      "ON p.id = r.reporter_id WHERE p.username = 'reporter1' ORDER BY r.id")
        self.assertEqual(rows, [("cheater1", "Curang"), ("cheater1", "Kata kasar")])

    def multipart(self, token, username, data, field="file"):
        boundary = "narvoboundary42"
        body = (b"--" + boundary.encode() + b"\r\n"
                b'Content-Disposition: form-data; name="' + field.encode() + b'"; filename="avatar.jpg"\r\n'
                b"Content-Type: image/jpg\r\n\r\n" + data + b"\r\n--" + boundary.encode() + b"--\r\n")
        return self.post("/avatar/change-avatar", raw=body, headers={"username": username, "token": token},
                         content_type="multipart/form-data; boundary=" + boundary)

    def test_avatar_upload(self):
        token = h.register(self.server, "avataruser")
        status, default = h.request(self.server, "/avatars/avataruser", method="GET")
        self.assertEqual(status, 200)
        # The default picture is a real JPEG; with a comment segment added it is a different one.
        jpeg = default[:2] + b"\xff\xfe\x00\x06narv" + default[2:]
        cases = [
            (b"not a jpeg at all", False, "Gambar harus berformat JPEG"),
            (b"\x89PNG\r\n\x1a\n" + b"\0" * 64, False, "Gambar harus berformat JPEG"),
            (jpeg[:40], False, "Gambar harus berformat JPEG"),
            (jpeg + b"\0" * (1024 * 1024), False, "Ukuran gambar maksimal 1 MB"),
            (jpeg, True, "Avatar berhasil diganti"),
        ]
        for data, success, message in cases:
            with self.subTest(size=len(data), success=success):
                status, answer = self.multipart(token, "avataruser", data)
                self.assertEqual((answer["success"], answer["message"]), (success, message))
                if success:
                    self.assertEqual(answer["imageUrl"], self.server.base + "/avatars/avataruser")
        status, answer = self.multipart(token, "avataruser", jpeg, field="other")
        self.assertEqual((answer["success"], answer["message"]), (False, "Gambar tidak ditemukan"))
        status, stored = h.request(self.server, "/avatars/avataruser", method="GET")
        # What is served is the picture encoded again, not the uploaded bytes (the comment is gone).
        self.assertEqual(stored[:2], b"\xff\xd8")
        self.assertNotIn(b"narv", stored)
        self.assertNotEqual(stored, default)
        self.assertEqual(h.request(self.server, "/avatars/nosuchplayer", method="GET")[0], 404)


if __name__ == "__main__":
    unittest.main(argv=[__file__])
