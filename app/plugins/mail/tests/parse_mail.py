#!/usr/bin/python3
"""Parses mail files with Python's email module and prints what the mail library's tests check.

Usage: parse_mail.py FILE...
For each file: "file PATH", then "defects N", "header NAME: DECODED VALUE" per top-level field, and per
part in walk order "part INDEX TYPE", "param NAME VALUE", "disposition VALUE", "filename NAME",
"cte VALUE" and "payload HEX" (the decoded payload of a non-multipart part). A file that does not parse
prints "error TEXT".
"""
import email
import email.policy
import sys


def describe(path):
    print("file", path)
    try:
        with open(path, "rb") as f:
            message = email.message_from_binary_file(f, policy=email.policy.default)
        defects = list(message.defects)
        for name, value in message.items():
            defects.extend(getattr(value, "defects", ()))
            print("header %s: %s" % (name, str(value).replace("\r", "\\r").replace("\n", "\\n")))
        for index, part in enumerate(message.walk()):
            defects.extend(part.defects)
            print("part", index, part.get_content_type())
            for key, value in part.get_params(header="content-type", failobj=[])[1:]:
                print("param", key, email.utils.collapse_rfc2231_value(value))
            if part.get_content_disposition():
                print("disposition", part.get_content_disposition())
            if part.get_filename():
                print("filename", part.get_filename())
            if part.get("Content-Transfer-Encoding"):
                print("cte", part.get("Content-Transfer-Encoding"))
            if not part.is_multipart():
                print("payload", (part.get_payload(decode=True) or b"").hex())
        print("defects", len(defects), "; ".join(type(d).__name__ for d in defects))
    except Exception as error:  # reported to the test, which fails on it
        print("error", repr(error))


for argument in sys.argv[1:]:
    describe(argument)
