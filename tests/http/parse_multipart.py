"""Parses a multipart/form-data body with Python's email parser and prints its parts as JSON.

Arguments: a file holding the Content-Type header value, a file holding the raw body.
"""
import email.parser
import email.policy
import json
import sys

content_type = open(sys.argv[1], encoding="utf-8").read().strip()
body = open(sys.argv[2], "rb").read()
message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
    b"MIME-Version: 1.0\r\nContent-Type: " + content_type.encode() + b"\r\n\r\n" + body)
parts = []
for part in message.iter_parts():
    parts.append({
        "disposition": part.get_content_disposition(),
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "type": part.get_content_type() if part.get("Content-Type") else None,
        "data": part.get_payload(decode=True).decode("latin-1"),
    })
print(json.dumps({
    "multipart": message.is_multipart(),
    "subtype": message.get_content_subtype(),
    "defects": [type(d).__name__ for d in message.defects],
    "parts": parts,
}))
