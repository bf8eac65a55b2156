# Prints the MIME tree of a message stored by smtp_sink.py, as Python's email
# package reads it: a line with the count of MIME-Version and Content-Type
# headers at the top, the preamble, then one line per part, "type encoding
# disposition name=... filename=... charset=... length"; the decoded body of
# part N goes to the file part.N beside the message. With a second argument
# "nested" every part is printed, multiparts too, indented by depth, as
# "type encoding disposition cid=... charset=... length" (a multipart's
# length is its count of parts), and each header named in a third argument
# (comma-separated) is counted at the top.
import email, email.policy, os, sys

raw = open(sys.argv[1], "rb").read()
# The sink's envelope lines come first.
while raw.startswith(b"MAIL FROM:") or raw.startswith(b"RCPT TO:"):
    raw = raw.split(b"\n", 1)[1]
msg = email.message_from_bytes(raw, policy=email.policy.compat32)
print("top", len(msg.get_all("MIME-Version", [])), len(msg.get_all("Content-Type", [])), msg.get_content_type())
if len(sys.argv) > 2 and sys.argv[2] == "nested":
    for name in (sys.argv[3].split(",") if len(sys.argv) > 3 else []):
        print(name, msg.get_all(name, []))
    print("defects", [type(d).__name__ for p in msg.walk() for d in p.defects])
    n = [0]
    def show(part, depth):
        head = "  " * depth + part.get_content_type()
        if part.is_multipart():
            print(head, len(part.get_payload()))
            for child in part.get_payload():
                show(child, depth + 1)
            return
        body = part.get_payload(decode=True) or b""
        with open(os.path.join(os.path.dirname(sys.argv[1]), "part.%d" % n[0]), "wb") as f:
            f.write(body)
        n[0] += 1
        print(head, part.get("Content-Transfer-Encoding", "-"), part.get_content_disposition() or "-",
              "cid=" + (part.get("Content-ID") or ""), "charset=" + (part.get_content_charset() or ""), len(body))
    show(msg, 0)
    sys.exit(0)
print("preamble", repr(msg.preamble))
n = 0
for part in msg.walk():
    if part.is_multipart():
        continue
    body = part.get_payload(decode=True) or b""
    with open(os.path.join(os.path.dirname(sys.argv[1]), "part.%d" % n), "wb") as f:
        f.write(body)
    n += 1
    print(part.get_content_type(), part.get("Content-Transfer-Encoding", "-"),
          part.get_content_disposition() or "-", "name=" + (part.get_param("name") or ""),
          "filename=" + (part.get_param("filename", header="content-disposition") or ""),
          "charset=" + (part.get_content_charset() or ""), len(body))
